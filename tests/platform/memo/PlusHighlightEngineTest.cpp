/*
 * Drives a highlighter through an engine and its memo, then compares the runs with strings that
 * Spans writes as "start-end:kind", leaving out kind 0, so an empty string means plain text.
 * StateScans counts scans for the stack of open blocks that one paragraph hands to the next,
 * RunScans those for the runs of painted paragraphs. Spans stands for a paint, which may be
 * provisional, ContextAt for an exact query, and IdleWork for spare time. Expected strings and
 * counts rest on exact columns and on the order of edits, so a changed text means working them out
 * again.
 */
#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"

#include "platform/memo/PlusNavigator.h"
#include "platform/memo/PlusScanContext.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

// Records each reported paragraph range in order, so a test can check both how often the engine
// reports and what it covers. A last paragraph of -1 stands for everything from first to the end
// of the text.
struct TSinkLog : IPlusStyleSink {
    std::vector<std::pair<qsizetype, qsizetype>> Calls;
    void StylesChanged(qsizetype first, qsizetype last) override { Calls.emplace_back(first, last); }
};

// The C definition with an engine that reports to a sink.
struct TSinkFixture : THighlightFixture {
    // The engine belongs to the base, and members are constructed before this body runs, so Sink
    // and Hilit can be used here although they are declared below.
    TSinkFixture()
    {
        Engine.SetStyleSink(&Sink);
        DefineC(Hilit);
        Use(Hilit);
    }
    TSinkLog Sink; // outlives the highlighter, whose end the engine reports
    TCustomExtHighlighterU Hilit;
};

// The runs of a one-paragraph text under a highlighter that define fills.
template <class Define>
std::string SpansOf(const char16_t* text, Define&& define)
{
    THighlightFixture f;
    // Declared after the fixture, so it is destroyed first, while the engine it is attached to
    // still exists.
    TCustomExtHighlighterU h;
    define(h);
    f.Use(h);
    f.Memo.SetText(text);
    // Only paragraph 0 is read, so a text with a line break would be checked in part.
    return Spans(f.Engine, 0);
}

QString Lines(int count, const QString& line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(line);
    // Joining puts no break after the last line, so the text has exactly count paragraphs; a
    // trailing break would add an empty one and upset the scan counts.
    return lines.join(u'\n');
}

} // namespace

TEST(PlusHighlightEngine, KeywordsBlocksAndScopesGiveTheirKinds)
{
    struct TCase {
        const char16_t* Text;
        const char* Spans;
    } cases[] = {
        {u"int x;", "0-3:1"},
        {u"print x; int", "9-12:1"}, // whole words only
        {u"x = \"int\" // int", "4-9:2 10-16:4"}, // keywords only in plain text
        {u"a /* TODO int */ b", "2-5:3 5-9:7 9-16:3"}, // TODO only inside comments
        {u"TODO", ""},
        {u"s = \"a /* b\" c", "4-12:2"}, // a comment key inside a string is text
        {u"\"open", "0-5:2"}, // ended by its paragraph
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SpansOf(c.Text, DefineC), c.Spans) << QString::fromUtf16(c.Text).toStdString();
}

TEST(PlusHighlightEngine, NestedBlocksCarryAcrossParagraphs)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    f.Use(h);
    // At the start of paragraph 2 two blocks are open, the brace from paragraph 0 and the comment
    // from paragraph 1. Paragraph 2 closes both, the comment first, so paragraph 3 is plain. The
    // trailing break gives an empty paragraph 5 that shows what the open string leaves behind.
    f.Memo.SetText(u"int f() {\n  return 1; /* x\n  y */ }\nx\n\"a\n");
    EXPECT_EQ(Spans(f.Engine, 0), "0-3:1 8-9:9");
    EXPECT_EQ(Spans(f.Engine, 1), "0-2:9 2-8:1 8-12:9 12-16:3"); // keywords known inside braces
    EXPECT_EQ(Spans(f.Engine, 2), "0-6:3 6-8:9");
    EXPECT_EQ(Spans(f.Engine, 3), "");
    EXPECT_EQ(Spans(f.Engine, 4), "0-2:2");
    EXPECT_EQ(Spans(f.Engine, 5), ""); // the string ended with its paragraph
    EXPECT_EQ(f.Engine.ContextAt(f.At(2, 0)), tkComment); // carried in
    EXPECT_EQ(f.Engine.ContextAt(f.At(2, 6)), tkComment); // the character before is the stop key's
    // A context is that of the character before the position. Column 7 follows the space at column
    // 6, which already lies in the brace again; column 0 has no such character and takes the state
    // carried in.
    EXPECT_EQ(f.Engine.ContextAt(f.At(2, 7)), tkBrace);
    EXPECT_EQ(f.Engine.ContextAt(f.At(3, 0)), 0);
    const TPlusStateTable& states = f.Engine.States();
    EXPECT_EQ(states.Depth(f.Engine.StartState(2)), 2);
    // Frames count from 1 at the outermost, so frame 1 is the brace and the comment above it is
    // frame 2.
    EXPECT_EQ(states.FrameAt(f.Engine.StartState(2), 1).Kind, tkBrace);
}

