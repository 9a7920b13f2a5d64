/*
 * Builds the recent-files menus from the lists in TRegistryHandler and acts on a click. Both
 * public fills end in Fill, which reads the list anew and hands the same TRecentMenuItem to each
 * sink given. The chosen item comes back to RecentItemClick, which takes the path from Hint and
 * the kind from ImageIndex, so a sink must return these unchanged. Opening, asking, shortening and
 * logging go through the services, each of which may be unset.
 */
#include "core/settings/RecentFileHandlerU.h"

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"

#include <QFileInfo>
#include <QtDebug>

#include <exception>

TRecentFileHandler* RecentFileHandler = nullptr;

TRecentFileHandler::TRecentFileHandler(TRegistryHandler& registry, TRecentFileServices services)
    : m_registry(registry), m_services(std::move(services))
{
    if (!RecentFileHandler)
        RecentFileHandler = this;
}

TRecentFileHandler::~TRecentFileHandler()
{
    if (RecentFileHandler == this)
        RecentFileHandler = nullptr;
}

void TRecentFileHandler::AddRecent(const QString& fileName, bool isProject)
{
    m_registry.AddRecentFile(fileName, isProject);
}

// Index 0 gives "&1 ", 9 gives "1&0 " and 10 gives "11 ".
QString TRecentFileHandler::CaptionPrefix(int i)
{
    if (i < 9)
        return u'&' + QString::number(i + 1) + u' ';
    if (i == 9)
        return QStringLiteral("1&0 ");
    return QString::number(i + 1) + u' ';
}

void TRecentFileHandler::FillRecentFileMenu(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool withProjects)
{
    // The files go first with append false, which clears the menus; the projects must follow with
    // append true or they would wipe the files.
    Fill(subItem, popupMenu, false, false);
    if (withProjects)
        FillRecentPrjFileMenu(subItem, popupMenu, true);
}

void TRecentFileHandler::FillRecentPrjFileMenu(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool append)
{
    Fill(subItem, popupMenu, true, append);
}

void TRecentFileHandler::Fill(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool isProject, bool append)
{
    const auto add = [&](const TRecentMenuItem& item) {
        if (subItem)
            subItem->AddItem(item);
        if (popupMenu)
            popupMenu->AddItem(item);
    };
    try {
        QStringList entries;
        // Reading comes before clearing: if it throws, the menus keep their old entries.
        m_registry.GetRecentFiles(entries, isProject);
        if (!append) {
            if (subItem)
                subItem->ClearItems();
            if (popupMenu)
                popupMenu->ClearItems();
        }
        const int left = GeneralPrefs ? GeneralPrefs->LeftPathIndent : 1;
        const int right = GeneralPrefs ? GeneralPrefs->RightPathIndent : 1;
        int added = 0;
        // Up to the entries read (the count), and no further than the first empty one.
        for (int i = 0; i < entries.size() && !entries[i].isEmpty(); ++i) {
            const QString& path = entries[i];
            // Shortened before "&" is doubled, so that ShortenPath works on the real path and
            // cannot cut a pair in two.
            QString shown = m_services.ShortenPath ? m_services.ShortenPath(path, left, right) : path;
            shown.replace(u'&', QLatin1String("&&")); // a "&" in a path is no access key
            TRecentMenuItem item;
            item.Caption = CaptionPrefix(i) + shown;
            item.Tag = i;
            item.Hint = path;
            item.ImageIndex = isProject ? ProjectImage : FileImage;
            // Only the first appended entry opens a group, so an empty project list adds neither a
            // separator nor "[None]".
            item.BeginGroup = append && added == 0;
            add(item);
            ++added;
        }
        if (added == 0 && !append) {
            TRecentMenuItem none;
            none.Caption = QStringLiteral("[None]");
            none.Enabled = false;
            add(none);
        }
    } catch (const std::exception& e) {
        // The menu keeps what was added so far.
        const QString method = isProject ? QStringLiteral("FillRecentPrjFileMenu") : QStringLiteral("FillRecentFileMenu");
        if (m_services.LogError)
            m_services.LogError(QString::fromLocal8Bit(e.what()), QStringLiteral("std::exception"), method);
        else
            qWarning().noquote() << method << e.what();
    }
}

void TRecentFileHandler::RecentItemClick(const TRecentMenuItem& item)
{
    const QString fileName = item.Hint;
    const bool isProject = item.ImageIndex == ProjectImage;
    // A folder is no file either, so an entry that names one also leads to the question.
    if (!QFileInfo(fileName).isFile()) {
        const QString question =
            QStringLiteral("Could not find %1\r\nDo you want to remove it from the Recent File menu?").arg(fileName);
        if (m_services.ConfirmYesNo && m_services.ConfirmYesNo(question, QStringLiteral("File Not Found!"))) {
            m_registry.RemoveRecentFile(fileName, isProject);
            // The stored list has changed but the menus still show the entry; the event asks for a
            // new fill.
            if (m_services.HandleEvent)
                m_services.HandleEvent(evFillRecentFilesMenu, QString(), -1, -1, -1);
        }
        return;
    }
    // A file entry opens as a document even when it is a project file.
    if (m_services.HandleEvent)
        m_services.HandleEvent(evOpenFile, fileName, -1, isProject ? -1 : -106, -1);
}
