// The screen-capture commands through the dispatcher, on a window with the
// program's real bars.

#include "app/shared/DockSites.h"
#include "DispatcherFixture.h"
#include "WindowBarsFixture.h"

#include "app/commands/CaptureCommands.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/BarManager.h"
#include "support/PictureChecks.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QToolBar>

namespace {

using enum TEventId;

// The tests send snapshot events to the dispatcher and check what follows in the capture frame,
// the bar's buttons and the recorded dialogs. Pictures come in through the clipboard or through a
// property of the sending object, and the frame counts them. The bar and the panel are looked up
// by name in the window that the constructor fitted with bars. The clipboard outlives a single
// test, so a test that pastes sets its content first.
class CaptureCommandsTest : public DispatcherTest
{
protected:
    CaptureCommandsTest()
    {
        Ui = BuildWindowBars(Window, *D, Fakes);
        Fakes.MainWindow.WindowWidget = &Window;
    }
    TBarManager& Bars() { return Ui->Bars(); }
    static QImage Picture(QColor color)
    {
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(color);
        return picture;
    }

    // Declared before Ui, so it is destroyed after it: the bars are built on this window and must
    // go first.
    QMainWindow Window;
    std::unique_ptr<TMainUi> Ui;
};

} // namespace

TEST_F(CaptureCommandsTest, CommandsOnNoCaptureDoNothing)
{
    for (TEventId id : {evSnapshotOpenWith, evSnapshotSave, evSnapshotSaveAll, evSnapshotDelete, evSnapshotFullView,
                        evMailImage, evMailImages, evPrintImage, evSnapshotThumbnails})
        EXPECT_EQ(D->HandleEvent(nullptr, id), 0) << int(id);
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_TRUE(D->GetTempFileList().isEmpty());
    // ExistingFrame() only looks the frame up, so null here shows that none of these commands made
    // one.
    EXPECT_EQ(SnipletHandlerOf(*D).ExistingFrame(), nullptr);
}

TEST_F(CaptureCommandsTest, FirstCaptureMakesTheBarAndThePanel)
{
    QGuiApplication::clipboard()->setImage(Picture(Qt::red));
    EXPECT_EQ(D->HandleEvent(nullptr, evSnapshotPasteClipboard), 0);
    QToolBar* bar = Bars().Bar(QStringLiteral("Sniplet Bar"));
    ASSERT_NE(bar, nullptr);
    const QStringList buttons = Bars().BarItemNames(QStringLiteral("Sniplet Bar"));
    EXPECT_EQ(buttons.size(), 10);
    // Ten commands, ten pictures a user can tell apart.
    for (int i = 0; i < buttons.size(); ++i) {
        const QIcon picture = Bars().Item(buttons[i])->icon();
        EXPECT_EQ(PictureFault(picture), QString()) << buttons[i].toStdString();
        // Each icon is compared with those before it, which covers every pair once: 45 comparisons
        // for ten buttons.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(SamePicture(picture, Bars().Item(buttons[j])->icon()))
                << buttons[i].toStdString() << " looks like " << buttons[j].toStdString();
    }
    auto* dock = Window.findChild<QDockWidget*>(QStringLiteral("SnapShotsDP"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("SnapShots"));
    TSnipletFrame* frame = SnipletHandlerOf(*D).ExistingFrame();
    ASSERT_EQ(dock->widget(), frame);
    EXPECT_EQ(frame->Count, 1);
    EXPECT_TRUE(Bars().IsEnabled(QStringLiteral("SnipletSaveBtn")));
    // Saving all takes at least two captures, so it is still off with one and comes on after the
    // second below.
    EXPECT_FALSE(Bars().IsEnabled(QStringLiteral("SnipletSaveAllBtn")));
    // The red picture is still on the clipboard, so another paste is possible.
    EXPECT_TRUE(Bars().IsEnabled(QStringLiteral("SnipletPasteBtn")));
    // The paste button follows the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    EXPECT_FALSE(Bars().IsEnabled(QStringLiteral("SnipletPasteBtn")));

    // The same picture through evPasteImage from a sender.
    QObject sender;
    // The picture travels as a dynamic property of the sender, so a plain QObject will do and the
    // clipboard, which holds text now, plays no part.
    sender.setProperty("picture", Picture(Qt::blue));
    D->HandleEvent(&sender, evPasteImage);
    EXPECT_EQ(frame->Count, 2);
    EXPECT_TRUE(Bars().IsEnabled(QStringLiteral("SnipletSaveAllBtn")));

    // 207: I2 set gives the visibility of I1, else it toggles.
    D->HandleViewEvent(nullptr, evToggleSnapshotBar, {.I1 = 1, .I2 = 1});
    // isHidden() tells the bar's own state. The window has not been shown, so isVisible() would be
    // false either way.
    EXPECT_FALSE(bar->isHidden());
    // Without arguments I2 is not set, so this call toggles the bar that the previous one left
    // shown.
    D->HandleViewEvent(nullptr, evToggleSnapshotBar);
    EXPECT_TRUE(bar->isHidden());

    // A delete through the bar's command.
    D->HandleEvent(nullptr, evSnapshotDelete);
    // Two captures less one leaves one, which switches saving all off again.
    EXPECT_EQ(frame->Count, 1);
    EXPECT_FALSE(Bars().IsEnabled(QStringLiteral("SnipletSaveAllBtn")));
}

TEST_F(CaptureCommandsTest, ShutdownFreesTheCaptures)
{
    QGuiApplication::clipboard()->setImage(Picture(Qt::red));
    D->HandleEvent(nullptr, evSnapshotPasteClipboard);
    TSnipletFrame* frame = SnipletHandlerOf(*D).ExistingFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Count, 1);
    D->HandleEvent(nullptr, evShutdown);
    // The frame itself outlives the shutdown event, which only empties it, so the pointer taken
    // before can still be read.
    EXPECT_EQ(frame->Count, 0);
    EXPECT_EQ(frame->Current(), nullptr);
}