TEST(PlusHighlightEngine, AParagraphTooLongToScanIsPlainAndPassesItsStateOn)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    f.Use(h);
    // The second paragraph below has 30 units and is over this limit, while its neighbours with 8,
    // 10 and 3 units are under it.
    f.Engine.MaxScanUnits = 20;
    // The comment opened before the long paragraph still holds after it: the
    // stop key in it is not seen.
    f.Memo.SetText(u"int /* a\nint x; int y; int z; int w; */\nint */ int\nint");
    EXPECT_EQ(Spans(f.Engine, 0), "0-3:1 4-8:3");
    EXPECT_EQ(Spans(f.Engine, 1), "0-30:3"); // the comment it lies in, nothing of its own
    EXPECT_EQ(Spans(f.Engine, 2), "0-6:3 7-10:1");
    EXPECT_EQ(Spans(f.Engine, 3), "0-3:1");
    // Short again after an edit: scanned as ever.
    f.Memo.SetText(u"int /* a\nint x; */\nint");
    EXPECT_EQ(Spans(f.Engine, 1), "0-9:3");
    EXPECT_EQ(Spans(f.Engine, 2), "0-3:1");
}

TEST(PlusHighlightEngine, WordOptionsDecideWhereEntriesMatch)
{
    struct TCase {
        quint8 Options;
        const char16_t* Text;
        const char* Spans;
    } cases[] = {
        {woMatchCase | woWholeWordsOnly, u"ab AB xab ab_", "0-2:1"},
        {woWholeWordsOnly, u"ab AB xab", "0-2:1 3-5:1"},
        {woWholeWordsOnly, u"CAFÉ", "0-4:1"}, // upper case unit by unit
        {woMatchCase, u"xab ab", "1-3:1 4-6:1"},
        {woMatchCase | woFirstParWord, u" ,ab ab", "2-4:1"},
        {woMatchCase | woFirstParWord, u"x ab", ""},
        {woMatchCase | woFirstNonBlank, u"\t ab ab", "2-4:1"},
        {woMatchCase | woFirstNonBlank, u" ,ab", ""},
        {woMatchCase | woStartPar, u"ab ab", "0-2:1"},
        {woMatchCase | woStartPar, u" ab", ""},
    };
    for (const TCase& c : cases) {
        // Only the row with the accented word starts with a capital C, so the first character is
        // enough to choose the keyword.
        const QString keyword = QString::fromUtf16(c.Text[0] == u'C' ? u"café" : u"ab");
        // The two "first" options differ in what may stand before the match: woFirstParWord passes
        // over separators, so " ,ab" matches at 2, while woFirstNonBlank passes over blanks only
        // and the comma rules the match out. woStartPar accepts column 0 alone.
        EXPECT_EQ(SpansOf(c.Text,
                          [&](TCustomExtHighlighterU& h) {
                              h.Keywords().Add(keyword, c.Options, psBold, 1, 0, 0, 0, pcClNone, pcClNone);
                          }),
                  c.Spans)
            << int(c.Options) << " " << QString::fromUtf16(c.Text).toStdString();
    }

    // The same options on start keys; a start key that holds separators.
    struct TStartCase {
        quint8 Options;
        const char16_t* Text;
        const char* Spans;
    } starts[] = {
        {woMatchCase | woFirstNonBlank, u"  #if x", "2-7:5"},
        {woMatchCase | woFirstNonBlank, u"x #if y", ""},
        {woMatchCase | woWholeWordsOnly, u"#ifx y", ""},
        {woMatchCase | woWholeWordsOnly, u"x #if", "2-5:5"},
        {woWholeWordsOnly, u"#IF y", "0-5:5"},
    };
    for (const TStartCase& c : starts)
        EXPECT_EQ(SpansOf(c.Text,
                          [&](TCustomExtHighlighterU& h) {
                              // With an empty stop key and no stop option the run goes to the end
                              // of its paragraph, which is why "  #if x" gives 2-7 and not 2-5.
                              h.StartStopKeys().Add(QStringLiteral("#if"), {}, c.Options, 0, 5, 0, 0, 0, pcClNone,
                                                    pcClNone, 0);
                          }),
                  c.Spans)
            << QString::fromUtf16(c.Text).toStdString();
}

