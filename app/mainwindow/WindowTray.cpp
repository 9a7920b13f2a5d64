/*
 * Builds the main window's notification-area parts in one go and ties a left click on the tray
 * icon to the dispatcher, which gets a minimise or a bring-to-front event according to the
 * window's flags at that moment. The parts come back in one struct, whose destructor fixes the
 * order in which they go.
 */
#include "app/mainwindow/WindowTray.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/FormSysMenuU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/ThemeIcons.h"
#include "tools/tray/TaskBarPopup.h"
#include "tools/tray/TrayIconManager.h"

#include <QMenu>

TWindowTray::TWindowTray() = default;

TWindowTray::~TWindowTray()
{
    // The icon goes before the menu it offers.
    Tray.reset();
    // The QPointer reads null when the popup is already gone, and deleting null does nothing.
    delete TaskBarPopup.data();
}

TEventId TrayClickEvent(const TMainWindowFlags& flags)
{
    return flags.StateMaximized || flags.StateNormal ? TEventId::evMinimize : TEventId::evBringToFront;
}

std::unique_ptr<TWindowTray> MakeWindowTray(TBrnMainForm& window, TOvEventHandler& dispatcher,
                                            std::unique_ptr<ITrayBackend> backend)
{
    auto parts = std::make_unique<TWindowTray>();
    parts->SysMenu = std::make_unique<TFormSysMenu>(&window);
    SetUpMainSysMenu(*parts->SysMenu);

    // One taskbar popup per program: a second window (tests make several)
    // goes without a menu on its icon.
    if (!TTaskBarPopup::Instance()) {
        parts->TaskBarPopup = new TTaskBarPopup(&window);
        if (QMenu* items = window.Bars().Popup(QStringLiteral("TaskBarPopup")))
            parts->TaskBarPopup->SetItems(items->actions());
    }

    if (!backend)
        backend = std::make_unique<TQtTrayBackend>();
    parts->Tray = std::make_unique<TTrayIconManager>(std::move(backend));
    parts->Tray->SetContextMenu(parts->TaskBarPopup);
    // The closure holds plain references, so the window and the dispatcher must outlive the icon.
    // The flags are read at the click, not here.
    parts->Tray->OnLeftClick = [&window, &dispatcher] {
        dispatcher.RunGuarded("TTrayIconManager", "OnTrayMessage",
                              [&] { dispatcher.HandleViewEvent(nullptr, TrayClickEvent(window.Flags())); });
    };
    parts->Tray->AddIcon(ProgramIcon());
    return parts;
}
