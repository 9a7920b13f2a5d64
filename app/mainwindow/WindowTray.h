#pragma once

// What the main window adds for its life in the notification area: the
// window-menu model with "&Stay on Top", the tray icon with its picture and
// clicks, and the taskbar popup as the icon's menu.

#include "core/dispatch/EventIds.h"

#include <QPointer>

#include <memory>

class ITrayBackend;
class TBrnMainForm;
class TFormSysMenu;
class TOvEventHandler;
class TTaskBarPopup;
class TTrayIconManager;
struct TMainWindowFlags;

struct TWindowTray
{
    TWindowTray();
    ~TWindowTray();

    std::unique_ptr<TFormSysMenu> SysMenu;
    std::unique_ptr<TTrayIconManager> Tray;
    // None when another window of the program holds the one instance.
    QPointer<TTaskBarPopup> TaskBarPopup;
};

// A primary click on the tray icon: a window that shows (normal or
// maximised) is minimised, a minimised or hidden one comes back.
TEventId TrayClickEvent(const TMainWindowFlags& flags);

// Makes the window's tray parts once its bars exist; the icon is added, and
// shows where the desktop has a tray. A null backend is the window system's.
std::unique_ptr<TWindowTray> MakeWindowTray(TBrnMainForm& window, TOvEventHandler& dispatcher,
                                            std::unique_ptr<ITrayBackend> backend);