TEST(PlusHighlightEngine, BlockEndsLevelsAndHooks)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    // 0: a placeholder that never matches but keeps its index.
    h.StartStopKeys().Add(QStringLiteral("$"), {}, woMatchCase, 0, 8, 0, -1, 0, pcClNone, pcClNone, ssoDelStop);
    // Has the same start key as the placeholder, so "$" must be reported with this entry's index
    // 1. With ssoDelStop the block ends at the next separator: "$var+1" gives 2-6, and the "+" at
    // 6 stays plain.
    h.StartStopKeys().Add(QStringLiteral("$"), {}, woMatchCase, 0, 5, 0, 0, 0, pcClNone, pcClNone, ssoDelStop);
    h.StartStopKeys().Add(QStringLiteral("#"), {}, woMatchCase, 0, 6, 0, 0, 0, pcClNone, pcClNone, 0);
    h.StartStopKeys().Add(QStringLiteral("//"), {}, woMatchCase, 0, 4, 0, 0, 0, pcClNone, pcClNone, ssoParStop);
    h.Keywords().Add(QStringLiteral("no"), woWholeWordsOnly, 0, 1, 0, 0, 0, pcClNone, pcClNone);
    std::vector<int> started;
    h.OnStart = [&](TCustomExtHighlighterU*, const TPlusNavigator&, const TPlusNavigator&, int index, bool&) {
        started.push_back(index);
    };
    // A line comment ending in a backslash goes on into the next paragraph.
    h.OnStop = [](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int, bool& accept) {
        // Refusing the stop keeps the block open, so its state passes into the next paragraph.
        // Peek reads across paragraph breaks, so the column test keeps an empty paragraph from
        // looking into the one before it. The comment ends after "still", whose last character is
        // no backslash.
        accept = !(start.AtParEnd() && start.Col() > 0 && start.Peek(-1) == u'\\');
    };
    h.OnKeyword = [](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int,
                     bool& accept) { accept = start.Col() > 0; };
    f.Use(h);
    f.Memo.SetText(u"a $var+1 no\n# rest\nnext // c \\\nstill\nno");
    EXPECT_EQ(Spans(f.Engine, 0), "2-6:5 9-11:1"); // ended by a separator, which stays outside
    EXPECT_EQ(Spans(f.Engine, 1), "0-6:6"); // an empty stop key runs to the paragraph end ...
    EXPECT_EQ(f.Engine.ContextAt(f.At(2, 0)), 0); // ... and no further
    EXPECT_EQ(Spans(f.Engine, 2), "5-11:4");
    EXPECT_EQ(Spans(f.Engine, 3), "0-5:4"); // continued
    EXPECT_EQ(Spans(f.Engine, 4), ""); // the keyword hook refused column 0
    // The hook stores every call, so this also shows that each start is reported once: "$", "#"
    // and "//" in text order.
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3})); // never the placeholder
}

TEST(PlusHighlightEngine, NestingStopsBelowFifteenLevels)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    // A start key is looked for only in its own scope. The entry for scope 0 opens the first
    // bracket in plain text, and the one for scope 2, the kind both entries give, lets further
    // brackets nest inside it.
    for (int scope : {0, 2})
        h.StartStopKeys().Add(QStringLiteral("("), QStringLiteral(")"), woMatchCase, 0, 2, scope, 0, 0, pcClNone,
                              pcClNone, 0);
    f.Use(h);
    // Five opening brackets more than can nest. They open nothing, so fifteen closing brackets are
    // enough to empty the stack and the last five find nothing to close.
    f.Memo.SetText(QString(QString(20, u'(') + u'x' + QString(20, u')') + u"\ny"));
    int deepest = 0;
    for (const TPlusRun& run : f.Engine.ParagraphRuns(0))
        deepest = std::max<int>(deepest, run.Level);
    EXPECT_EQ(deepest, kPlusMaxNesting);
    // The closing brackets begin at column 21, so column 36 lies just behind the fifteenth and
    // still belongs to its block.
    EXPECT_EQ(f.Engine.ContextAt(f.At(0, 20 + 1 + 15)), 2); // the fifteenth ")"
    EXPECT_EQ(f.Engine.ContextAt(f.At(0, 20 + 1 + 16)), 0); // the rest is text
    // The surplus brackets must leave no trace in the state, or the next paragraph would start
    // inside a block.
    EXPECT_EQ(f.Engine.StartState(1), TPlusStateTable::kRoot);
}

TEST(PlusHighlightEngine, AnEditRescansOnlyUntilStatesAgree)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    f.Use(h);
    QStringList lines(200, QStringLiteral("int x = 1; // note"));
    // The stop key does nothing while no comment is open. It is there to end the one that the
    // first edit below opens at paragraph 140.
    lines[150] = QStringLiteral("x */ y");
    f.Memo.SetText(lines.join(u'\n'));
    f.Engine.EnsureHighlighted();
    EXPECT_EQ(f.Engine.StateScans(), 200);

    // The edits pile up in one document, so their order matters: later rows count on paragraphs
    // that earlier ones added and on comments they left. A scan goes down from the edit and stops
    // once the state after a paragraph equals the stored one. For the first row that is paragraphs
    // 140 to 150, so 11.
    struct TCase {
        TPlusPos At;
        const char16_t* Insert;
        qint64 Scans;
    } cases[] = {
        {{140, 0}, u"/*", 11}, // up to the paragraph that closes it
        {{100, 4}, u"y", 1}, // the state after it does not change
        {{50, 0}, u"/* a\nb */", 2}, // a block opened and closed within the edit
        {{120, 0}, u"{ }\n", 2}, // the new paragraph and the one it pushed down
        {{10, 0}, u"\"", 1}, // a string ends with its paragraph
        {{0, 0}, u"/*", 51}, // up to where the third case's comment begins
    };
    for (const TCase& c : cases) {
        f.Engine.ResetCounters();
        f.Document().Replace(c.At, c.At, c.Insert);
        f.Engine.EnsureHighlighted();
        EXPECT_EQ(f.Engine.StateScans(), c.Scans) << QString::fromUtf16(c.Insert).toStdString();
    }
    EXPECT_EQ(f.Engine.ContextAt(f.At(30, 0)), tkComment);
    EXPECT_EQ(f.Engine.ContextAt(f.At(52, 0)), 0);
}

