// Bracket matching: the scans over a snapshot, the match request with its
// marks in both editor kinds, the watch that gives up, and a request that a
// newer one takes over.

#include "EditorTestSupport.h"

#include "core/settings/SharedUnitsBuild.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TPlusSnapshot SnapshotOf(const QString& text, TPlusLineBreak lineBreak)
{
    TPlusDocument document;
    document.SetText(text);
    document.SetLineBreak(lineBreak);
    return document.Snapshot();
}

std::unique_ptr<TBrnCustomMemo> NewEditor(int kind)
{
    if (kind == mkAnsi)
        return std::make_unique<TBrnMemoAnsi>();
    return std::make_unique<TBrnMemo>();
}

// A scan that runs until it is asked to stop, and says whether it was.
struct TEndlessScan {
    std::shared_ptr<std::atomic<bool>> SawStop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> Running = std::make_shared<std::atomic<bool>>(false);

    std::function<void(TMatchBracketThread&)> operator()() const
    {
        return [sawStop = SawStop, running = Running](TMatchBracketThread& match) {
            running->store(true);
            while (!match.StopRequested())
                std::this_thread::sleep_for(1ms);
            sawStop->store(true);
            match.Found = true; // whatever it claims, a stopped search marks nothing
        };
    }
};

// A clock that stands still at a settable distance from its start.
struct TFakeClock {
    std::shared_ptr<std::atomic<qint64>> Millis = std::make_shared<std::atomic<qint64>>(0);
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

    TBracketMatchSetup::TClock operator()() const
    {
        return [millis = Millis, start = Start] { return start + std::chrono::milliseconds(millis->load()); };
    }
};

} // namespace

class BracketTest : public EditorTest
{
protected:
    BracketTest() { prefs.MatchBrackets = true; }
};

TEST_F(BracketTest, ScansCountPositionsInTheTextWithItsLineBreaks)
{
    const struct {
        QString Text;
        TPlusLineBreak Break;
        qsizetype From; // 1-based position of the bracket the scan starts at
        bool Forward;
        qsizetype To; // 0: not found
    } rows[] = {
        {QStringLiteral("((a) b)"), pbCRLF, 1, true, 7},
        {QStringLiteral("((a) b)"), pbCRLF, 7, false, 1},
        {QStringLiteral("(a\nb)"), pbCRLF, 1, true, 6}, // CR LF counts two
        {QStringLiteral("(a\nb)"), pbLF, 1, true, 5},
        {QStringLiteral("(a\nb)"), pbCRLF, 6, false, 1},
        {QStringLiteral("x\n\n(\n)"), pbCRLF, 9, false, 6}, // back over an empty paragraph
        {QStringLiteral("([)]"), pbLF, 1, true, 3}, // other kinds are not looked at
        {QStringLiteral("(()"), pbLF, 1, true, 0},
        {QStringLiteral("())"), pbLF, 3, false, 0},
    };
    const std::atomic<bool> stop{false};
    for (const auto& row : rows) {
        const TPlusSnapshot text = SnapshotOf(row.Text, row.Break);
        const TBracketPair pair = *BracketPairOf(text.Text()[row.From - 1]);
        qsizetype position = row.From;
        const bool found = row.Forward
                               ? FindClosingBracket(text, text.TextLength(), pair.OpenChar, pair.CloseChar, position, stop)
                               : FindOpeningBracket(text, pair.OpenChar, pair.CloseChar, position, stop);
        EXPECT_EQ(found, row.To != 0) << row.Text.toStdString() << " from " << row.From;
        if (found) {
            EXPECT_EQ(position, row.To) << row.Text.toStdString() << " from " << row.From;
        }
    }

    // The limit ends a forward scan, and a stop request ends either.
    const TPlusSnapshot text = SnapshotOf(QStringLiteral("(abc)"), pbLF);
    qsizetype position = 1;
    EXPECT_FALSE(FindClosingBracket(text, 4, u'(', u')', position, stop));
    const std::atomic<bool> stopped{true};
    position = 1;
    EXPECT_FALSE(FindClosingBracket(text, text.TextLength(), u'(', u')', position, stopped));
    position = 5;
    EXPECT_FALSE(FindOpeningBracket(text, u'(', u')', position, stopped));
}

