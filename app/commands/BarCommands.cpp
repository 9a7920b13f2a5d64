// The commands of the bars themselves: the stored bar layout and the recent
// files and projects of the File menu and of the Open button's drop-down.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/BarNames.h"
#include "app/shared/MainImages.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/ui/BarManager.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

using enum TEventId;

// A menu the recent entries go into: one action per entry, whose click hands
// the entry back to the recent lists.
class TRecentMenu : public IRecentMenuSink
{
public:
    TRecentMenu(TOvEventHandler& d, QMenu* menu) : m_dispatcher(&d), m_menu(menu) {}

    // Either call does nothing when the menu was not found or has since been deleted, so a sink
    // may be built on a null menu.
    void ClearItems() override
    {
        if (m_menu)
            m_menu->clear();
    }

    void AddItem(const TRecentMenuItem& item) override
    {
        if (!m_menu)
            return;
        if (item.BeginGroup)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(item.Caption);
        action->setToolTip(item.Hint);
        action->setEnabled(item.Enabled);
        action->setProperty("tag", item.Tag);
        // A negative index leaves the entry without a picture; an index other than ProjectImage
        // gets the Open picture.
        if (item.ImageIndex >= 0)
            action->setIcon(item.ImageIndex == TRecentFileHandler::ProjectImage ? MainIcon(MainImage::Projects)
                                                                                : MainIcon(MainImage::Open));
        // The click comes long after the fill, when this sink is gone, so the lambda keeps its own
        // copies of the entry and the guarded dispatcher pointer. Both the dispatcher and the
        // recent lists are checked again then.
        QObject::connect(action, &QAction::triggered, action, [item, d = m_dispatcher] {
            // What the open does wrong is reported, never let out of the click.
            if (d && RecentFileHandler)
                d->RunGuarded("TRecentFileHandler", "RecentItemClick", [&] { RecentFileHandler->RecentItemClick(item); });
        });
    }

private:
    QPointer<TOvEventHandler> m_dispatcher;
    QPointer<QMenu> m_menu;
};

// Gives nullptr when the window has no bar manager; TRecentMenu accepts that.
QMenu* PopupOf(TOvEventHandler& d, const char* name)
{
    TBarManager* bars = d.MainWindow().Bars();
    return bars ? bars->Popup(QString::fromLatin1(name)) : nullptr;
}

int LoadToolbarLayout(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    {
        // The preferences are loaded before ReorderIconbars is read below, and the block ends the
        // registry use before the bars are touched.
        TRegistryUse registry;
        registry->LoadGeneralPreferences();
    }
    TBarManager* bars = d.MainWindow().Bars();
    if (!bars)
        return 0;
    const bool keep = General().ReorderIconbars;
    bars->StoreInRegistry = keep;
    // The path must be set before the load. With I2 = 1, or with ReorderIconbars off, only
    // StoreInRegistry changes and the bars stay as they are.
    if (a.I2 == 0 && keep) {
        bars->RegistryPath = QString::fromLatin1(ToolbarLayoutKey);
        if (QMainWindow* window = d.MainWindow().Widget())
            bars->LoadLayout(window);
    }
    return 0;
}

int FillRecentFilesMenu(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (!RecentFileHandler)
        return 0;
    // Both sinks last only for this call; the actions they add carry all a later click needs. One
    // missing popup does not keep the other from being filled.
    TRecentMenu sub(d, PopupOf(d, "ReopenFile"));
    TRecentMenu popup(d, PopupOf(d, "dxRecentFilePopupMenu"));
    RecentFileHandler->FillRecentFileMenu(&sub, &popup, true);
    return 0;
}

int FillRecentProjectsMenu(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (!RecentFileHandler)
        return 0;
    TRecentMenu sub(d, PopupOf(d, "ReOpenProject"));
    // Projects go into the one submenu, so there is no second sink.
    RecentFileHandler->FillRecentPrjFileMenu(&sub, nullptr, false);
    return 0;
}

} // namespace

void RegisterBarCommands(TCommandTable& table)
{
    table.AddMain(evLoadToolbarLayout, LoadToolbarLayout);
    table.AddMain(evFillRecentFilesMenu, FillRecentFilesMenu);
    table.AddMain(evFillRecentProjectsMenu, FillRecentProjectsMenu);
}
