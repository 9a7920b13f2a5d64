#include "platform/ui/CancelDlgU.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/QtDialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class CancelDlgTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        WaitStatusHook = nullptr;
        CloseWaitMessage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(CancelDlgTest, CancelKeysAndTheButtonCancelWithoutClosing)
{
    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Esc", Qt::Key_Escape},
                {"Space", Qt::Key_Space}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        TCancelDlg dialog;
        dialog.show();
        QSignalSpy spy(&dialog, &TCancelDlg::CancelRequested);
        // The press alone does nothing: a key held as the window appears
        // must not cancel the work.
        QTest::keyPress(&dialog, k.key);
        EXPECT_FALSE(dialog.Cancelled);
        EXPECT_EQ(spy.count(), 0);
        QTest::keyRelease(&dialog, k.key);
        EXPECT_TRUE(dialog.Cancelled);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(dialog.isVisible());
    }

    TCancelDlg dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &TCancelDlg::CancelRequested);
    QTest::keyRelease(&dialog, Qt::Key_A);
    // The release of an Enter pressed elsewhere (the one that started the
    // work) leaves the work going.
    QTest::keyRelease(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.Cancelled);
    EXPECT_EQ(spy.count(), 0);
    dialog.reject(); // what the dialog's own Esc handling would call
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(spy.count(), 1);
    dialog.Cancelled = false;
    dialog.CancelBtn->click();
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CancelDlgTest, SizeStaysWithinItsLimitsAndTheButtonCentred)
{
    TCancelDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.width(), TCancelDlg::kClientWidth);
    EXPECT_EQ(dialog.height(), TCancelDlg::kClientHeight);
    // The button below the gauge's place, which stays while the gauge is
    // hidden, so the button does not move when it shows.
    const QRect button = dialog.CancelBtn->geometry();
    EXPECT_FALSE(dialog.ParseGauge->isVisible());
    EXPECT_GE(button.top(), dialog.ParseGauge->geometry().bottom());
    EXPECT_LE(button.bottom(), dialog.height());
    dialog.ParseGauge->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.CancelBtn->geometry(), button);
    EXPECT_EQ(dialog.CancelBtn->x(), dialog.width() / 2 - dialog.CancelBtn->width() / 2);

    dialog.resize(50, 10);
    EXPECT_EQ(dialog.OuterWidth(), 182);
    EXPECT_EQ(dialog.OuterHeight(), 120);
    dialog.resize(400, 500);
    EXPECT_EQ(dialog.OuterWidth(), 400 + TCancelDlg::kFrameWidth);
    EXPECT_EQ(dialog.OuterHeight(), 122);
    EXPECT_EQ(dialog.CancelBtn->x(), dialog.width() / 2 - dialog.CancelBtn->width() / 2);
}

TEST_F(CancelDlgTest, GaugeChangesColourAtSeventyAndNinetyPercent)
{
    TCancelDlg dialog;
    dialog.SetGaugeRange(0, 200);
    const QColor low = TCancelDlg::GaugeColorFor(0);
    const QColor middle = TCancelDlg::GaugeColorFor(70);
    const QColor high = TCancelDlg::GaugeColorFor(90);
    EXPECT_NE(low, middle);
    EXPECT_NE(middle, high);
    const struct {
        int value;
        QColor expected;
    } steps[] = {{0, low}, {139, low}, {140, middle}, {179, middle}, {180, high}, {200, high}, {10, low}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        dialog.ParseGauge->setValue(step.value);
        EXPECT_EQ(dialog.GaugeColor(), step.expected);
        EXPECT_EQ(dialog.ParseGauge->palette().color(QPalette::Highlight), step.expected);
    }
    // An empty range (the search pass) divides by nothing.
    dialog.SetGaugeRange(0, 0);
    EXPECT_EQ(dialog.GaugeColor(), low);
}

TEST_F(CancelDlgTest, ProgressShowsTheNamePartAndItsPathAsHint)
{
    TCancelDlg dialog;
    dialog.SearchText = u"needle"_s;
    dialog.ShowProgress(u"/home/u/src/<a&b>.txt"_s, u"Searching: /home/u/src/<a&b>.txt"_s, u"Found: 3"_s, u"x"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Searching: needle"_s);
    EXPECT_EQ(dialog.Label1->text(), u"<a&b>.txt"_s);
    EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.Label1->toolTip(), u"Searching: /home/u/src/<a&b>.txt"_s);
    EXPECT_EQ(dialog.TxtLabel->text(), u"Found: 3"_s);
    dialog.ShowProgress(u"Untitled1"_s, {}, {}, {});
    EXPECT_EQ(dialog.Label1->text(), u"Untitled1"_s);
}