TEST_F(BracketTest, MatchMarksThePairInBothKinds)
{
    const struct {
        QString Text;
        qsizetype Caret;
        int Open; // 1-based, as the Unicode editor keeps them; 0: no pair
        int Close;
    } rows[] = {
        {QStringLiteral("((a) b)"), 0, 1, 7},
        {QStringLiteral("x(y(z))"), 6, 2, 7},
        {QStringLiteral("(((a)))"), 0, 1, 7},
        {QStringLiteral("(a"), 0, 0, 0},
        {QString::fromUtf8("(\xF0\x9F\x98\x80)"), 0, 1, 4}, // a surrogate pair counts two
        {QStringLiteral("a{\nb}"), 1, 2, 6},
    };
    for (int kind : {mkUnicode, mkAnsi}) {
        for (const auto& row : rows) {
            if (kind == mkAnsi && row.Text.size() > 1 && row.Text[1].isHighSurrogate())
                continue; // the ANSI editor holds no such character
            const std::unique_ptr<TBrnCustomMemo> editor = NewEditor(kind);
            TCustomPlusMemo& memo = editor->Memo();
            memo.SetLineBreak(pbCRLF);
            memo.SetText(row.Text);
            memo.SetSelStart(row.Caret);
            const std::string what = row.Text.toStdString() + (kind == mkAnsi ? " (ANSI)" : "");
            ASSERT_TRUE(editor->TryMatchBracket()) << what;
            EXPECT_EQ(editor->BracketTimer, nullptr);
            EXPECT_EQ(editor->BracketFound, row.Open != 0) << what;
            // The ANSI editor keeps 0-based offsets of the same characters.
            const int base = kind == mkAnsi && row.Open != 0 ? 1 : 0;
            EXPECT_EQ(editor->BracketOpen, row.Open - base) << what;
            EXPECT_EQ(editor->BracketClose, row.Close - base) << what;
            std::vector<TPlusCharMark> marks;
            if (row.Open != 0)
                marks = {{memo.Document().PositionOf(row.Open - 1), BracketMarkColor},
                         {memo.Document().PositionOf(row.Close - 1), BracketMarkColor}};
            EXPECT_EQ(memo.CharMarks(), marks) << what;
        }
    }
}

TEST_F(BracketTest, NothingIsSearchedWhereNoMatchIsWanted)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"(a)");
    const struct {
        const char* What;
        std::function<void()> Arrange;
    } rows[] = {
        {"caret at the end", [&] { memo.SetSelStart(3); }},
        {"caret before a letter", [&] { memo.SetSelStart(1); }},
        {"a selection", [&] { memo.SetSelStart(0), memo.SetSelLength(1); }},
        {"preference off", [&] { prefs.MatchBrackets = false; }},
        {"compare mode", [&] { editor.CompareMode = true; }},
    };
    for (const auto& row : rows) {
        memo.SetSelStart(0);
        prefs.MatchBrackets = true;
        editor.CompareMode = false;
        row.Arrange();
        EXPECT_FALSE(editor.TryMatchBracket()) << row.What;
        EXPECT_TRUE(memo.CharMarks().empty()) << row.What;
    }
}

TEST_F(BracketTest, WatchGivesUpFromTwentyOneWholeSecondsOn)
{
    for (const auto& [millis, timesOut] : {std::pair{20999, false}, std::pair{21000, true}}) {
        TEndlessScan scan;
        TFakeClock clock;
        TMatchBracketThread match(SnapshotOf(QStringLiteral("(a)"), pbLF), 1, *BracketPairOf(u'('), scan());
        TTimeOutThread watch(match, 2000, clock());
        std::atomic<bool> ended{false};
        watch.Start([&] { ended = true; });
        while (!scan.Running->load())
            std::this_thread::sleep_for(1ms);
        clock.Millis->store(millis);
        if (timesOut) {
            // The watch looks at the clock every few hundredths of a second.
            for (int i = 0; i < 500 && !watch.WatchEnded(); ++i)
                std::this_thread::sleep_for(10ms);
        } else {
            std::this_thread::sleep_for(200ms); // several looks at the clock
        }
        EXPECT_EQ(watch.TimedOut(), timesOut) << millis;
        if (!timesOut) {
            EXPECT_FALSE(scan.SawStop->load()) << "still searching";
            match.Terminate(); // the search ends by itself; the watch sees it
        }
        watch.WaitFor();
        match.WaitFor();
        EXPECT_TRUE(scan.SawStop->load()) << millis << ": asked to stop by the watch, or by the test";
        EXPECT_TRUE(ended);
        EXPECT_TRUE(watch.WatchEnded());
        EXPECT_EQ(watch.TimedOut(), timesOut) << millis;
    }
}