TEST(PlusHighlightEngine, TheTenThousandParagraphCommentFixture)
{
    THighlightFixture f(TBlockLimits{});
    TCustomExtHighlighterU h;
    DefineC(h);
    f.Use(h);
    f.Memo.SetText(Lines(10000, QStringLiteral("int value = count * 2; // note")));
    // The first screen scans what it shows.
    for (qsizetype par = 0; par < 60; ++par)
        Spans(f.Engine, par);
    // Each paragraph needs the state of the one before it, so painting from the top downwards
    // costs one state scan per paragraph and nothing for the other 9940.
    EXPECT_EQ(f.Engine.StateScans(), 60);

    f.Engine.ResetCounters();
    f.Document().Replace({0, 0}, {0, 0}, u"/*");
    for (qsizetype par = 0; par < 60; ++par)
        Spans(f.Engine, par);
    EXPECT_LE(f.Engine.StateScans(), 60); // typing restyles what is visible only
    EXPECT_EQ(Spans(f.Engine, 30), "0-30:3");
    // A query far below the painted part must still be right, so the engine has to bring the
    // states up to paragraph 5000 before it answers.
    EXPECT_EQ(f.Engine.ContextAt(f.At(5000, 2)), tkComment);

    f.Document().Replace({10, 0}, {10, 0}, u"*/");
    EXPECT_EQ(f.Engine.ContextAt(f.At(5000, 0)), 0); // plain again
    EXPECT_EQ(f.Engine.ContextAt(f.At(5000, 2)), tkKeyword);
    EXPECT_EQ(f.Engine.ContextAt(f.At(9, 5)), tkComment);
    EXPECT_EQ(Spans(f.Engine, 10), "0-2:3 2-5:1 25-32:4");
}

TEST(PlusHighlightEngine, RandomEditsLeaveTheSameRunsAsAFreshScan)
{
    static const char16_t* const pieces[] = {u"/*", u"*/", u"\n", u"{", u"}", u"\"", u"int ", u"x", u"//",
                                             u"\n\n", u"TODO ", u"return;"};
    // What the edits, paints and idle calls leave behind must not depend on when the scanning was
    // done, so each mode is held to the same fresh scan.
    for (int mode : {umImmediate, umOnNeed, umBackground}) {
        THighlightFixture f;
        TCustomExtHighlighterU h;
        DefineC(h);
        f.Use(h);
        f.Engine.SetUpdateMode(mode);
        f.Engine.KeystrokeBudgetMs = 0; // a few paragraphs at once, the rest later
        f.Engine.PaintScanUnits = 60; // paints further on are provisional
        f.Memo.SetText(Lines(40, QStringLiteral("int a; /* b */ { c }")));
        // A fixed seed for each mode makes a failure repeat with the same edits.
        QRandomGenerator random(8 + mode);
        for (int step = 0; step < 300; ++step) {
            TPlusDocument& d = f.Document();
            const qsizetype length = d.TextLength();
            // The bound is length + 1, so that text can also be inserted at the very end.
            const qsizetype at = random.bounded(length + 1);
            if (random.bounded(3) == 0 && length > 0) {
                // Removes up to 11 units, cut off at the end of the text. The range may be empty
                // or take in paragraph breaks, which joins paragraphs.
                const qsizetype to = std::min(length, at + random.bounded(12));
                d.Replace(d.PositionOf(at), d.PositionOf(to), {});
            } else {
                d.Replace(d.PositionOf(at), d.PositionOf(at), pieces[random.bounded(int(std::size(pieces)))]);
            }
            // Paints, queries and idle time here and there, as the view and the caret make them.
            const qsizetype par = random.bounded(d.ParagraphCount());
            // The steps 3, 5 and 7 share no factor, so within 105 edits a paint, a query and idle
            // time meet in every combination, and also leave edits with none of them in between.
            if (step % 3 == 0)
                Spans(f.Engine, par);
            if (step % 5 == 0)
                f.Engine.ContextAt(random.bounded(d.TextLength() + 1));
            if (step % 7 == 0)
                f.Engine.IdleWork(1000);
        }
        // IdleWork returns true while there is more to do, so this runs until the engine has no
        // idle work left.
        while (f.Engine.IdleWork(1000)) {
        }
        THighlightFixture fresh;
        TCustomExtHighlighterU h2;
        DefineC(h2);
        fresh.Use(h2);
        fresh.Memo.SetText(f.Memo.Text());
        // The loop below indexes both documents by paragraph, so it makes sense only if their
        // counts agree.
        ASSERT_EQ(fresh.Document().ParagraphCount(), f.Document().ParagraphCount());
        // Goes from the top downwards, so that states which idle time left unscanned are brought
        // up paragraph by paragraph rather than in one jump past PaintScanUnits.
        for (qsizetype par = 0; par < f.Document().ParagraphCount(); ++par) {
            ASSERT_EQ(Spans(f.Engine, par), Spans(fresh.Engine, par)) << "mode " << mode << " paragraph " << par;
            ASSERT_EQ(f.Engine.FoldInfo(par), fresh.Engine.FoldInfo(par)) << "mode " << mode << " paragraph " << par;
        }
    }
}

