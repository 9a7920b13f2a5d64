#pragma once

// The main window's real bars and status bar on a bare window, built as the
// program builds them and handed to the fake main window.

#include "app/dispatch/FakeServices.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/MainUi.h"

#include <QMainWindow>

#include <memory>

inline std::unique_ptr<TMainUi> BuildWindowBars(QMainWindow& window, TOvEventHandler& d, TFakeServices& fakes,
                                                TBindingContext context = {})
{
    context.Dispatcher = &d;
    context.Form = &window;
    auto ui = std::make_unique<TMainUi>(&window, context);
    ui->BuildBars(&window);
    fakes.MainWindow.BarsOf = &ui->Bars();
    fakes.MainWindow.StatusOf = &ui->StatusBar();
    return ui;
}
