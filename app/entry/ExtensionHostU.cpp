/*
 * Answers the extension manager out of the dispatcher, its pages and its main window, and keeps
 * two things itself: the pictures added at run time and the hex editor's dock. Caption and content
 * of that dock both go through EnsureHexPanel, so whichever comes first finds or makes it. At
 * shutdown the extensions are unloaded before their manager is freed.
 */
#include "app/shared/DockSites.h"
#include "app/entry/ExtensionHostU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnCustomMemo.h"

#include <QDockWidget>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

// m_hexPanel is a QPointer and turns null when the window destroys the dock first; then there is
// nothing left to close or delete.
TExtensionManagerHost::~TExtensionManagerHost()
{
    // The main window's own panel stays with the window; only a dock made
    // here goes with the host.
    if (auto* panel = qobject_cast<TDockPanel*>(m_hexPanel.data()))
        panel->SetOpen(false);
    else if (m_hexPanel)
        delete m_hexPanel.data();
}

int TExtensionManagerHost::HandleViewEvent(QObject* sender, TEventId id, TViewArgs args)
{
    return m_dispatcher.HandleViewEvent(sender, id, std::move(args));
}

int TExtensionManagerHost::HandleExtensionEvent(QObject* sender, TEventId id, QString& out, TExtArgs args)
{
    return m_dispatcher.HandleExtensionEvent(sender, id, out, std::move(args));
}

QMainWindow* TExtensionManagerHost::MainWindow() { return m_dispatcher.MainWindow().Widget(); }

TBarManager* TExtensionManagerHost::Bars() { return m_dispatcher.MainWindow().Bars(); }

int TExtensionManagerHost::CurrentPageKind() const { return m_dispatcher.Pages().CurrentPageKind(); }

qint64 TExtensionManagerHost::CurrentDocumentLength() const
{
    IEditorAccess* editor = m_dispatcher.Pages().MainEditor();
    // No editor, or one whose object is not a TBrnCustomMemo, counts as length 0.
    auto* memo = editor ? dynamic_cast<TBrnCustomMemo*>(editor->Object()) : nullptr;
    return memo ? memo->Memo().TextLength() : 0;
}

QImage TExtensionManagerHost::SyntaxIcon(int index) const
{
    // The leading :: picks the free function; without it the name would mean this method.
    return ::SyntaxIcon(index).pixmap(16, 16).toImage();
}

int TExtensionManagerHost::AddMainIcon(const QImage& image)
{
    // Added pictures are numbered on from the built-in ones: were Count 100, the first would get
    // 100 and the second 101. The list only grows, so an index given out stays valid.
    m_addedIcons << image;
    return int(MainImage::Count + m_addedIcons.size() - 1);
}

QDockWidget* TExtensionManagerHost::EnsureHexPanel()
{
    QMainWindow* window = MainWindow();
    if (!m_hexPanel && window) {
        // The main window's bottom site has the panel; other windows get one
        // of their own.
        if (TDockPanel* panel = FindDockPanel(window, QStringLiteral("dxHexDocPanel"))) {
            m_hexPanel = panel;
        } else {
            m_hexPanel = new QDockWidget(window);
            m_hexPanel->setObjectName(QStringLiteral("dxHexDocPanel"));
            window->addDockWidget(Qt::BottomDockWidgetArea, m_hexPanel);
            // Stays hidden until DockHexEditor has a control to show in it.
            m_hexPanel->hide();
        }
    }
    return m_hexPanel;
}

void TExtensionManagerHost::SetHexPanelCaption(const QString& caption, int imageIndex)
{
    QDockWidget* panel = EnsureHexPanel();
    if (!panel)
        return;
    panel->setWindowTitle(caption);
    // Reverses the numbering of AddMainIcon: with a Count of 100, index 101 gives 1, the second
    // added picture. A built-in index comes out negative and leaves the icon as it is.
    const qsizetype added = imageIndex - MainImage::Count;
    if (added >= 0 && added < m_addedIcons.size())
        panel->setWindowIcon(QIcon(QPixmap::fromImage(m_addedIcons[added])));
}

void TExtensionManagerHost::DockHexEditor(QWidget* control)
{
    QDockWidget* panel = EnsureHexPanel();
    if (!panel)
        return;
    if (auto* docked = qobject_cast<TDockPanel*>(panel)) {
        docked->SetContent(control);
        if (TDockSite* site = SiteOf(docked))
            site->SetShown(true);
        docked->Activate();
        return;
    }
    // The dock becomes the control's parent, so a control still in it is deleted along with it.
    panel->setWidget(control);
    panel->show();
    panel->raise();
}

void TExtensionManagerHost::RunGuarded(const char* methodName, const std::function<void()>& code)
{
    m_dispatcher.RunGuarded("TExtensionManagerFrm", methodName, code);
}

void UnloadExtensionManager()
{
    TExtensionManagerFrm* manager = ExistingExtensionManagerFrm();
    if (!manager)
        return;
    try {
        manager->UnloadExtensions();
    } catch (const std::exception& error) {
        // The error is told, and the shutdown still saves what it must.
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TExtensionManagerFrm"), QStringLiteral("UnloadExtensions"));
        else
            qWarning("TExtensionManagerFrm.UnloadExtensions: %s", error.what());
    }
    // Stands after the catch so that the manager is freed even when unloading threw a
    // std::exception.
    FreeExtensionManagerFrm();
}
