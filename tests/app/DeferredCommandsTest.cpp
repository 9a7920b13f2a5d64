/*
 * Drives commands that the dispatcher runs later from timers instead of at once. Each test sends
 * requests to the dispatcher, moves the fake clock in Fakes.Timers, and then reads what fired, so
 * nothing waits in real time. Spies record the target commands in Calls and CalledIds, while the
 * tab popup and the page timer show up as counters in the fakes. The dispatcher, clock and records
 * are shared by all steps of a test, so a test clears the records before it starts a new round.
 */
#include "DispatcherFixture.h"

#include "core/log/BrnLoggerU.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <stdexcept>

using DeferredTest = DispatcherTest;
using enum TEventId;

namespace {

// Packs a request as the dispatcher expects it: J1 is the delay, J2 the kind whose low byte picks
// the entry point, J3 the id to fire. The result is the answer to the request, not that of the
// command that fires later.
int Defer(TOvEventHandler& d, int milliseconds, int kind, TEventId id)
{
    return d.HandleEvent(nullptr, evDeferEvent, {.J1 = milliseconds, .J2 = kind, .J3 = ToInt(id)});
}

} // namespace

TEST_F(DeferredTest, ANewerDeferredEventReplacesOneThatHasNotFired)
{
    Spy(evReapplyHighlighting);
    Spy(evSetHighlightLevel);

    EXPECT_EQ(Defer(*D, 30, 0, evReapplyHighlighting), 0);
    Fakes.Timers.Advance(20);
    Defer(*D, 30, 0, evSetHighlightLevel);
    // The first request was due at 30 ms. The second came at 20, which moves the due time to 50,
    // and the clock now stands at 49.
    Fakes.Timers.Advance(29);
    EXPECT_TRUE(Calls().empty()) << "the delay counts from the newer request";
    Fakes.Timers.Advance(1);
    ASSERT_EQ(CalledIds(), std::vector<TEventId>{evSetHighlightLevel});
    EXPECT_EQ(Calls()[0].Sender, nullptr);
    // The request's own arguments do not reach the command: J1 was the delay of 30 there, but the
    // command gets -1.
    EXPECT_EQ(Calls()[0].J1, -1);

    // It fired once; nothing is left waiting.
    EXPECT_EQ(Fakes.Timers.RunAll(), 0);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(DeferredTest, TheKindChoosesTheEntryPoint)
{
    Spy(evReapplyHighlighting);
    Spy(evToggleSeparatorPanel);
    Spy(evLoadExtensions);

    const struct
    {
        int Kind;
        TEventId Id;
        std::vector<TEventId> Fired;
    } rows[] = {
        {0, evReapplyHighlighting, {evReapplyHighlighting}},
        {1, evToggleSeparatorPanel, {evToggleSeparatorPanel}},
        {2, evLoadExtensions, {evLoadExtensions}},
        // An id of another entry point fires into the wrong one and does nothing.
        {1, evReapplyHighlighting, {}},
        {3, evReapplyHighlighting, {}},
        {-1, evReapplyHighlighting, {}}, // the usual J2: low byte 255
        {256, evReapplyHighlighting, {evReapplyHighlighting}}, // low byte 0
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "kind " << row.Kind << " id " << ToInt(row.Id));
        ClearCalls();
        Defer(*D, 100, row.Kind, row.Id);
        Fakes.Timers.Advance(100);
        EXPECT_EQ(CalledIds(), row.Fired);
        // The nesting count must return to 0 even for the rows where the id reaches no command.
        EXPECT_EQ(D->NestingCount(), 0);
    }
}

