// The window menu's model, and the main window's life in the notification
// area: the tray icon over a fake backend with the program's own commands,
// the taskbar popup's Stay on Top, the selection popup floating over the
// window, and MenuIsOpen cleared on activation.

#include "support/TempFolders.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/FormSysMenuU.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/mainwindow/WindowTray.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/SelTextPopupU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "platform/ui/ThemeIcons.h"
#include "support/PictureChecks.h"
#include "tools/tray/FakeTrayBackend.h"
#include "tools/tray/TaskBarPopup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

namespace {

using enum TEventId;

// --- The window menu's model ----------------------------------------------------

struct TExpected
{
    int Id;
    const char* Caption; // nullptr for a separator
};

void ExpectMenu(const TFormSysMenu& menu, const std::vector<TExpected>& expected, const char* what)
{
    const auto& entries = menu.Entries();
    ASSERT_EQ(entries.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].Caption) {
            EXPECT_TRUE(entries[i].IsSeparator()) << what << " entry " << i;
            continue;
        }
        EXPECT_EQ(entries[i].Id, expected[i].Id) << what << " entry " << i;
        EXPECT_EQ(entries[i].Caption, QString::fromUtf8(expected[i].Caption)) << what << " entry " << i;
    }
}

const std::vector<TExpected> kMainMenu = {
    {scRestore, "&Restore"}, {scMove, "&Move"},       {scSize, "&Size"},     {scMinimize, "Mi&nimize"},
    {scMaximize, "Ma&ximize"}, {0, nullptr},          {scClose, "&Close\tAlt+F4"}, {0, nullptr},
    {1, "&Stay on Top"},
};

TEST(FormSysMenu, ItsChangesGiveTheMenuInItsOrder)
{
    QWidget form;
    TFormSysMenu menu(&form);
    SetUpMainSysMenu(menu);
    ExpectMenu(menu, kMainMenu, "the main window's set-up");

    // Out and in again: back at its place with its caption.
    menu.Set_sc_Move(false);
    EXPECT_EQ(menu.Entries().size(), kMainMenu.size() - 1);
    menu.Set_sc_Move(true);
    ExpectMenu(menu, kMainMenu, "Move out and in");

    menu.Set_sc_Close(false);
    menu.SetCloseSeparator(false);
    ExpectMenu(menu, {{scRestore, "&Restore"}, {scMove, "&Move"}, {scSize, "&Size"}, {scMinimize, "Mi&nimize"},
                      {scMaximize, "Ma&ximize"}, {0, nullptr}, {1, "&Stay on Top"}},
               "without Close and its separator");
    menu.SetCloseSeparator(true);
    menu.Set_sc_Close(true);
    ExpectMenu(menu, kMainMenu, "Close back");

    // A new caption shows in place; "-" makes the entry a separator.
    menu.SetUserText(1, QStringLiteral("On &Top"));
    EXPECT_EQ(menu.Entries().back().Caption, QStringLiteral("On &Top"));
    menu.SetUserText(1, QStringLiteral("-"));
    EXPECT_EQ(menu.Entries().size(), kMainMenu.size());
    EXPECT_TRUE(menu.Entries().back().IsSeparator());

    // The user separator has no check for an unchanged value.
    QWidget other;
    TFormSysMenu twice(&other);
    twice.SetUserSeparator(true);
    twice.SetUserSeparator(true);
    ASSERT_EQ(twice.Entries().size(), 9u);
    EXPECT_TRUE(twice.Entries()[7].IsSeparator());
    EXPECT_TRUE(twice.Entries()[8].IsSeparator());
}