TEST_F(CaptureCommandsTest, PasteWithoutAPictureIsReported)
{
    // Setting text replaces whatever picture an earlier test left on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
    // The event still returns 0; the failure shows only in the dialog.
    EXPECT_EQ(D->HandleEvent(nullptr, evSnapshotPasteClipboard), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QStringLiteral("The clipboard holds no picture."));
}

TEST_F(CaptureCommandsTest, GrabsOffscreenSayTheyCannot)
{
    for (TEventId id : {evSnapshotFullScreen, evSnapshotClientArea, evSnapshotSelection})
        EXPECT_EQ(D->HandleEvent(nullptr, id), 0);
    // One message for each of the three commands, with none swallowed or merged.
    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    for (const auto& shown : Dialogs.Shown())
        EXPECT_EQ(shown.Message.Message, QStringLiteral("Screen capture is not available on this display."));
    // A refused grab must not stay pending, the selection one included.
    EXPECT_FALSE(SnipletHandlerOf(*D).GrabPending());
}

TEST_F(CaptureCommandsTest, ViewItemShowsTheSnapshotPanelBeforeAnyCapture)
{
    // The main window's bottom site with its (still empty) snapshot panel.
    auto* site = new TDockSite(QStringLiteral("dxBottomDockSite"), QStringLiteral("dxTabContainerDockSiteBottom"),
                               Qt::BottomDockWidgetArea, &Window);
    TDockPanel* panel = site->AddPanel(QStringLiteral("SnapShotsDP"), QStringLiteral("SnapShots"));
    // View > SnapShots asks the bottom panel for its fourth page.
    D->HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 3});
    // The panel already in the site is used; a second dock of the same name must not appear.
    EXPECT_EQ(Window.findChild<QDockWidget*>(QStringLiteral("SnapShotsDP")), panel);
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(site->IsShown());
    // Showing the page is enough to put the capture frame into the panel, without a picture being
    // taken.
    EXPECT_EQ(panel->widget(), SnipletHandlerOf(*D).ExistingFrame());
    // Closing the bottom panel hides the site with its pages.
    Window.show();
    D->HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = -2});
    EXPECT_FALSE(site->IsShown());
    // These visibility checks mean something only because the window was shown above; in a hidden
    // window they would hold even with the panel left open.
    EXPECT_FALSE(site->isVisible());
    EXPECT_FALSE(panel->isVisible());
}