TEST_F(DeferredTest, EachTimerRunsItsCommandOnceAfterItsIntervalFromTheLastRequest)
{
    for (TEventId id : {evFocusEditor, evCheckFileChanged, evParseProcedures, evGotoLine, evSetStatusText,
                        evLoadExtensions})
        Spy(id);

    // A real sender for the focus request, so that the null sender seen when it fires proves that
    // the timer does not pass it on.
    QObject sender;
    const struct
    {
        const char* Name;
        std::function<void()> Request;
        int Interval;
        // Reads the records at the moment it is called, so the same check serves twice: once when
        // the command is due and again after all timers have run.
        std::function<bool()> Fired;
    } rows[] = {
        {"focus", [&] { D->HandleEvent(&sender, evFocusEditorDeferred); }, 10,
         [&] { return CalledIds() == std::vector<TEventId>{evFocusEditor} && Calls()[0].Sender == nullptr; }},
        {"file check", [&] { D->HandleEvent(nullptr, evCheckFileChangedDeferred); }, 300,
         [&] { return CalledIds() == std::vector<TEventId>{evCheckFileChanged}; }},
        {"tab popup", [&] { D->HandleEvent(nullptr, evTabPopupDeferred); }, 100,
         [&] { return Fakes.MainWindow.TabMenuPopups == 1; }},
        {"procedure parse", [&] { D->HandleEvent(nullptr, evParseProceduresDeferred); }, 200,
         [&] { return CalledIds() == std::vector<TEventId>{evParseProcedures}; }},
        {"page", [&] { D->HandleEvent(nullptr, evPageTimerDeferred); }, 100,
         [&] { return Fakes.Pages.PageTimerStarts == 1; }},
        {"go to line", [&] { D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 0xB1AFFE}); }, 100,
         [&] { return CalledIds() == std::vector<TEventId>{evGotoLine} && Calls()[0].J1 == 0xB1AFFE; }},
        {"status", [&] { D->HandleViewEvent(nullptr, evSetStatusTextDeferred, {.J1 = 2000}); }, 2000,
         [&] { return CalledIds() == std::vector<TEventId>{evSetStatusText} && Calls()[0].S.isEmpty() && Calls()[0].J1 == -1; }},
        {"extensions", [&] { D->HandleExtensionEvent(nullptr, evLoadExtensionsDeferred); }, 800,
         [&] { return CalledIds() == std::vector<TEventId>{evLoadExtensions}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ClearCalls();
        // The check that nothing has fired yet reads both counters in each row, so a 1 left by the
        // tab popup row would fail the rows after it.
        Fakes.MainWindow.TabMenuPopups = 0;
        Fakes.Pages.PageTimerStarts = 0;

        row.Request();
        // With an interval of 300 the requests come at 0 and 150, and the next step ends at 449. A
        // timer that kept its first start would have fired at 300; one that restarts fires at 450.
        Fakes.Timers.Advance(row.Interval / 2);
        row.Request();
        Fakes.Timers.Advance(row.Interval - 1);
        EXPECT_TRUE(Calls().empty() && Fakes.MainWindow.TabMenuPopups == 0 && Fakes.Pages.PageTimerStarts == 0)
            << "fired before its interval after the last request";
        Fakes.Timers.Advance(1);
        EXPECT_TRUE(row.Fired());
        Fakes.Timers.RunAll();
        EXPECT_TRUE(row.Fired()) << "fired more than once";
    }
}

TEST_F(DeferredTest, WhileTheProgressShowsTheDelayedCommandsAreDroppedButFocusAndDeferralStillRun)
{
    Spy(evGotoLine);
    Spy(evParseProcedures);
    Spy(evFocusEditor);
    Spy(evReapplyHighlighting);
    // Stores a known 111 while requests are still accepted, so that the check below can tell a
    // dropped 222 from a value that was never set.
    D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 111});
    Fakes.Timers.RunAll();
    ClearCalls();

    D->State().StatusLock = true;
    D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 222});
    D->HandleEvent(nullptr, evParseProceduresDeferred);
    D->HandleEvent(nullptr, evTabPopupDeferred);
    D->HandleEvent(nullptr, evPageTimerDeferred);
    D->HandleEvent(nullptr, evCheckFileChangedDeferred);
    D->HandleEvent(nullptr, evFocusEditorDeferred);
    Defer(*D, 30, 0, evReapplyHighlighting);
    Fakes.Timers.RunAll();

    // Both commands pass the lock, and the focus is due first, after 10 ms against 30.
    EXPECT_EQ(CalledIds(), (std::vector<TEventId>{evFocusEditor, evReapplyHighlighting}));
    EXPECT_EQ(D->StoredLineColor(), 111) << "a dropped request stores nothing";
    EXPECT_EQ(Fakes.MainWindow.TabMenuPopups, 0);
    EXPECT_EQ(Fakes.Pages.PageTimerStarts, 0);
}