TEST(PlusHighlightEngine, UpdateModesDecideWhatIsScannedAfterAnEdit)
{
    for (int mode : {umImmediate, umOnNeed, umBackground}) {
        THighlightFixture f;
        TCustomExtHighlighterU h;
        DefineC(h);
        f.Use(h);
        f.Engine.SetUpdateMode(mode);
        // Large enough that the time limit does not cut the immediate scan short; the count of 300
        // below relies on it.
        f.Engine.KeystrokeBudgetMs = 10000;
        f.Memo.SetText(Lines(300, QStringLiteral("int x;")));
        f.Engine.EnsureHighlighted();
        f.Engine.ResetCounters();
        // Opens a comment that nothing closes, so the state of every paragraph below changes and
        // no early agreement can end the scan.
        f.Document().Replace({0, 0}, {0, 0}, u"/*");
        if (mode == umImmediate) {
            EXPECT_EQ(f.Engine.StateScans(), 300) << "scanned at once";
            EXPECT_EQ(f.Engine.KnownThrough(), 300);
        } else {
            EXPECT_EQ(f.Engine.StateScans(), 0);
        }
        // Immediate mode has finished by now and on-need mode waits to be asked, so only
        // background mode has work waiting.
        EXPECT_EQ(f.Engine.HasPendingWork(), mode == umBackground);
        while (f.Engine.IdleWork(1000)) {
        }
        // Idle time does nothing for on-need mode: known states still reach no further than the
        // edited paragraph.
        EXPECT_EQ(f.Engine.KnownThrough(), mode == umOnNeed ? 1 : 300) << mode;
    }
}

TEST(PlusHighlightEngine, APaintFarAheadIsProvisionalUntilIdleScanningReachesIt)
{
    TSinkFixture f;
    auto& sink = f.Sink;
    f.Engine.PaintScanUnits = 100;
    f.Memo.SetText(QString(u"/*\n" + Lines(999, QStringLiteral("int x;"))));
    // Setting the text may report as well; only calls made after the paint are to be counted.
    sink.Calls.clear();
    EXPECT_EQ(Spans(f.Engine, 900), "0-3:1"); // painted from what is stored: nothing yet
    EXPECT_LT(f.Engine.KnownThrough(), 900);
    EXPECT_TRUE(f.Engine.HasPendingWork());
    while (f.Engine.IdleWork(1000)) {
    }
    // One call shows that idle scanning reports where a painted paragraph turned out wrong, not
    // every slice it works through. The range has to include paragraph 900, whose provisional
    // keyword becomes part of the comment.
    ASSERT_EQ(sink.Calls.size(), 1u);
    EXPECT_LE(sink.Calls[0].first, 900);
    EXPECT_GE(sink.Calls[0].second, 900);
    EXPECT_EQ(Spans(f.Engine, 900), "0-6:3");
    // A query never guesses.
    EXPECT_EQ(f.Engine.ContextAt(f.Document().TextLength()), tkComment);
}

TEST(PlusHighlightEngine, RunsAreKeptForPaintedParagraphsAndFollowEdits)
{
    TSinkFixture f;
    auto& sink = f.Sink;
    auto& h = f.Hilit;
    f.Memo.SetText(Lines(20, QStringLiteral("int x;")));
    for (qsizetype par = 0; par < 20; ++par)
        Spans(f.Engine, par);
    f.Engine.ResetCounters();
    sink.Calls.clear();
    // Splits paragraph 3 into "x" and "int x;". Those two are new, while the runs kept for the old
    // paragraphs 4 to 19 must move to 5 to 20 without being scanned again.
    f.Document().Replace({3, 0}, {3, 0}, u"x\n"); // paragraphs below move by one
    ASSERT_EQ(sink.Calls.size(), 1u);
    EXPECT_EQ(sink.Calls[0], (std::pair<qsizetype, qsizetype>{3, -1}));
    for (qsizetype par = 0; par < 21; ++par)
        Spans(f.Engine, par);
    EXPECT_EQ(f.Engine.RunScans(), 2); // the two edited paragraphs
    EXPECT_EQ(Spans(f.Engine, 4), "0-3:1");
    EXPECT_EQ(Spans(f.Engine, 20), "0-3:1");
    // Edits within paragraphs, none of them moving: only those edited are
    // scanned again, each with its new text.
    f.Engine.ResetCounters();
    // Both spans remove nothing and hold no break, so paragraph numbers stay as they are and kept
    // runs need not move.
    f.Document().ReplaceSpans({{6, 0, 0, u"x "}, {9, 3, 0, u" int"}});
    for (qsizetype par = 0; par < 21; ++par)
        Spans(f.Engine, par);
    EXPECT_EQ(f.Engine.RunScans(), 2);
    EXPECT_EQ(Spans(f.Engine, 6), "2-5:1");
    EXPECT_EQ(Spans(f.Engine, 9), "0-3:1 4-7:1");
    EXPECT_EQ(Spans(f.Engine, 8), "0-3:1");
    // Entries changing make everything new.
    sink.Calls.clear();
    // A new entry can match in any paragraph, so the report covers the whole text and kept runs
    // are dropped. Paragraph 20 then shows its "x" as a keyword too.
    h.Keywords().Add(QStringLiteral("x"), woMatchCase | woWholeWordsOnly, 0, 1, 0, 0, 0, pcClNone, pcClNone);
    ASSERT_EQ(sink.Calls.size(), 1u);
    EXPECT_EQ(sink.Calls[0], (std::pair<qsizetype, qsizetype>{0, -1}));
    EXPECT_EQ(Spans(f.Engine, 20), "0-3:1 4-5:1");
}

