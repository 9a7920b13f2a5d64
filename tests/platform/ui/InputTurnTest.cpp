#include "platform/ui/InputTurn.h"

#include "platform/ui/CancelDlgU.h"
#include "platform/ui/LoopGuard.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace {

TInputEvent KeyFor(QWidget& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    TInputEvent event;
    event.Kind = TInputEvent::KeyPress;
    event.Window = window.windowHandle();
    event.Key = key;
    event.Modifiers = modifiers;
    return event;
}

TInputEvent ClickOn(QWidget& window)
{
    TInputEvent event;
    event.Kind = TInputEvent::ButtonPress;
    event.Window = window.windowHandle();
    return event;
}

} // namespace

// Work that lets the events run holds the input for the windows that were up
// when it began; a window that came up since (its question) takes its input,
// a progress window only its cancel keys and clicks; work the user goes on
// beside holds nothing.
TEST(InputTurn, WorkOnTheStackHoldsTheInputOfTheWindowsUpBeforeIt)
{
    TInputTurn::Install();
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_FALSE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));

    {
        const TLoopGuard beside(QStringLiteral("Compare"), {}, TLoopGuard::EndOnClose, TLoopGuard::LetsInputThrough);
        EXPECT_FALSE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
        EXPECT_FALSE(TInputTurn::MustWait(ClickOn(main)));
    }

    std::optional<TLoopGuard> work(std::in_place, QStringLiteral("Replace All"));
    EXPECT_TRUE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
    EXPECT_TRUE(TInputTurn::MustWait(ClickOn(main)));
    {
        // A drag inside the work goes on, and the work still holds the rest.
        const TLoopGuard drag(QStringLiteral("Drag"), {}, TLoopGuard::EndOnClose, TLoopGuard::LetsInputThrough);
        EXPECT_TRUE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
    }

    QDialog question(&main);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    EXPECT_FALSE(TInputTurn::MustWait(KeyFor(question, Qt::Key_Y)));
    question.hide();

    TCancelDlg progress(&main);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    EXPECT_TRUE(TInputTurn::MustWait(KeyFor(progress, Qt::Key_Escape))) << "nothing waiting goes to it";
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        EXPECT_TRUE(TInputTurn::WorksOwn(KeyFor(progress, key))) << key;
    EXPECT_TRUE(TInputTurn::WorksOwn(ClickOn(progress)));
    EXPECT_FALSE(TInputTurn::WorksOwn(KeyFor(progress, Qt::Key_X)));
    EXPECT_FALSE(TInputTurn::WorksOwn(KeyFor(progress, Qt::Key_Return, Qt::ControlModifier)));
    EXPECT_FALSE(TInputTurn::WorksOwn(KeyFor(main, Qt::Key_Escape)));

    // A window that was up when the work began and shows again since is the
    // work's.
    QDialog again(&main);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.hide();
    std::optional<TLoopGuard> inner(std::in_place, QStringLiteral("Change of the text"));
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_FALSE(TInputTurn::MustWait(KeyFor(again, Qt::Key_A)));
    EXPECT_TRUE(TInputTurn::MustWait(KeyFor(question, Qt::Key_A))) << "shown before the innermost work";

    inner.reset();
    work.reset();
    EXPECT_FALSE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
}

// A press on a control that cancels the work (the status bar's Cancel of a
// comparison) is the work's own while the work holds the input, as a
// progress window's clicks are: it goes at once. Elsewhere in the window,
// on the control hidden, disabled or no longer marked, or with no work
// held, it is not.
TEST(InputTurn, APressOnTheWorksCancelIsTheWorksOwn)
{
    TInputTurn::Install();
    QWidget main;
    main.resize(300, 200);
    QPushButton cancel(QStringLiteral("Cancel"), &main);
    cancel.setGeometry(200, 150, 80, 30);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TInputTurn::SetCancelsWork(&cancel, true);
    const auto press = [&](QPointF at, TInputEvent::TKind kind = TInputEvent::ButtonPress) {
        TInputEvent event = ClickOn(main);
        event.Kind = kind;
        event.Position = at;
        return event;
    };
    const QPointF onIt(240, 165);
    EXPECT_FALSE(TInputTurn::WorksOwn(press(onIt))) << "no work is held";
    const TLoopGuard work(QStringLiteral("Compare"));
    EXPECT_TRUE(TInputTurn::WorksOwn(press(onIt)));
    EXPECT_FALSE(TInputTurn::WorksOwn(press({20, 20})));
    EXPECT_FALSE(TInputTurn::WorksOwn(ClickOn(main))) << "no position";
    EXPECT_FALSE(TInputTurn::WorksOwn(press(onIt, TInputEvent::KeyPress)));
    cancel.setEnabled(false);
    EXPECT_FALSE(TInputTurn::WorksOwn(press(onIt)));
    cancel.setEnabled(true);
    cancel.hide();
    EXPECT_FALSE(TInputTurn::WorksOwn(press(onIt)));
    cancel.show();
    TInputTurn::SetCancelsWork(&cancel, false);
    EXPECT_FALSE(TInputTurn::WorksOwn(press(onIt)));
}