// The syntax editor library's watch waits its limit in milliseconds and only
// notes that it ran out; the search is stopped when the watch goes.
TEST_F(BracketTest, TheSyntaxEditorLibrarysWatchWaitsTwoSecondsAndOnlyNotesIt)
{
    SetSyntaxEditorLibraryBuild(true);
    for (const auto& [millis, timesOut] : {std::pair{1999, false}, std::pair{2000, true}}) {
        TEndlessScan scan;
        TFakeClock clock;
        TMatchBracketThread match(SnapshotOf(QStringLiteral("(a)"), pbLF), 1, *BracketPairOf(u'('), scan());
        TTimeOutThread watch(match, 2000, clock());
        watch.Start({});
        while (!scan.Running->load())
            std::this_thread::sleep_for(1ms);
        clock.Millis->store(millis);
        for (int i = 0; i < (timesOut ? 500 : 10) && !watch.WatchEnded(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(watch.TimedOut(), timesOut) << millis;
        EXPECT_EQ(watch.WatchEnded(), timesOut) << millis;
        EXPECT_FALSE(scan.SawStop->load()) << millis << ": the watch never asks the search to stop";
        match.Terminate();
        watch.WaitFor();
        match.WaitFor();
    }
    SetSyntaxEditorLibraryBuild(false);
}

TEST_F(BracketTest, TimedOutMatchLeavesNoMarksAndIsStoppedBeforeItGoes)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"(a)");
    TEndlessScan scan;
    TFakeClock clock;
    editor.BracketMatching.Scan = scan();
    editor.BracketMatching.Clock = clock();
    // The clock jumps once the search runs, from inside the wait.
    QTimer jump;
    QObject::connect(&jump, &QTimer::timeout, [&] {
        if (scan.Running->load())
            clock.Millis->store(25000);
    });
    jump.start(5);
    int painted = 0;
    QTimer meanwhile;
    QObject::connect(&meanwhile, &QTimer::timeout, [&] { ++painted; });
    meanwhile.start(1);

    EXPECT_TRUE(editor.TryMatchBracket());
    EXPECT_TRUE(scan.SawStop->load());
    EXPECT_FALSE(editor.BracketFound);
    EXPECT_EQ(editor.BracketOpen, 0);
    EXPECT_EQ(editor.BracketClose, 0);
    EXPECT_TRUE(memo.CharMarks().empty());
    EXPECT_EQ(editor.BracketTimer, nullptr);
    EXPECT_GT(painted, 0) << "the user-interface thread went on while it waited";
}

TEST_F(BracketTest, NewerRequestStopsTheRunningOneAndKeepsItsOwnMarks)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"(a) [b]");
    TEndlessScan scan;
    editor.BracketMatching.Scan = scan();
    bool secondRan = false;
    QTimer newer;
    QObject::connect(&newer, &QTimer::timeout, [&] {
        if (!scan.Running->load() || secondRan)
            return;
        secondRan = true;
        editor.BracketMatching.Scan = {};
        memo.SetSelStart(4);
        EXPECT_TRUE(editor.TryMatchBracket());
    });
    newer.start(1);

    EXPECT_FALSE(editor.TryMatchBracket()) << "the first request ends without result";
    ASSERT_TRUE(secondRan);
    EXPECT_TRUE(scan.SawStop->load());
    EXPECT_TRUE(editor.BracketFound);
    EXPECT_EQ(editor.BracketOpen, 5);
    EXPECT_EQ(editor.BracketClose, 7);
    EXPECT_EQ(memo.CharMarks().size(), 2u);
    EXPECT_EQ(editor.BracketTimer, nullptr);
}