TEST(PlusHighlightEngine, AChainRefinesAfterItsHead)
{
    // A refining member that marks every "x" of the runs it may enter.
    class TMarkX : public TPlusHighlighter
    {
    protected:
        void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) override
        {
            for (qsizetype i = from; i < to; ++i)
                if (context.Text()[i] == u'x')
                    context.SetRun(i, i + 1, THighlightInfo{psUnderline}, 50, context.ChainOffset());
        }
    };
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    TMarkX mark;
    TMarkX second;
    h.SetSubHighlighter(&mark);
    mark.SetSubHighlighter(&second);
    second.SetSubHighlighter(&h); // a loop ends before the repeated member
    f.Use(h);
    EXPECT_EQ(f.Engine.Chain(), (std::vector<TPlusHighlighter*>{&h, &mark, &second}));
    // Members number their contexts one after another, so those of mark begin where those of h
    // end.
    EXPECT_EQ(f.Engine.ChainOffset(&mark), h.ContextCount());
    second.SetSubHighlighter(nullptr);
    f.Memo.SetText(u"x /* x */ \"x\"");
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:50 2-9:3 10-13:2"); // plain text only: Scope 0
    mark.SetPriority(true);
    // With priority the member may also enter runs that the head has made, so the "x" in the
    // comment and the one in the string each split their run in three.
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:50 2-5:3 5-6:50 6-9:3 10-11:2 11-12:50 12-13:2");
    mark.SetPriority(false);
    mark.OnQueryHilit = [](TPlusHighlighter*, int scope, bool& doHilit) { doHilit = scope == tkString; };
    // The hook was assigned directly to the member, so the engine has to be told that its runs are
    // out of date.
    f.Engine.ReHighlightAll();
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:50 2-9:3 10-11:2 11-12:50 12-13:2"); // the second member: plain text
    {
        TMarkX gone;
        // Takes the place of second, so the chain is h, mark and gone until the block ends and
        // gone is destroyed.
        mark.SetSubHighlighter(&gone);
        EXPECT_EQ(f.Engine.Chain().size(), 3u);
    }
    EXPECT_EQ(mark.SubHighlighter(), nullptr); // the member before a freed one lets go of it
    EXPECT_EQ(f.Engine.Chain().size(), 2u);
}

// A markup-like override: "<" opens a tag that ">" closes; in a tag, name=
// "value" gets an attribute run and a value run, and a ">" inside the value
// does not close the tag.
class TTagHighlighter : public TCustomExtHighlighterU
{
public:
    bool FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override
    {
        const QStringView text = context.Text();
        // Inside a tag, kind 20, only "=" starts something; elsewhere only "<" does. An "=" in
        // plain text, as in the last x="1" of the test, therefore gets no run.
        const QChar wanted = context.TopKind() == 20 ? u'=' : u'<';
        for (qsizetype i = from; i < to; ++i)
            if (text[i] == wanted) {
                match.Start = i;
                match.End = i + 1;
                // Entry is left alone for the class's own matches; OpenBlock tells them from table
                // matches by its being below zero and then uses Tag to choose between tag and
                // attribute.
                match.Tag = wanted == u'=' ? 1 : 0;
                return true;
            }
        // The tables are asked only if the range holds no character of its own, so an own match
        // wins even over an earlier table match.
        return TCustomExtHighlighterU::FindBlockStart(context, from, to, match);
    }
    void OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match) override
    {
        if (match.Entry >= 0) {
            TCustomExtHighlighterU::OpenBlock(context, match);
        } else if (match.Tag == 0) {
            // Opens a block that stays on the stack until FindBlockEnd finds its ">", if need be
            // in a later paragraph.
            context.OpenRun(match.Start, THighlightInfo{psBold}, 20, 0, 1, 1);
        } else {
            // The name before "=" and the quoted value after it.
            const QStringView text = context.Text();
            qsizetype name = match.Start;
            // Goes back to the space before the name or to column 0. In <a c="x>y" with "<" at 2,
            // the "=" is at 6 and name stops at 5, so the run 5-7 includes the "=".
            while (name > 0 && text[name - 1] != u' ')
                --name;
            qsizetype end = match.Start + 1;
            if (end < text.size() && text[end] == u'"') {
                const qsizetype close = text.indexOf(u'"', end + 1);
                // A value without a closing quote runs to the end of the paragraph. Without an
                // opening quote, end stays just behind the "=" and the value range is empty.
                end = close < 0 ? text.size() : close + 1;
            }
            context.SetRun(name, match.Start + 1, THighlightInfo{}, 21, 0);
            context.SetRun(match.Start + 1, end, THighlightInfo{}, 22, 0);
            // Moves the match past the value, so scanning goes on behind the closing quote. In the
            // test that is column 12, and the ">" at 9 is never taken for the end of the tag.
            match.End = end;
        }
    }
    bool FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override
    {
        if (context.TopKind() != 20)
            return TCustomExtHighlighterU::FindBlockEnd(context, from, to, match);
        const qsizetype at = context.Text().mid(from, to - from).indexOf(u'>');
        if (at < 0)
            return false;
        // The search ran on a part of the text that begins at from, so from is added back to get a
        // column.
        match.Start = from + at;
        match.End = from + at + 1;
        return true;
    }
};