TEST(FormSysMenu, CheckMarksCommandsAndOwners)
{
    QWidget form;
    TFormSysMenu menu(&form);
    SetUpMainSysMenu(menu);
    EXPECT_FALSE(menu.IsItemChecked(1));
    menu.CheckUserItem(1, true);
    EXPECT_TRUE(menu.IsItemChecked(1));
    // An id not in the menu changes nothing.
    menu.CheckUserItem(5, true);
    EXPECT_FALSE(menu.IsItemChecked(5));

    // User commands go on to the form only when asked; standard ones always.
    int user = 0, minimized = 0;
    menu.OnUser[0] = [&] { ++user; };
    menu.OnMinimize = [&] { ++minimized; };
    EXPECT_FALSE(menu.SysCommand(1));
    menu.UserMessage = true;
    EXPECT_TRUE(menu.SysCommand(1));
    EXPECT_TRUE(menu.SysCommand(scMinimize));
    EXPECT_EQ(user, 2);
    EXPECT_EQ(minimized, 1);

    // One component per owner, with the message the program has always given.
    try {
        TFormSysMenu second(&form);
        FAIL() << "a second component on one owner";
    } catch (const ESysMenuComponentExists& error) {
        EXPECT_EQ(QString::fromStdString(error.what()), QStringLiteral("The system menu component exists already"));
    }

    // An owner that is not a form has no menu to change.
    QObject plain;
    TFormSysMenu none(&plain);
    SetUpMainSysMenu(none);
    EXPECT_TRUE(none.Entries().empty());
}

TEST(FormSysMenu, ATrayClickMinimisesAShowingWindowAndBringsBackAnother)
{
    struct TRow
    {
        bool Normal, Maximized, Minimized;
        TEventId Expected;
    } rows[] = {
        {true, false, false, evMinimize},
        {false, true, false, evMinimize},
        {false, false, true, evBringToFront},
        // Hidden in the tray: minimised as far as the flags go.
        {false, false, false, evBringToFront},
    };
    for (const TRow& row : rows) {
        TMainWindowFlags flags;
        flags.StateNormal = row.Normal;
        flags.StateMaximized = row.Maximized;
        flags.StateMinimized = row.Minimized;
        EXPECT_EQ(TrayClickEvent(flags), row.Expected);
    }
}

// --- The whole program with a fake tray ---------------------------------------------

class TrayWindowTest : public TempFoldersTest
{
protected:
    void Make(bool trayPresent)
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
        context.MakeTrayBackend = [this, trayPresent] {
            auto backend = std::make_unique<TFakeTrayBackend>();
            backend->TrayPresent = trayPresent;
            Backend = backend.get();
            return std::unique_ptr<ITrayBackend>(std::move(backend));
        };
        Window = std::make_unique<TBrnMainForm>(context);
        Window->resize(900, 600);
        Window->show();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Window.get(), &activate);
        QCoreApplication::processEvents();
    }

    ~TrayWindowTest() override
    {
        if (Services)
            Services->WindowLink().Attach(nullptr);
        if (MessageHandler)
            MessageHandler->Remove();
        Window.reset();
        Services.reset();
        ClearDataFolderCache();
    }

    int View(TEventId id, TViewArgs args = {}) { return Services->Dispatcher().HandleViewEvent(nullptr, id, args); }
    TMainWindowFlags& Flags() { return Services->WindowLink().Flags(); }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // No dialog may wait for an answer here.
    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TBrnMainForm> Window;
    TFakeTrayBackend* Backend = nullptr;
};

TEST_F(TrayWindowTest, MinimiseToTheTrayHidesTheWindowAndAClickBringsItBack)
{
    Make(true);
    ASSERT_NE(Backend, nullptr);
    ASSERT_NE(Services->WindowLink().TrayIcon(), nullptr);
    GeneralPrefs->HideTaskbarIcon_CloseToTray = true;
    View(evUpdateTrayIcon, {.I1 = 1, .I2 = 1});
    EXPECT_TRUE(Backend->Visible);
    EXPECT_TRUE(SamePicture(Backend->Icon, ProgramIcon())) << "the tray shows the program's own icon";
    EXPECT_EQ(PictureFault(Backend->Icon), QString());
    ASSERT_TRUE(Backend->Menu);
    EXPECT_EQ(Backend->Menu.data(), Window->TaskBarPopup());

    // The caption is the tip.
    View(evUpdateCaption);
    EXPECT_TRUE(Backend->ToolTip.startsWith(QStringLiteral("Orvanta"))) << qPrintable(Backend->ToolTip);

    Backend->Click();
    Settle();
    EXPECT_TRUE(Window->isHidden());
    EXPECT_TRUE(Flags().MinimizedToTray);
    EXPECT_TRUE(Window->Bars().IsEnabled(QStringLiteral("RestoreTrayItem")));

    Backend->Click();
    Settle();
    EXPECT_FALSE(Window->isHidden());
    EXPECT_FALSE(Window->isMinimized());
    EXPECT_FALSE(Flags().MinimizedToTray);

    // The window system's minimise takes the same way into the tray.
    Window->showMinimized();
    Settle();
    EXPECT_TRUE(Window->isHidden());
    EXPECT_TRUE(Flags().MinimizedToTray);
}

