#pragma once

// File icons and type names for the file dialogs and the folder tree, told
// by a file's name alone. The stock provider reads a file's first bytes when
// its name says nothing, and reading a special file that looks like a plain
// one (/proc/kmsg, a pipe under /proc/<pid>/fd) blocks for good. Folders and
// devices are told by their kind, which takes no read either.
//
// Every file of one type has that type's icon, so the icon is looked up once
// per type and remembered: a miss in the icon theme can cost thousands of
// file checks (a user icon folder with no cache is searched name by name), and
// a large folder would pay that for each of its files.
//
// Header-only, so that the loadable libraries, which link no widget library
// of ours, use the same one.

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutex>
#include <QMutexLocker>

class TNameTypedIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    // Asked by a file system model's worker thread as well as by the window's.
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info); // by kind; the stock provider keeps those
        const QMimeType mime = TypeByName(info);
        const QString theme = QIcon::themeName();
        {
            QMutexLocker lock(&m_mutex);
            if (m_theme != theme) {
                m_icons.clear();
                m_theme = theme;
            }
            const auto known = m_icons.constFind(mime.name());
            if (known != m_icons.cend())
                return *known;
        }
        QIcon themed = ThemeIcon(mime.iconName());
        if (themed.isNull())
            themed = ThemeIcon(mime.genericIconName());
        if (themed.isNull())
            themed = QFileIconProvider::icon(QAbstractFileIconProvider::File);
        QMutexLocker lock(&m_mutex);
        if (m_theme == theme)
            m_icons.insert(mime.name(), themed);
        return themed;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = TypeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

protected:
    // The icon theme's icon of a name, null when the theme has none.
    virtual QIcon ThemeIcon(const QString& name) const { return QIcon::fromTheme(name); }

private:
    static QMimeType TypeByName(const QFileInfo& info)
    {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    mutable QMutex m_mutex;
    mutable QString m_theme; // the icon theme m_icons came from
    mutable QHash<QString, QIcon> m_icons; // by type name
};

// One provider per library for every dialog and view, never destroyed: a
// file system model's worker thread may still ask it while its view goes.
inline QAbstractFileIconProvider* NameTypedIconProvider()
{
    static auto* const provider = new TNameTypedIconProvider;
    return provider;
}