TEST(PlusHighlightEngine, OverridesFindAndMakeTheirOwnRuns)
{
    THighlightFixture f;
    TTagHighlighter h;
    h.Keywords().Add(QStringLiteral("b"), woWholeWordsOnly, 0, 1, 0, 0, 0, pcClNone, pcClNone);
    f.Use(h);
    f.Memo.SetText(u"b <a c=\"x>y\" b> b x=\"1\"\n<p\nq> b");
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:1 2-5:20 5-7:21 7-12:22 12-15:20 16-17:1");
    EXPECT_EQ(Spans(f.Engine, 1), "0-2:20");
    EXPECT_EQ(Spans(f.Engine, 2), "0-2:20 3-4:1");
}

TEST(PlusHighlightEngine, NavigatorsReadAcrossParagraphBreaks)
{
    THighlightFixture f;
    f.Memo.SetText(u"ab\ncd");
    // A paragraph break counts as two units, so the offsets are a 0, b 1, the break 2 and 3, c 4,
    // d 5 and the end of the text 6.
    TPlusNavigator nav(f.Document(), TPlusPos{0, 1});
    EXPECT_EQ(nav.Ch(), u'b');
    EXPECT_EQ(nav.Peek(1), u'\r');
    EXPECT_EQ(nav.Peek(2), u'\n');
    EXPECT_EQ(nav.Peek(3), u'c');
    EXPECT_EQ(nav.Peek(-2), QChar(0));
    ASSERT_TRUE(nav.Forward(2)); // inside the break: the paragraph's end
    // Offset 3 lies between the two units of the break, where no column exists. Pos gives the
    // paragraph's end, while Offset keeps the exact place.
    EXPECT_EQ(nav.Pos(), (TPlusPos{0, 2}));
    EXPECT_EQ(nav.Offset(), 3);
    EXPECT_EQ(nav.Ch(), u'\n');
    ASSERT_TRUE(nav.Forward(1));
    EXPECT_EQ(nav.Pos(), (TPlusPos{1, 0}));
    // A move that is too long returns false but still goes as far as it can, here to the end at 6.
    // Backward(3) then starts from there and reaches 3.
    EXPECT_FALSE(nav.Forward(5));
    EXPECT_TRUE(nav.AtTextEnd());
    ASSERT_TRUE(nav.Backward(3));
    EXPECT_EQ(nav.Offset(), 3);
    nav.SetOffset(99);
    EXPECT_EQ(nav.Offset(), 6);
    f.Memo.SetText(u"straße ǆ é");
    TPlusNavigator upper(f.Document(), TPlusPos{0, 0});
    // The sharp s would grow to two letters in full upper case, which would shift all columns
    // after it, so it stays as it is. The length 99 is cut to what the text has.
    EXPECT_EQ(upper.UpperText(0, 99), QString::fromUtf16(u"STRAßE Ǆ É")); // same length, same positions
}

TEST(PlusHighlightEngine, HooksSeeTheRunsMadeSoFar)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    std::vector<int> kinds;
    h.OnKeyword = [&](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int,
                      bool& accept) {
        // At this point the run is the one around the keyword, not the keyword's own: the brace
        // for the first "int" and kind 0 for the second.
        kinds.push_back(start.Run().Kind);
        accept = start.Run().Start == 0 || start.Col() > 0;
    };
    f.Use(h);
    f.Memo.SetText(u"{ int }\nint");
    f.Engine.EnsureHighlighted(); // a state-only scan matches no keywords
    EXPECT_TRUE(kinds.empty());
    Spans(f.Engine, 0);
    Spans(f.Engine, 1);
    EXPECT_EQ(kinds, (std::vector<int>{tkBrace, 0}));
}

TEST(PlusHighlightEngine, AFailingMemberIsReportedAndTheRestGoesOn)
{
    class TFailing : public TPlusHighlighter
    {
    protected:
        void Refine(TPlusScanContext& context, qsizetype, qsizetype) override
        {
            if (context.Par() == 1)
                throw EPlusScanError("broken");
        }
    };
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    TFailing failing;
    h.SetSubHighlighter(&failing);
    f.Use(h);
    QStringList errors;
    f.Engine.OnScanError = [&](TPlusHighlightEngine*, TPlusHighlighter* member, const QString& message) {
        EXPECT_EQ(member, &failing);
        errors.append(message);
    };
    f.Memo.SetText(u"x int\nx int\nx int");
    // The head's keyword is still there although the refining member threw, so only that member's
    // part of paragraph 1 is lost.
    EXPECT_EQ(Spans(f.Engine, 1), "2-5:1");
    EXPECT_EQ(Spans(f.Engine, 2), "2-5:1");
    EXPECT_EQ(errors, QStringList{"broken"});
}

