// The tray icon manager's state against what reaches the notification area,
// through the fake backend; and the one-instance rule of the taskbar popup.

#include "tools/tray/FakeTrayBackend.h"
#include "tools/tray/TaskBarPopup.h"
#include "tools/tray/TrayIconManager.h"

#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <stdexcept>

namespace {

struct TTray
{
    TFakeTrayBackend* Backend = new TFakeTrayBackend;
    TTrayIconManager Manager{std::unique_ptr<ITrayBackend>(Backend)};
};

TEST(TrayIconManager, TipReachesTheTrayOnlyWhenItChanges)
{
    TTray tray;
    tray.Manager.AddIcon(QIcon());
    tray.Manager.SetTip(QStringLiteral("a.txt - Orvanta"));
    tray.Manager.SetTip(QStringLiteral("a.txt - Orvanta"));
    EXPECT_EQ(tray.Backend->ToolTipCalls, 1);
    EXPECT_EQ(tray.Backend->ToolTip, QStringLiteral("a.txt - Orvanta"));

    // An empty text clears the tip.
    tray.Manager.SetTip(QString());
    EXPECT_EQ(tray.Backend->ToolTipCalls, 2);
    EXPECT_TRUE(tray.Backend->ToolTip.isEmpty());

    // A long one is cut to what the area shows; Unicode stays whole.
    const QString longTip = QString(200, QChar(0x05D0));
    tray.Manager.SetTip(longTip);
    EXPECT_EQ(tray.Backend->ToolTip, longTip.left(127));
    EXPECT_EQ(tray.Manager.TipText(), longTip);
}

TEST(TrayIconManager, ShowIconSetsOrToggles)
{
    TTray tray;
    tray.Manager.AddIcon(QIcon());
    EXPECT_TRUE(tray.Manager.Shown());
    EXPECT_TRUE(tray.Backend->Visible);

    // Not explicit: the value is ignored and the icon toggles, so twice
    // takes it away and adds it again.
    tray.Manager.ShowIcon(false, true);
    EXPECT_FALSE(tray.Manager.Shown());
    EXPECT_FALSE(tray.Backend->Visible);
    tray.Manager.ShowIcon(false, false);
    EXPECT_TRUE(tray.Manager.Shown());
    EXPECT_EQ(tray.Backend->HideCalls, 1);
    EXPECT_EQ(tray.Backend->ShowCalls, 2);

    tray.Manager.ShowIcon(true, false);
    EXPECT_FALSE(tray.Backend->Visible);
    tray.Manager.ShowIcon(true, true);
    EXPECT_TRUE(tray.Backend->Visible);

    tray.Manager.RemoveIcon();
    EXPECT_FALSE(tray.Manager.Shown());
    EXPECT_FALSE(tray.Backend->Visible);
}

TEST(TrayIconManager, WithoutATrayNothingShowsUntilOneComes)
{
    TTray tray;
    tray.Backend->TrayPresent = false;
    tray.Manager.AddIcon(QIcon());
    EXPECT_FALSE(tray.Manager.Available());
    EXPECT_FALSE(tray.Backend->Visible);

    // A tray host that starts later: the next request shows the icon.
    tray.Backend->TrayPresent = true;
    tray.Manager.SetShown(true);
    EXPECT_TRUE(tray.Backend->Visible);
}

TEST(TrayIconManager, PrimaryClickReachesTheWindow)
{
    TTray tray;
    int clicks = 0;
    tray.Manager.OnLeftClick = [&] { ++clicks; };
    tray.Backend->Click();
    tray.Backend->Click();
    EXPECT_EQ(clicks, 2);
}

TEST(TaskBarPopup, OneInstancePerProgram)
{
    {
        TTaskBarPopup first;
        EXPECT_EQ(TTaskBarPopup::Instance(), &first);
        try {
            TTaskBarPopup second;
            FAIL() << "a second popup was made";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Only one instance of this component can be used per application!");
        }
        // The failed second one left the first in place.
        EXPECT_EQ(TTaskBarPopup::Instance(), &first);
    }
    EXPECT_EQ(TTaskBarPopup::Instance(), nullptr);
    // Once the first is gone, another may be made.
    TTaskBarPopup again;
    EXPECT_EQ(TTaskBarPopup::Instance(), &again);
}

TEST(TaskBarPopup, ShowsTheWindowsOwnItems)
{
    QAction stayOnTop(QStringLiteral("Stay on Top"));
    stayOnTop.setCheckable(true);
    QAction separator;
    separator.setSeparator(true);
    QAction exit(QStringLiteral("&Exit"));
    TTaskBarPopup popup;
    popup.SetItems({&separator, &stayOnTop, &exit});
    ASSERT_EQ(popup.actions().size(), 3);
    // The same action: its check mark is the window's.
    stayOnTop.setChecked(true);
    EXPECT_TRUE(popup.actions()[1]->isChecked());
    popup.SetItems({&exit});
    EXPECT_EQ(popup.actions().size(), 1);
}

} // namespace