// A title bar shows the title beside the window's icon and buttons: the
// window is wide enough for all of it, at the default font and a larger one,
// with either border, and a title wider than the screen leaves the window on
// the screen.
TEST_F(CancelDlgTest, TheWindowIsWideEnoughForItsTitle)
{
    const QFont font = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(font); });
    const int bar = 18; // the least room of the icon and of each button
    for (const qreal scale : {1.0, 1.5}) {
        QFont scaled = font;
        scaled.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(scaled);
        for (const int border : {int(cbSizeable), int(cbDialog)}) {
            for (const QString& title : {u"Replacing: l0"_s, u"Replacing: a longer search text"_s,
                                         QString(u"Searching: "_s + QString(20, u'W'))}) {
                SCOPED_TRACE(title.toStdString() + " at " + std::to_string(scale) + ", border " + std::to_string(border));
                TCancelDlg dialog;
                dialog.SetBorderStyle(border);
                dialog.setWindowTitle(title);
                dialog.show();
                QCoreApplication::processEvents();
                QFont bold = scaled;
                bold.setBold(true);
                EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(title) + 3 * bar);
                // Set while shown, as the search sets it: the same room.
                const int width = dialog.width();
                dialog.setWindowTitle(u"x"_s);
                dialog.setWindowTitle(title);
                QCoreApplication::processEvents();
                EXPECT_GE(dialog.width(), width);
            }
        }
    }
    TCancelDlg dialog;
    dialog.setWindowTitle(QString(3000, u'W'));
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.screen());
    EXPECT_LE(dialog.OuterWidth(), dialog.screen()->availableGeometry().width());
}

TEST_F(CancelDlgTest, ProgressDialogSetsUpTheSharedWindow)
{
    ShowProgressDialog(u"Publishing..."_s, u"Publishing Search Results"_s, cbDialog, false, 9, 0, true,
                       u"Please Wait..."_s);
    ASSERT_TRUE(CancelDlg);
    TCancelDlg& dialog = *CancelDlg;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), u"Publishing..."_s);
    EXPECT_EQ(dialog.Label1->text(), u"Publishing Search Results"_s);
    EXPECT_EQ(dialog.TxtLabel->text(), u"Please Wait..."_s);
    EXPECT_TRUE(dialog.ParseGauge->isVisible());
    EXPECT_EQ(dialog.ParseGauge->maximum(), 9);
    EXPECT_FALSE(dialog.CancelBtn->isEnabled());
    EXPECT_EQ(dialog.BorderStyle(), int(cbDialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(&EnsureCancelDlg(), &dialog);
}

TEST_F(CancelDlgTest, WaitMessageShowsAClockAndCopiesTheMessageToTheStatusBar)
{
    QStringList status;
    WaitStatusHook = [&status](const QString& text) { status << text; };
    // Through the dialogs service, as the program's commands call it.
    TQtDialogService service;
    TScopedDialogService scoped(&service);
    Dialogs().ShowWaitMessage(u"Applying Changes..."_s, u"Applying Syntax Changes,\r\nPlease Wait..."_s);

    ASSERT_TRUE(CancelDlg);
    QPointer<TCancelDlg> dialog = CancelDlg;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), u"Applying Changes..."_s);
    EXPECT_EQ(dialog->Label1->y(), 8);
    EXPECT_EQ(dialog->Label1->text(), u"Applying Syntax Changes,\nPlease Wait..."_s);
    EXPECT_FALSE(dialog->CancelBtn->isVisible());
    EXPECT_TRUE(dialog->ClockImage->isVisible());
    EXPECT_EQ(dialog->OuterHeight(), 120); // asked for 100
    EXPECT_EQ(status, QStringList{u"Applying Syntax Changes,  Please Wait..."_s});

    Dialogs().CloseWaitMessage();
    EXPECT_FALSE(CancelDlg);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(status.size(), 2);
    EXPECT_EQ(status.last(), QString());
    // Closing again (nothing open) still clears the status text.
    CloseWaitMessage();
    EXPECT_EQ(status.size(), 3);
}
