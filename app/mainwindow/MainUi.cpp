/*
 * Creates the bar manager, the bindings, the status bar and the tool strip, and connects them
 * through the dispatcher. The buttons of both widgets are registered with the bar manager, which
 * must therefore exist first.
 */
#include "app/mainwindow/MainUi.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/BarNames.h"

#include <QMainWindow>
#include <QToolButton>

TMainUi::TMainUi(QWidget* window, TBindingContext context)
    : m_bars(std::make_unique<TBarManager>(window))
{
    // Copied out before context is moved into the bindings, because the click handler and both
    // widgets still need it.
    TOvEventHandler* dispatcher = context.Dispatcher;
    m_bars->RegistryPath = QString::fromLatin1(ToolbarLayoutKey);
    m_bindings = std::make_unique<TMainBindings>(*m_bars, std::move(context));
    // The macro recorder notes every item the user clicks.
    m_bars->OnClickItem = [dispatcher](QAction* item) {
        if (dispatcher)
            dispatcher->HandleEvent(item, TEventId::evMacroNoteCommand);
    };

    m_statusBar = new TOvStatusBar;
    m_statusBar->Bind(dispatcher, m_bars.get(), window);
    m_toolStrip = new TToolStrip;
    m_toolStrip->Bind(dispatcher);
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        if (QToolButton* button = m_statusBar->Button(panel))
            m_bars->RegisterControl(button);
    for (QToolButton* button : m_toolStrip->Buttons())
        m_bars->RegisterControl(button);
}

// A QPointer turns null once its widget is deleted, and a widget with a parent is left to that
// parent.
TMainUi::~TMainUi()
{
    // Widgets the window never took are this object's.
    if (m_statusBar && !m_statusBar->parent())
        delete m_statusBar.data();
    if (m_toolStrip && !m_toolStrip->parent())
        delete m_toolStrip.data();
}

void TMainUi::BuildBars(QMainWindow* window)
{
    m_bindings->BuildBars(window);
}
