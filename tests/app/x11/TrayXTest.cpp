// The tray icon on a real X server (run by the xtest_tray target, under
// xvfb-run with a tray host): the icon and its tip show, minimising with the
// task-bar entry hidden takes the window into the tray, and a click on the
// icon brings it back. Without a tray host the test says so and skips.

#include "support/TempFolders.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/tray/TrayBackend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

using enum TEventId;

template <class F>
bool WaitFor(F condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QTest::qWait(50);
    return condition();
}

class TrayXTest : public TempFoldersTest
{
protected:
    ~TrayXTest() override
    {
        if (Services)
            Services->WindowLink().Attach(nullptr);
        if (MessageHandler)
            MessageHandler->Remove();
        Window.reset();
        Services.reset();
        ClearDataFolderCache();
    }

    void Make()
    {
        ClearDataFolderCache();
        Services = std::make_unique<TAppServices>();
        TMainFormContext context;
        context.Dispatcher = &Services->Dispatcher();
        context.Tabs = &Services->Tabs();
        context.Pages = &Services->Pages();
        context.Flags = &Services->WindowLink().Flags();
        context.Attach = [this](TBrnMainForm* window) {
            Services->WindowLink().Attach(window);
            Services->PagesWindowLink().SetTarget(window);
        };
        context.MakeTrayBackend = [this] {
            auto backend = std::make_unique<TQtTrayBackend>();
            Backend = backend.get();
            return std::unique_ptr<ITrayBackend>(std::move(backend));
        };
        Window = std::make_unique<TBrnMainForm>(context);
        Window->resize(800, 500);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TBrnMainForm> Window;
    TQtTrayBackend* Backend = nullptr;
};

TEST_F(TrayXTest, TheIconShowsAndBringsTheWindowBackFromTheTray)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), not " << qPrintable(QGuiApplication::platformName());
    // The tray host may still be starting.
    if (!WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000))
        GTEST_SKIP() << "no tray host on this display (start one, such as trayer, to run this test)";

    Make();
    GeneralPrefs->HideTaskbarIcon_CloseToTray = true;
    TOvEventHandler& d = Services->Dispatcher();
    d.HandleViewEvent(nullptr, evUpdateTrayIcon, {.I1 = 1, .I2 = 1});
    d.HandleViewEvent(nullptr, evUpdateCaption);

    ASSERT_NE(Backend, nullptr);
    QSystemTrayIcon* icon = Backend->Icon();
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(icon->toolTip().isEmpty());
    EXPECT_TRUE(icon->toolTip().startsWith(QStringLiteral("Orvanta"))) << qPrintable(icon->toolTip());
    // Embedded in the tray: it has a place on the screen.
    ASSERT_TRUE(WaitFor([icon] { return icon->geometry().isValid() && !icon->geometry().isEmpty(); }))
        << "the tray host did not take the icon";

    // Minimise: the window goes into the tray.
    d.HandleViewEvent(nullptr, evMinimize);
    ASSERT_TRUE(WaitFor([this] { return Window->isHidden(); }));
    EXPECT_TRUE(Services->WindowLink().Flags().MinimizedToTray);

    // A click on the icon, through the X server, brings it back.
    const QPoint centre = icon->geometry().center();
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is needed to click the icon";
    QProcess::execute(xdotool, {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([this] { return !Window->isHidden() && !Window->isMinimized(); }))
        << "the click on the icon at " << centre.x() << "," << centre.y() << " did not bring the window back";
    EXPECT_FALSE(Services->WindowLink().Flags().MinimizedToTray);
}

} // namespace
