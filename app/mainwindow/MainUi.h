#pragma once

// The controls of the main window that commands reach by name: the bar
// manager with every item of the bindings, the status bar and the tool strip,
// whose buttons the bar manager knows as named controls too. The window
// places them; a test makes them without a window.

#include "app/mainwindow/MainBindings.h"
#include "app/mainwindow/StatusBarU.h"
#include "platform/ui/BarManager.h"

#include <memory>

class QMainWindow;

class TMainUi
{
public:
    // window: the actions' owner (their shortcuts are the window's); the
    // status bar and tool strip are made without a parent for the window to
    // place, and belong to this object until it does.
    TMainUi(QWidget* window, TBindingContext context);
    ~TMainUi();
    TMainUi(const TMainUi&) = delete;
    TMainUi& operator=(const TMainUi&) = delete;

    TBarManager& Bars() { return *m_bars; }
    TMainBindings& Bindings() { return *m_bindings; }
    TOvStatusBar& StatusBar() { return *m_statusBar; }
    TToolStrip& ToolStrip() { return *m_toolStrip; }

    // Makes the bars in the window and hands it the status bar and the tool
    // strip (placed by the caller).
    void BuildBars(QMainWindow* window);

private:
    std::unique_ptr<TBarManager> m_bars;
    std::unique_ptr<TMainBindings> m_bindings;
    QPointer<TOvStatusBar> m_statusBar;
    QPointer<TToolStrip> m_toolStrip;
};