TEST_F(DeferredTest, ARunningFileCheckLetsTheNextRequestStartANewOne)
{
    Spy(evCheckFileChanged);
    // With the flag set, the timer runs no check but clears the flag. The request after that finds
    // it cleared and runs the command as usual.
    D->State().FileCheckRunning = true;
    D->HandleEvent(nullptr, evCheckFileChangedDeferred);
    Fakes.Timers.RunAll();
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(D->State().FileCheckRunning);

    D->HandleEvent(nullptr, evCheckFileChangedDeferred);
    Fakes.Timers.RunAll();
    EXPECT_EQ(CalledIds(), std::vector<TEventId>{evCheckFileChanged});
}

TEST_F(DeferredTest, OnceTheProgramShutsDownNoTimerStartsOrFires)
{
    Spy(evFocusEditor);
    Spy(evReapplyHighlighting);
    D->HandleEvent(nullptr, evFocusEditorDeferred);
    // Set between the requests to cover both sides: the focus timer already exists and must fire
    // without effect, while the two later requests must not make a timer at all.
    D->State().ShuttingDown = true;
    Defer(*D, 30, 0, evReapplyHighlighting);
    D->HandleViewEvent(nullptr, evSetStatusTextDeferred, {.J1 = 10});

    EXPECT_EQ(Fakes.Timers.TimerCount(), 1) << "only the timer made before shutdown";
    Fakes.Timers.RunAll();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DeferredTest, TheStoredControlGetsTheFocusOnlyWhenItCanTakeIt)
{
    QWidget window;
    auto* shown = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    window.show();
    // Qt gives the keyboard focus only to a widget in the active window, so without this the last
    // check could not succeed.
    QApplication::setActiveWindow(&window);
    auto* gone = new QLineEdit(&window);

    D->HandleEvent(disabled, evFocusControlDeferred);
    Fakes.Timers.RunAll();
    EXPECT_FALSE(disabled->hasFocus());
    // The stored control is cleared even though it could not take the focus, so it is not tried
    // again later.
    EXPECT_EQ(D->ControlToFocus(), nullptr);

    // A control that went meanwhile is simply forgotten.
    D->HandleEvent(gone, evFocusControlDeferred);
    // Deleted between the request and the timer. The dispatcher must notice this, as the timer
    // would otherwise use a dangling pointer. The window drops a deleted child from its list, so
    // it is not deleted twice.
    delete gone;
    Fakes.Timers.RunAll();
    EXPECT_EQ(D->ControlToFocus(), nullptr);

    D->HandleEvent(disabled, evFocusControlDeferred);
    // Replaces the disabled control before the timer fires; only the last one stored counts.
    D->HandleEvent(shown, evFocusControlDeferred);
    Fakes.Timers.RunAll();
    EXPECT_EQ(QApplication::focusWidget(), shown);
}

TEST_F(DeferredTest, AnErrorInADeferredCommandIsLoggedAndShownAndTheLoopGoesOn)
{
    TBrnLogger logger;
    logger.SetupLogFiles();
    D->InstallLogHook(&logger);
    D->Commands().ReplaceMain(evReapplyHighlighting, [](TOvEventHandler&, QObject*, TEventId, TMainArgs&) -> int {
        throw std::runtime_error("no such class");
    });

    Defer(*D, 30, 0, evReapplyHighlighting);
    // The error must be caught inside the timer's call, because Qt does not support exceptions
    // that pass through its event loop.
    EXPECT_NO_THROW(Fakes.Timers.RunAll());

    // The count has to be taken back on the way out of a throwing command too, or the dispatcher
    // would look busy from then on.
    EXPECT_EQ(D->NestingCount(), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, u"no such class");
    QFile log(logger.ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("no such class"));
    EXPECT_TRUE(text.contains("FireDeferredEvent"));
}