// What the mouse does on a window behind a dialog never waits: the toolkit
// drops it, and held for the work it would stand in front of the answer the
// work waits for. Behind a progress window it waits for the work, to run
// once the window has gone; keys keep their rule.
TEST(InputTurn, TheMouseBehindADialogNeverWaits)
{
    TInputTurn::Install();
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TInputEvent wheel = ClickOn(main);
    wheel.Kind = TInputEvent::Wheel;
    TInputEvent release = ClickOn(main);
    release.Kind = TInputEvent::ButtonRelease;
    const TLoopGuard work(QStringLiteral("Replace All"));
    EXPECT_TRUE(TInputTurn::MustWait(ClickOn(main)));

    QMessageBox box(QMessageBox::Information, QStringLiteral("Replace Message!"), QStringLiteral("Finished"),
                    QMessageBox::Ok, &main);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(TInputTurn::BlockedByADialog(main.windowHandle()));
    EXPECT_FALSE(TInputTurn::BlockedByADialog(box.windowHandle()));
    for (const TInputEvent& mouse : {ClickOn(main), release, wheel})
        EXPECT_FALSE(TInputTurn::MustWait(mouse)) << mouse.Kind;
    EXPECT_TRUE(TInputTurn::MustWait(KeyFor(main, Qt::Key_Escape))) << "keys keep their rule";
    {
        // Whoever else holds the input.
        const int all = TInputTurn::AddHolder([](const TInputEvent&) { return true; });
        EXPECT_FALSE(TInputTurn::MustWait(ClickOn(main)));
        TInputTurn::RemoveHolder(all);
    }
    box.hide();
    EXPECT_FALSE(TInputTurn::BlockedByADialog(main.windowHandle()));
    EXPECT_TRUE(TInputTurn::MustWait(ClickOn(main)));

    TCancelDlg progress(&main);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    EXPECT_FALSE(TInputTurn::BlockedByADialog(main.windowHandle()));
    EXPECT_TRUE(TInputTurn::MustWait(ClickOn(main)));
    EXPECT_TRUE(TInputTurn::MustWait(wheel));
    progress.hide();
}

// What a holder says holds the input; a played key is told apart from the
// user's.
TEST(InputTurn, AHolderHoldsTheInputItNames)
{
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const int id = TInputTurn::AddHolder([](const TInputEvent& event) { return !event.Played; });
    TInputEvent played = KeyFor(main, Qt::Key_A);
    played.Played = true;
    EXPECT_TRUE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
    EXPECT_FALSE(TInputTurn::MustWait(played));
    TInputTurn::RemoveHolder(id);
    EXPECT_FALSE(TInputTurn::MustWait(KeyFor(main, Qt::Key_A)));
}

// A letter that a message box takes for one of its buttons, and an
// Alt+letter on a dialog's button, click the button only after a short show
// of its being pressed: the input waits until the button has clicked.
TEST(InputTurn, InputWaitsWhileAButtonClicksItself)
{
    TInputTurn::Install();
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt+letter on a dialog's button" : "a message box's letter");
        QWidget main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Replace?"),
                        QMessageBox::Yes | QMessageBox::No, &main);
        QDialog dialog(&main);
        QPushButton yes(QStringLiteral("&Yes"), &dialog);
        QWidget& asked = alt ? static_cast<QWidget&>(dialog) : box;
        int clicks = 0;
        QObject::connect(alt ? &yes : box.button(QMessageBox::Yes), &QAbstractButton::clicked, [&] { ++clicks; });
        asked.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&asked));
        asked.activateWindow();
        EXPECT_FALSE(TInputTurn::ClickOnItsWay());
        QTest::keyClick(asked.windowHandle(), Qt::Key_Y, alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(TInputTurn::ClickOnItsWay());
        EXPECT_TRUE(TInputTurn::MustWait(KeyFor(asked, Qt::Key_E)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 2000));
        EXPECT_FALSE(TInputTurn::ClickOnItsWay());
        EXPECT_FALSE(TInputTurn::MustWait(KeyFor(main, Qt::Key_E)));
    }
}