TEST(PlusHighlightEngine, TheRunCallsKeepRunsSortedAndStacksInterned)
{
    THighlightFixture f;
    TPlusStateTable states;
    TPlusScanContext context(f.Engine, states);
    const QString text = QStringLiteral("abcdefghij");
    auto starts = [&] {
        std::string list;
        // Runs follow each other without gaps and each ends where the next begins, so start and
        // kind describe the whole list.
        for (const TPlusRun& run : context.Runs())
            list += std::to_string(run.Start) + ':' + std::to_string(run.Kind) + ' ';
        return list;
    };
    context.Begin(0, text, TPlusStateTable::kRoot, true);
    ASSERT_TRUE(context.OpenRun(2, THighlightInfo{psBold}, 5, 0, 1, 1));
    // Setting a run inside an open block splits it: kind 5 stops at 4 and goes on from 6.
    context.SetRun(4, 6, THighlightInfo{}, 7, 0);
    EXPECT_EQ(starts(), "0:0 2:5 4:7 6:5 ");
    context.SetRun(5, 8, THighlightInfo{}, 8, 0); // over the end of the last
    // The new run cuts kind 7 down to 4-5 and swallows the piece of kind 5 that began at 6; the
    // block goes on from 8.
    EXPECT_EQ(starts(), "0:0 2:5 4:7 5:8 8:5 ");
    context.SetScanPos(3);
    EXPECT_EQ(context.CurrentRun().Kind, 5);
    context.SkipRunsUntil(7);
    // Runs between the scan position 3 and 7 go back to the enclosing run. Kind 7 disappears and
    // kind 8, which was 5-8, keeps only 7-8.
    EXPECT_EQ(starts(), "0:0 2:5 7:8 8:5 ");
    EXPECT_EQ(context.ScanPos(), 7);
    ASSERT_TRUE(context.CloseRun(9));
    EXPECT_EQ(starts(), "0:0 2:5 7:8 8:5 9:0 ");
    // The one open block was closed at 9, so nothing is left to close.
    EXPECT_FALSE(context.CloseRun(10));
    EXPECT_EQ(context.RunAt(4).Kind, 5);
    EXPECT_EQ(context.RunAt(4).Info.Style, psBold);

    // Equal stacks are one id; the nesting limit holds.
    context.Begin(1, text, TPlusStateTable::kRoot, false);
    context.OpenRun(0, THighlightInfo{}, 5, 0, 1, 1);
    const quint32 once = context.Node();
    context.CloseRun(1);
    context.OpenRun(2, THighlightInfo{}, 5, 0, 1, 1);
    EXPECT_EQ(context.Node(), once);
    // Starts at 2 because the block opened above is still open as the first level.
    for (int level = 2; level <= kPlusMaxNesting; ++level)
        ASSERT_TRUE(context.OpenRun(3, THighlightInfo{}, 5, 0, 1, 1));
    EXPECT_FALSE(context.OpenRun(4, THighlightInfo{}, 5, 0, 1, 1));
    // The refused call must leave the stack as it was.
    EXPECT_EQ(context.Depth(), kPlusMaxNesting);
    EXPECT_EQ(states.FrameAt(context.Node(), 1).Kind, 5);
}

TEST(PlusHighlightEngine, TheAnsiMemoReadsSeparatorsByTheirCodePageByte)
{
    for (TPlusTextKind kind : {TPlusTextKind::Unicode, TPlusTextKind::Ansi}) {
        TPlusMemoCore memo(kind);
        TPlusHighlightEngine engine(memo);
        TCustomExtHighlighterU h;
        TPlusCharSet separators = TPlusCharSet::DefaultDelimiters();
        // The set is indexed by byte. In the Unicode memo the euro sign is U+20AC and does not
        // match 0x80, so "ab€ab" is a single word there and the whole-word keyword finds nothing.
        separators.Include(0x80); // the euro sign in the ANSI memo's code page
        h.SetSeparators(separators);
        h.Keywords().Add(QStringLiteral("ab"), woWholeWordsOnly, 0, 1, 0, 0, 0, pcClNone, pcClNone);
        engine.SetHighlighter(&h);
        memo.SetText(u"ab€ab");
        EXPECT_EQ(Spans(engine, 0), kind == TPlusTextKind::Ansi ? "0-2:1 3-5:1" : "");
    }
}

TEST(PlusHighlightEngine, CaretMovesReportTheContextAndIdleTimeRunsOnATimer)
{
    TPlusMemoCore memo(TPlusTextKind::Unicode, TinyBlocks());
    TPlusHighlightEngine engine(memo); // schedules its own idle time
    TCustomExtHighlighterU h;
    DefineC(h);
    engine.SetHighlighter(&h);
    std::vector<int> kinds;
    engine.OnContext = [&](TPlusHighlightEngine*, int kind) { kinds.push_back(kind); };
    memo.SetText(QString(u"x /* y */ z\n" + Lines(500, QStringLiteral("int x;"))));
    memo.SetSelStart(5);
    memo.SetSelStart(0);
    // Column 5 follows the space at 4 inside the comment, and column 0 is plain. Setting the text
    // gave no report of its own.
    EXPECT_EQ(kinds, (std::vector<int>{tkComment, 0}));

    engine.SetUpdateMode(umBackground);
    memo.Document().Replace({1, 0}, {1, 0}, u"/*");
    // Idle work comes from the event loop here, so it has to be pumped. The limit on rounds turns
    // a timer that never fires into a failed check instead of a hang.
    for (int round = 0; round < 1000 && engine.HasPendingWork(); ++round)
        QCoreApplication::processEvents();
    // Checked before the query below, which would scan up to the end itself and hide idle work
    // that had not been done.
    EXPECT_EQ(engine.KnownThrough(), memo.ParagraphCount());
    EXPECT_EQ(engine.ContextAt(memo.TextLength()), tkComment);
}