TEST_F(TrayWindowTest, WithoutATrayTheWindowIsNeverHidden)
{
    Make(false);
    GeneralPrefs->HideTaskbarIcon_CloseToTray = true;
    GeneralPrefs->CloseToTray = true;
    View(evUpdateTrayIcon, {.I1 = 1, .I2 = 1});
    EXPECT_FALSE(Backend->Visible);
    EXPECT_FALSE(Services->WindowLink().TrayIcon()->Shown());

    // Minimising to the tray and the window system's minimise both leave a
    // minimised window on the task bar.
    View(evMinimize, {.I1 = 1});
    Settle();
    EXPECT_FALSE(Window->isHidden());
    View(evBringToFront);
    Window->showMinimized();
    Settle();
    EXPECT_FALSE(Window->isHidden());
    EXPECT_FALSE(Flags().MinimizedToTray);
    GeneralPrefs->CloseToTray = false;
}

TEST_F(TrayWindowTest, StayOnTopIsOneStateInTheMenuModelThePopupAndTheWindow)
{
    Make(true);
    TTaskBarPopup* popup = Window->TaskBarPopup();
    ASSERT_NE(popup, nullptr);
    QAction* item = nullptr;
    for (QAction* action : popup->actions())
        if (TBarManager::ItemName(action) == u"dxStayOnTopPopupItem")
            item = action;
    ASSERT_NE(item, nullptr);
    ExpectMenu(*Window->SysMenu(), kMainMenu, "the window's menu");

    // From the tray's menu.
    item->trigger();
    Settle();
    EXPECT_TRUE(Window->SysMenu()->IsItemChecked(1));
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Window->isVisible());

    // From the window's own command: the tray menu's mark follows.
    Window->ToggleStayOnTop();
    Settle();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Window->SysMenu()->IsItemChecked(1));
    EXPECT_FALSE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(TrayWindowTest, ActivationWithNoPopupOpenEndsAMenuTheTrayNeverClosed)
{
    Make(true);
    Flags().MenuIsOpen = true;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Window.get(), &activate);
    EXPECT_FALSE(Flags().MenuIsOpen);
}

TEST_F(TrayWindowTest, TheSelectionPopupFloatsOverTheWindow)
{
    Make(true);
    auto* popup = dynamic_cast<TSelTextPopup*>(&Services->Pages().SelectionPopup());
    ASSERT_NE(popup, nullptr);
    QToolBar* bar = popup->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Selection Popup"));
    // A child of the window, not a window of its own.
    EXPECT_FALSE(bar->isWindow());
    EXPECT_EQ(bar->parentWidget(), Window.get());
    EXPECT_FALSE(popup->IsDocked());
    EXPECT_FALSE(popup->IsVisible());

    const QPoint at = Window->mapToGlobal(QPoint(200, 150));
    popup->ShowAt(at);
    EXPECT_TRUE(popup->IsVisible());
    EXPECT_EQ(QPoint(popup->GetLeft(), popup->GetTop()), at);
    // Never out of the window.
    popup->SetPosition(Window->mapToGlobal(QPoint(5000, -300)));
    EXPECT_LE(bar->geometry().right(), Window->width());
    EXPECT_GE(bar->y(), 0);

    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 175 / 255.0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(popup->Hover());
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(popup->Hover());
    EXPECT_DOUBLE_EQ(effect->opacity(), 175 / 255.0);

    // Blocked: the automatic logic neither hides nor shows it.
    popup->SetBlocked(true);
    popup->Hide();
    EXPECT_TRUE(popup->IsVisible());
    popup->SetBlocked(false);
    popup->Hide();
    EXPECT_FALSE(popup->IsVisible());

    // Docked, it is left alone.
    Window->addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    EXPECT_TRUE(popup->IsDocked());
    popup->SetVisible(false);
    EXPECT_TRUE(popup->IsVisible());
}

} // namespace