TEST_F(BracketTest, TheApplicationQuittingDuringTheWaitStopsTheSearch)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"(a)");
    TEndlessScan scan;
    // The watch would give up only once the limit passes, a while after the
    // quit; what stops the search must be the quit itself.
    auto quitAt = std::make_shared<std::atomic<qint64>>(-1);
    const auto start = std::chrono::steady_clock::now();
    editor.BracketMatching.Scan = scan();
    editor.BracketMatching.Clock = [quitAt, start] {
        const auto now = std::chrono::steady_clock::now();
        const qint64 since = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        const qint64 quit = quitAt->load();
        return quit >= 0 && since - quit > 2000 ? start + 60s : start;
    };
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (!scan.Running->load() || quitAt->load() >= 0)
            return;
        quitAt->store(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count());
        QCoreApplication::exit(0);
    });
    quit.start(1);

    EXPECT_FALSE(editor.TryMatchBracket()) << "nothing is marked for an application on its way out";
    quit.stop();
    // The application goes on for the tests that follow: a run of its own
    // loop clears the quit.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(scan.SawStop->load());
    EXPECT_TRUE(memo.CharMarks().empty());
    EXPECT_EQ(editor.BracketTimer, nullptr);
}

TEST_F(BracketTest, ArrowKeyMatchesAndTheNextKeyTakesTheMarksAway)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(300, 100);
    memo.show();
    // Painted only once the window is on screen: the match below may end
    // before its wait lets a single event through.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.SetText(u"x(y)\nz");
    memo.SetSelStart(0);
    QTest::keyClick(&memo, Qt::Key_Right);
    EXPECT_EQ(editor.BracketOpen, 2);
    EXPECT_EQ(editor.BracketClose, 4);
    ASSERT_EQ(memo.CharMarks().size(), 2u);
    // Drawn on their background: a corner of each bracket's cell is aqua, the
    // letter between them is not.
    const QImage shown = memo.viewport()->grab().toImage();
    auto cornerOf = [&](qsizetype col) {
        return shown.pixelColor(memo.PointOfPos({0, col + 1}) + QPoint(-1, 1)); // the top right
    };
    EXPECT_EQ(cornerOf(1), QColor(Qt::cyan));
    EXPECT_EQ(cornerOf(3), QColor(Qt::cyan));
    EXPECT_NE(cornerOf(2), QColor(Qt::cyan));

    QTest::keyPress(&memo, Qt::Key_End);
    memo.viewport()->repaint();
    EXPECT_EQ(editor.BracketOpen, 0);
    EXPECT_TRUE(memo.CharMarks().empty()) << "gone with the next paint";
    EXPECT_EQ(editor.BracketMarkA, 0);
    QTest::keyRelease(&memo, Qt::Key_End);

    // A click before a bracket matches too.
    memo.SetSelStart(3);
    const QPoint at = memo.PointOfPos({0, 3}) + QPoint(1, memo.LineHeight() / 2);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(editor.BracketOpen, 2);
    EXPECT_EQ(editor.BracketClose, 4);
}

TEST_F(BracketTest, WaitKeepsTheEditorAliveAndLetsASaveRun)
{
    auto* editor = new TBrnMemo;
    QPointer<TCustomPlusMemo> memo = &editor->Memo();
    memo->SetText(u"(a)");
    TEndlessScan scan;
    editor->BracketMatching.Scan = scan();
    const QString fileName = Path(QStringLiteral("during.txt"));
    bool saved = false;
    bool done = false;
    QTimer meanwhile;
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (!scan.Running->load() || done)
            return;
        done = true;
        saved = editor->SaveToFile(fileName);
        memo->deleteLater(); // the page closes
        editor->BracketTimer->MatchThread.Terminate();
    });
    meanwhile.start(1);

    EXPECT_TRUE(editor->TryMatchBracket());
    EXPECT_TRUE(saved) << "a save is not refused for a bracket match";
    EXPECT_EQ(ReadBytes(fileName).right(3), QByteArray("(a)"));
    EXPECT_FALSE(editor->BracketFound);
    ASSERT_TRUE(memo) << "not deleted while it waited";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(memo) << "deleted afterwards";
}
