// The search core on real editors of both kinds: the plain find the search
// code relies on, the regular-expression find, the replace loop with its
// selection limits, prompts and undo step, and the histories.

#include "SearchTestSupport.h"

#include "core/settings/RegistryHandlerU.h"
#include "core/text/CommaText.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusDocument.h"
#include "platform/ui/CancelDlgU.h"
#include "tools/search/RegExprFind.h"
#include "tools/search/Searches.h"

#include <QComboBox>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

const TBrnMemoKind kKinds[] = {mkUnicode, mkAnsi};

QString KindName(TBrnMemoKind kind)
{
    return kind == mkAnsi ? QStringLiteral("ANSI") : QStringLiteral("Unicode");
}

} // namespace

// ---------------------------------------------------------------------------
// The plain find as the search code uses it, on both editor kinds.

TEST_F(SearchTest, FindTxtTable)
{
    // "abc ABC" LF "xabc abc": paragraphs at 0 and 8 with a Unix break.
    const struct {
        const char* name;
        qsizetype caret;
        const char16_t* text;
        bool forward, matchCase, wholeWord, fromStart;
        bool found;
        qsizetype selStart, selLength;
    } cases[] = {
        {"from the caret, any case", 1, u"abc", true, false, false, false, true, 7, -3},
        {"from the start ignores the caret", 6, u"ABC", true, false, false, true, true, 3, -3},
        {"match case", 0, u"ABC", true, true, false, false, true, 7, -3},
        {"whole word skips xabc", 8, u"abc", true, false, true, false, true, 16, -3},
        {"backward: the caret starts the hit", 15, u"abc", false, false, false, false, true, 9, 3},
        {"backward from the end", 0, u"abc", false, false, false, true, true, 13, 3},
        {"no wrap-around", 14, u"abc", true, false, false, false, false, 14, 0},
        {"an empty text is no hit", 0, u"", true, false, false, false, false, 0, 0},
    };
    for (TBrnMemoKind kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(KindName(kind).toStdString() + ": " + c.name);
            auto editor = MakeEditor(kind);
            TCustomPlusMemo& memo = editor->Memo();
            memo.SetLineBreak(pbLF);
            memo.SetText(u"abc ABC\nxabc abc");
            memo.SetSelStart(c.caret);
            EXPECT_EQ(memo.FindTxt(QString::fromUtf16(c.text), c.forward, c.matchCase, c.wholeWord, c.fromStart),
                      c.found);
            EXPECT_EQ(memo.SelStart(), c.selStart);
            EXPECT_EQ(memo.SelLength(), c.selLength);
        }
    }
}

// ---------------------------------------------------------------------------
// Regular expressions

TEST_F(SearchTest, RegularExpressionsFindSuccessiveMatchesForward)
{
    for (TBrnMemoKind kind : kKinds) {
        SCOPED_TRACE(KindName(kind).toStdString());
        auto editor = MakeEditor(kind);
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetText(u"id1 xx id22 id333");
        memo.SetSelStart(0);
        // "Up" (forward false) still searches forward.
        ASSERT_TRUE(FindRegExpr(*editor, u"id\\d+"_s, u"id\\d+"_s, false, false, false, false));
        EXPECT_EQ(memo.SelText(), u"id1"_s); // lazy: one digit is enough
        EXPECT_EQ(memo.SelLength(), -3);
        ASSERT_TRUE(FindRegExpr(*editor, u"id\\d+?x?\\b"_s, u"id\\d+?x?\\b"_s, true, false, false, false));
        EXPECT_EQ(memo.SelText(), u"id22"_s);
        ASSERT_TRUE(FindRegExpr(*editor, u"ID\\d+?\\b"_s, u"ID\\d+?\\b"_s, true, false, false, false));
        EXPECT_EQ(memo.SelText(), u"id333"_s);
        EXPECT_FALSE(FindRegExpr(*editor, u"id"_s, u"id"_s, true, false, false, false));
        EXPECT_EQ(memo.SelText(), u"id333"_s); // a miss changes nothing
        // Case sensitive.
        memo.SetSelStart(0);
        EXPECT_FALSE(FindRegExpr(*editor, u"ID"_s, u"ID"_s, true, true, false, false));
        // From the start.
        EXPECT_TRUE(FindRegExpr(*editor, u"x+"_s, u"x+"_s, true, false, false, true));
        EXPECT_EQ(memo.SelStart(), 5);
    }
}

TEST_F(SearchTest, AnEmptyMatchMovesOn)
{
    auto editor = MakeEditor(mkUnicode);
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetText(u"ab");
    memo.SetSelStart(0);
    std::vector<qsizetype> carets;
    while (FindRegExpr(*editor, u"x*"_s, {}, true, false, false, false) && carets.size() < 10)
        carets.push_back(memo.SelStart());
    EXPECT_EQ(carets, (std::vector<qsizetype>{1, 2}));
}

TEST_F(SearchTest, OffsetsStayExactAfterCharactersOutsideTheCodePage)
{
    const struct {
        TBrnMemoKind kind;
        const char16_t* text;
        qsizetype hitStart;
    } cases[] = {
        {mkUnicode, u"\u00e9t\u00e9 hit", 4},
        {mkUnicode, u"\U0001F600\u00e9 hit \u00e9", 4}, // the emoji is two units
        {mkAnsi, u"\u00e9t\u00e9 hit", 4},
    };
    for (const auto& c : cases) {
        auto editor = MakeEditor(c.kind);
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetText(QString::fromUtf16(c.text));
        memo.SetSelStart(0);
        ASSERT_TRUE(FindRegExpr(*editor, u"h.t"_s, u"h.t"_s, true, false, false, true));
        EXPECT_EQ(memo.SelStart() + memo.SelLength(), c.hitStart);
        EXPECT_EQ(memo.SelText(), u"hit"_s);
        // A pattern with the character itself matches it as a character.
        EXPECT_TRUE(FindRegExpr(*editor, u"\u00e9 ?h"_s, u"\u00e9 ?h"_s, true, false, false, true));
    }
}

TEST_F(SearchTest, MatchesAcrossWindowsAndLineBreaks)
{
    auto editor = MakeEditor(mkUnicode);
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetLineBreak(pbCRLF);
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text += QStringLiteral("needle ") + QString(5000, u'a') + QStringLiteral("b\r\nend");
    memo.SetText(text);
    memo.SetSelStart(0);
    // A hit far beyond the first window.
    ASSERT_TRUE(FindRegExpr(*editor, u"^needle"_s, {}, true, true, false, false));
    EXPECT_EQ(memo.SelStart() + memo.SelLength(), text.indexOf(u"needle"_s));
    // A match longer than several windows, ending at a line's end.
    ASSERT_TRUE(FindRegExpr(*editor, u"a+b$"_s, {}, true, true, false, false));
    EXPECT_EQ(memo.SelLength(), -5001);
    // "^" matches after the break, never inside it.
    memo.SetSelStart(0);
    ASSERT_TRUE(FindRegExpr(*editor, u"^l\\w+ 1$"_s, {}, true, true, false, false));
    EXPECT_EQ(memo.SelText(), u"line 1"_s);
    // Look-behind at the start point sees the text before it.
    memo.SetSelStart(text.indexOf(u"needle") + 1);
    ASSERT_TRUE(FindRegExpr(*editor, u"(?<=d)le"_s, {}, true, true, false, false));
    EXPECT_EQ(memo.SelStart(), text.indexOf(u"needle"_s) + 6);
}

TEST_F(SearchTest, BadAndRunawayPatternsAreRejected)
{
    auto editor = MakeEditor(mkUnicode);
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetText(QString(QString(40, u'a') + u'b'));
    EXPECT_THROW(FindRegExpr(*editor, u"(unclosed"_s, {}, true, false, false, true), ERegExpr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(FindRegExpr(*editor, u"(a+)+$"_s, {}, true, false, false, true), ERegExpr);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(memo.SelLength(), 0);
}

// ---------------------------------------------------------------------------
// The replace loop

namespace {

struct TLoopRun {
    QString Text;
    TReplaceOutcome Outcome;
};

TLoopRun RunLoop(TBrnMemoKind kind, const QString& text, qsizetype selStart, qsizetype selLength, TReplaceLoop loop)
{
    auto editor = MakeEditor(kind);
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetText(text);
    memo.SetSelStart(selStart);
    memo.SetSelLength(selLength);
    TLoopRun run;
    run.Outcome = RunReplaceLoop(*editor, loop);
    run.Text = memo.Text();
    return run;
}

} // namespace

TEST_F(SearchTest, ReplacingInASelectionStaysInsideIt)
{
    const struct {
        const char* name;
        const char16_t* find;
        const char16_t* replace;
        bool forward;
        const char16_t* expected;
    } cases[] = {
        // "[aaaa]aa": the selection is the first four characters.
        {"shorter replacement", u"aa", u"", true, u"aa"},
        {"longer replacement", u"aa", u"aaa", true, u"aaaaaaaa"},
        {"backward", u"aa", u"b", false, u"bbaa"},
    };
    for (TBrnMemoKind kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(KindName(kind).toStdString() + ": " + c.name);
            TReplaceLoop loop;
            loop.FindText = QString::fromUtf16(c.find);
            loop.ReplaceText = QString::fromUtf16(c.replace);
            loop.Forward = c.forward;
            loop.LimitStart = 0;
            loop.LimitEnd = 4;
            const TLoopRun run = RunLoop(kind, u"aaaaaa"_s, 0, 4, loop);
            EXPECT_EQ(run.Text, QString::fromUtf16(c.expected));
            EXPECT_EQ(run.Outcome.Replaced, 2);
        }
    }
    // Text before a selection further on stays as it is, backward too.
    TReplaceLoop loop;
    loop.FindText = u"x"_s;
    loop.ReplaceText = u"yy"_s;
    loop.Forward = false;
    loop.LimitStart = 2;
    loop.LimitEnd = 4;
    EXPECT_EQ(RunLoop(mkUnicode, u"xxxxxx"_s, 2, 2, loop).Text, u"xxyyyyxx"_s);
}

TEST_F(SearchTest, AReplacementContainingItsTextEndsInEitherDirection)
{
    for (bool forward : {true, false}) {
        TReplaceLoop loop;
        loop.FindText = u"ab"_s;
        loop.ReplaceText = u"xaby"_s;
        loop.Forward = forward;
        loop.FromStart = true;
        const TLoopRun run = RunLoop(mkUnicode, u"ab ab"_s, 0, 0, loop);
        EXPECT_EQ(run.Text, u"xaby xaby"_s);
        EXPECT_EQ(run.Outcome.Replaced, 2);
    }
}

// A run without prompts replaces every hit in one change. Its result must be
// the one of the turn-by-turn run the prompts keep (every answer Yes): the
// text, the caret, the selection's end, bookmarks, and what undo and redo
// give back; and the editor hears of it once a paragraph, not once a hit.
// The change is made in parts of whole paragraphs, with a look at the
// progress between them: across several parts, and cancelled after the
// first (as the prompts' Cancel after as many Yes), it is still that run.
TEST_F(SearchTest, ReplaceAllInOneChangeEqualsTheTurnByTurnRun)
{
    struct TCase {
        const char* name;
        const char16_t* text;
        const char16_t* find;
        const char16_t* replace;
        bool forward;
        bool matchCase;
        bool wholeWord;
        bool fromStart;
        qsizetype selStart; // the caret, or with a selection its start
        qsizetype selLength;
        bool scoped; // the run stays in the selection
        qsizetype part = 0; // replacements made between looks at the progress; 0: the editor's own
        bool cancelAfterFirstPart = false;
    };
    // Hits: two, one, four, none, two, one in the paragraphs.
    const char16_t* const inParts = u"ab x ab\nab\nabab ab ab\nx\nab ab\nab";
    const TCase cases[] = {
        {"longer, any case", u"alpha Alpha xalphax\nbeta ALPHA\n\nalpha", u"alpha", u"ALPHA_X", true, false, false, true, 0,
         0, false},
        {"backward from the end", u"alpha Alpha xalphax\nbeta ALPHA\n\nalpha", u"alpha", u"ALPHA_X", false, false,
         false, true, 0, 0, false},
        {"match case, from the caret", u"ab Ab ab\nab aB ab", u"ab", u"c", true, true, false, false, 4, 0, false},
        {"backward from the caret", u"ab Ab ab\nab aB ab", u"ab", u"c", false, false, false, false, 13, 0, false},
        {"whole words beside each other", u"a.a.a a\n..a..", u"a", u"bb", true, false, true, true, 0, 0, false},
        {"whole words, the replacement is the edge", u".. . ..\n... .", u".", u"x", true, false, true, true, 0, 0,
         false},
        {"the same backward", u".. . ..\n... .", u".", u"x", false, false, true, true, 0, 0, false},
        {"whole words, empty replacement", u"a a.a aa a", u"a", u"", true, false, true, true, 0, 0, false},
        {"the replacement holds the text", u"ab ab\nabab", u"ab", u"xaby", true, false, false, true, 0, 0, false},
        {"the same backward", u"ab ab\nabab", u"ab", u"xaby", false, false, false, true, 0, 0, false},
        {"in a selection, shorter", u"aaaa aaaa\naaaa", u"aa", u"", true, false, false, false, 2, 9, true},
        {"in a selection, longer, a hit across its end", u"aaaa aaaa\naaaa", u"aa", u"aaa", true, false, false,
         false, 2, 8, true},
        {"in a selection, backward", u"aaaa aaaa\naaaa", u"aa", u"b", false, false, false, false, 1, 12, true},
        {"outside the code page", u"one \u00e9t\u00e9 one\none", u"one", u"\u0436\U0001F600", true, false, false,
         true, 0, 0, false},
        {"no hit", u"nothing here", u"zz", u"y", true, false, false, true, 3, 0, false},
        {"in parts", inParts, u"ab", u"xaby", true, false, false, true, 0, 0, false, 2},
        {"in parts backward", inParts, u"ab", u"xaby", false, false, false, true, 0, 0, false, 2},
        {"in parts, shorter, from the caret", inParts, u"ab", u"", true, false, false, false, 3, 0, false, 3},
        {"in parts backward from the caret", inParts, u"ab", u"c", false, false, false, false, 30, 0, false, 1},
        {"in parts, a hit a paragraph", u"a\na\na\na\na\na", u"a", u"aaaaaaaaaa", true, false, false, true, 0, 0,
         false, 1},
        {"in parts, a hit a paragraph, backward", u"a\na\na\na\na\na", u"a", u"aaaaaaaaaa", false, false, false,
         true, 0, 0, false, 1},
        {"in parts in a selection", inParts, u"ab", u"xaby", true, false, false, false, 4, 24, true, 2},
        {"in parts, a replacement with a break", inParts, u"ab", u"x\ny", true, false, false, true, 0, 0, false, 2},
        {"cancelled after the first part", inParts, u"ab", u"xaby", true, false, false, true, 0, 0, false, 2, true},
        {"cancelled after the first part, backward", inParts, u"ab", u"xaby", false, false, false, true, 0, 0, false,
         2, true},
        {"cancelled after the first part in a selection", inParts, u"ab", u"c", true, false, false, false, 4, 24,
         true, 1, true},
    };
    struct TCounter : IPlusDocumentListener {
        int Edits = 0;
        void DocumentEdited(TPlusDocument&, const TPlusEdit&) override { ++Edits; }
    };
    struct TState {
        QString Text;
        qsizetype SelStart = 0, SelLength = 0;
        std::vector<TPlusPos> Marks;
        TReplaceOutcome Outcome;
        QString Original, Undone, Redone;
        qsizetype UndoneSel = 0, UndoneLength = 0, RedoneSel = 0;
        int Edits = 0;
        std::vector<qsizetype> HitStarts; // turn by turn: where each hit offered began
        std::vector<std::pair<qsizetype, qsizetype>> Progress; // in one change: each figure and its total
    };
    for (TBrnMemoKind kind : kKinds) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(KindName(kind).toStdString() + ": " + c.name);
            // yes < 0: every answer Yes; else as many, then Cancel.
            const auto run = [&](bool prompt, int yes) {
                auto editor = MakeEditor(kind);
                TCustomPlusMemo& memo = editor->Memo();
                memo.SetText(QString::fromUtf16(c.text));
                memo.ClearUndo();
                if (c.part > 0)
                    memo.SetReplacePart(c.part);
                std::vector<std::unique_ptr<TPlusAnchor>> marks;
                for (qsizetype offset = 0; offset <= memo.TextLength(); offset += 2)
                    marks.push_back(std::make_unique<TPlusAnchor>(memo.Document(), offset));
                memo.SetSelStart(c.selStart);
                memo.SetSelLength(c.selLength);
                TReplaceLoop loop;
                loop.FindText = QString::fromUtf16(c.find);
                loop.ReplaceText = QString::fromUtf16(c.replace);
                loop.Forward = c.forward;
                loop.MatchCase = c.matchCase;
                loop.WholeWord = c.wholeWord;
                loop.FromStart = c.fromStart;
                loop.Prompt = prompt;
                if (c.scoped) {
                    loop.LimitStart = c.selStart;
                    loop.LimitEnd = c.selStart + c.selLength;
                }
                TState state;
                if (prompt) {
                    for (int i = 0; i < (yes < 0 ? 50 : yes); ++i)
                        dialogs.QueueMessageAnswer(mrYes);
                    if (yes >= 0)
                        dialogs.QueueMessageAnswer(mrCancel);
                    loop.OnHit = [&] {
                        state.HitStarts.push_back(std::min(memo.SelStart(), memo.SelStart() + memo.SelLength()));
                    };
                } else {
                    const qint64 unchanged = memo.ChangeCount();
                    loop.Progress = [&, unchanged](qsizetype done, qsizetype total) {
                        state.Progress.emplace_back(done, total);
                        return !c.cancelAfterFirstPart || memo.ChangeCount() == unchanged;
                    };
                }
                TCounter counter;
                memo.Document().AddListener(&counter);
                state.Original = memo.Text();
                state.Outcome = RunReplaceLoop(*editor, loop);
                memo.Document().RemoveListener(&counter);
                dialogs.Clear();
                state.Edits = counter.Edits;
                state.Text = memo.Text();
                state.SelStart = memo.SelStart();
                state.SelLength = memo.SelLength();
                for (const auto& mark : marks)
                    state.Marks.push_back(mark->Pos());
                memo.Undo();
                state.Undone = memo.Text();
                state.UndoneSel = memo.SelStart();
                state.UndoneLength = memo.SelLength();
                memo.Redo();
                state.Redone = memo.Text();
                state.RedoneSel = memo.SelStart();
                return state;
            };
            const TState once = run(false, -1);
            const int made = once.Outcome.Replaced;
            const TState turns = run(true, c.cancelAfterFirstPart ? made : -1);
            EXPECT_EQ(once.Text, turns.Text);
            EXPECT_EQ(once.Marks, turns.Marks);
            EXPECT_EQ(once.Outcome.Replaced, turns.Outcome.Replaced);
            EXPECT_EQ(once.Outcome.Cancelled, c.cancelAfterFirstPart);
            EXPECT_EQ(turns.Outcome.Cancelled, c.cancelAfterFirstPart);
            if (c.cancelAfterFirstPart) {
                // The turns were cancelled at the next hit, which they had
                // selected: the caret goes where they left it after the last
                // replacement made, at its end, or going backward at its start.
                ASSERT_GT(made, 0);
                ASSERT_GT(turns.HitStarts.size(), size_t(made));
                EXPECT_LT(made, QString::fromUtf16(c.text).count(QString::fromUtf16(c.find)));
                EXPECT_EQ(once.Outcome.Hits, made);
                EXPECT_EQ(once.SelStart,
                          turns.HitStarts[size_t(made) - 1] + (c.forward ? QString::fromUtf16(c.replace).size() : 0));
                EXPECT_EQ(once.SelLength, 0);
                // Redo leaves the caret where the last replacement made it.
                EXPECT_EQ(once.RedoneSel, turns.HitStarts[size_t(made) - 1] + QString::fromUtf16(c.replace).size());
            } else {
                EXPECT_EQ(once.SelStart, turns.SelStart);
                EXPECT_EQ(once.SelLength, turns.SelLength);
                EXPECT_EQ(once.Outcome.Hits, turns.Outcome.Hits);
                EXPECT_EQ(once.RedoneSel, turns.RedoneSel);
            }
            if (c.scoped) { // where the selection ends after the run
                EXPECT_EQ(once.Outcome.LimitEnd, turns.Outcome.LimitEnd);
            }
            EXPECT_EQ(once.Undone, once.Original);
            EXPECT_EQ(once.Undone, turns.Undone);
            EXPECT_EQ(once.UndoneSel, turns.UndoneSel);
            EXPECT_EQ(once.UndoneLength, turns.UndoneLength);
            EXPECT_EQ(once.Redone, turns.Redone);
            // The progress: of the text the run started on, never back,
            // and short of the whole while parts are still to come.
            for (size_t i = 0; i < once.Progress.size(); ++i) {
                EXPECT_EQ(once.Progress[i].second, once.Original.size());
                EXPECT_LT(once.Progress[i].first, once.Original.size());
                if (i > 0) {
                    EXPECT_GE(once.Progress[i].first, once.Progress[i - 1].first);
                }
            }
            // At most one edit for each paragraph, however many hits it has
            // (a replacement with a break is made turn by turn).
            if (!QString::fromUtf16(c.replace).contains(u'\n')) {
                EXPECT_LE(once.Edits, QString::fromUtf16(c.text).count(u'\n') + 1);
            }
        }
    }
}

// A long run reports how far it got and may be cancelled: while it looks
// for its hits nothing is replaced yet, and a change made meanwhile (the run
// lets other work go on while its progress window shows) cancels it too;
// while it makes them, what it made stays, as one undo step.
TEST_F(SearchTest, ACancelledReplaceRunStopsWhereItWas)
{
    const auto setUp = [](int lines) {
        auto editor = MakeEditor(mkUnicode);
        editor->Memo().SetText(QString(u"alpha beta\n"_s).repeated(lines));
        editor->Memo().ClearUndo();
        return editor;
    };
    TReplaceLoop loop;
    loop.FindText = u"alpha"_s;
    loop.ReplaceText = u"x"_s;
    loop.FromStart = true;
    // Cancelled while making the hits: the part made stays, and it is the
    // part next to where the run started, whichever way it goes.
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        auto editor = setUp(70000);
        TCustomPlusMemo& memo = editor->Memo();
        const QString before = memo.Text();
        loop.Forward = forward;
        loop.Progress = [](qsizetype done, qsizetype total) { return done <= total / 2; };
        const TReplaceOutcome outcome = RunReplaceLoop(*editor, loop);
        EXPECT_TRUE(outcome.Cancelled);
        EXPECT_EQ(outcome.Replaced, 65536);
        const int lastMade = forward ? 65535 : 70000 - 65536;
        const int firstLeft = forward ? 65536 : lastMade - 1;
        EXPECT_EQ(memo.Paragraph(forward ? 0 : 69999), u"x beta"_s);
        EXPECT_EQ(memo.Paragraph(lastMade), u"x beta"_s);
        EXPECT_EQ(memo.Paragraph(firstLeft), u"alpha beta"_s);
        // After the last replacement made, or before it going backward.
        EXPECT_EQ(memo.SelStart(), memo.Document().OffsetOf(lastMade, forward ? 1 : 0));
        memo.Undo();
        EXPECT_EQ(memo.Text(), before);
        EXPECT_FALSE(memo.CanUndo());
    }
    loop.Forward = true;
    for (bool changeMeanwhile : {false, true}) {
        SCOPED_TRACE(changeMeanwhile ? "changed meanwhile" : "cancelled");
        auto editor = setUp(20000);
        TCustomPlusMemo& memo = editor->Memo();
        const QString before = memo.Text();
        std::vector<qsizetype> seen;
        loop.Progress = [&](qsizetype searched, qsizetype total) {
            seen.push_back(searched);
            EXPECT_EQ(total, before.size());
            if (!changeMeanwhile)
                return seen.size() < 2;
            memo.SetSelStart(0);
            memo.SetSelText(u"typed");
            return true;
        };
        const TReplaceOutcome outcome = RunReplaceLoop(*editor, loop);
        EXPECT_TRUE(outcome.Cancelled);
        EXPECT_EQ(outcome.Replaced, 0);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(memo.Text(), changeMeanwhile ? u"typed"_s + before : before);
        if (!changeMeanwhile) {
            EXPECT_EQ(seen.size(), 2u);
            EXPECT_FALSE(memo.CanUndo());
        }
    }
}

TEST_F(SearchTest, PromptAnswersDecideEachHit)
{
    TReplaceLoop loop;
    loop.FindText = u"aa"_s;
    loop.ReplaceText = u"b"_s;
    loop.FromStart = true;
    loop.Prompt = true;
    // No on every hit: nothing changes, every hit is offered once, also the
    // one just after a declined one.
    for (int i = 0; i < 3; ++i)
        dialogs.QueueMessageAnswer(mrNo);
    TLoopRun run = RunLoop(mkUnicode, u"aa aa aa"_s, 0, 0, loop);
    EXPECT_EQ(run.Text, u"aa aa aa"_s);
    EXPECT_EQ(run.Outcome.Hits, 3);
    EXPECT_EQ(dialogs.Unscripted(), 0);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().back().Message.Message, u"Replace selected text?"_s);
    EXPECT_EQ(dialogs.Shown().back().Message.Buttons, mbYes | mbNo | mbCancel);
    // Yes, then Cancel.
    dialogs.Clear();
    dialogs.QueueMessageAnswer(mrYes);
    dialogs.QueueMessageAnswer(mrCancel);
    run = RunLoop(mkUnicode, u"aa aa aa"_s, 0, 0, loop);
    EXPECT_EQ(run.Text, u"b aa aa"_s);
    EXPECT_TRUE(run.Outcome.Cancelled);
    EXPECT_EQ(dialogs.Shown().size(), 2u);
}

TEST_F(SearchTest, AReplaceRunIsOneUndoStepAndOneChange)
{
    for (bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "prompted" : "not prompted");
        TRecordingSearchHost host;
        TBrnSearchManager manager(host);
        auto editor = MakeEditor(mkUnicode);
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetText(u"one two one two one");
        memo.ClearUndo();
        int changes = 0;
        qsizetype shownAtChange = -1;
        editor->OnTextChange = [&](TBrnCustomMemo*) {
            ++changes;
            shownAtChange = Messages().size();
        };
        editor->EnableChangeEvent();
        if (prompt)
            for (int i = 0; i < 3; ++i)
                dialogs.QueueMessageAnswer(mrYes);
        dialogs.QueueMessageAnswer(mrOk); // the closing message
        TReplaceOptions options;
        options.FindText = u"one"_s;
        options.ReplaceText = u"1"_s;
        options.Prompt = prompt;
        EXPECT_TRUE(manager.ReplaceAllInMemo(*editor, options, false));
        EXPECT_EQ(memo.Text(), u"1 two 1 two 1"_s);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(manager.FoundInRun);
        EXPECT_FALSE(manager.Prompting);
        EXPECT_EQ(Messages().last(), u"Finished Replacing \"one\"\r\n3 occurrences replaced"_s);
        // The page shows its change (its tab's mark) before the closing
        // message waits for the user.
        EXPECT_EQ(shownAtChange, Messages().size() - 1);
        memo.Undo();
        EXPECT_EQ(memo.Text(), u"one two one two one"_s);
        EXPECT_FALSE(memo.CanUndo());
        EXPECT_EQ(host.Status.last(), QString());
        dialogs.Clear();
    }
}

TEST_F(SearchTest, ReplaceAllInMemoClosingMessages)
{
    TRecordingSearchHost host;
    TBrnSearchManager manager(host);
    auto editor = MakeEditor(mkUnicode);
    editor->Memo().SetText(u"abc abc"_s);
    TReplaceOptions options;
    options.FindText = u"zz"_s;
    // Nothing found: the no-match message with the scope.
    EXPECT_TRUE(manager.ReplaceAllInMemo(*editor, options, false));
    EXPECT_EQ(Messages().last(), u"No Match found for \"zz\"\r\nScope: Global"_s);
    // Cancel at the first hit still reports the finished run.
    options.FindText = u"abc"_s;
    options.Prompt = true;
    dialogs.QueueMessageAnswer(mrCancel);
    EXPECT_TRUE(manager.ReplaceAllInMemo(*editor, options, false));
    EXPECT_EQ(Messages().last(), u"Finished Replacing \"abc\"\r\n0 occurrences replaced"_s);
    EXPECT_EQ(editor->Memo().Text(), u"abc abc"_s);
    // With more to follow nothing is shown and the result is false.
    const size_t shown = dialogs.Shown().size();
    options.Prompt = false;
    EXPECT_FALSE(manager.ReplaceAllInMemo(*editor, options, true));
    EXPECT_EQ(dialogs.Shown().size(), shown);
    EXPECT_EQ(editor->Memo().Text(), u" "_s); // an empty replacement removes both
}

// A run cancelled in its progress window between the parts it is made in
// keeps what it replaced, and says how much (with what the editors before it
// in the same run replaced); no further editor is done.
TEST_F(SearchTest, AReplaceRunCancelledPartWaySaysWhatItReplaced)
{
    TRecordingSearchHost host;
    TBrnSearchManager manager(host);
    qint64 now = 0;
    manager.ReplaceClock = [&now] { return now += 1000; };
    TReplaceOptions options;
    options.FindText = u"ab"_s;
    options.ReplaceText = u"x"_s;
    options.MatchCase = true;
    auto before = MakeEditor(mkUnicode);
    auto editor = MakeEditor(mkAnsi);
    for (auto* e : {before.get(), editor.get()}) {
        e->Memo().SetText(u"ab\nab\nab\nab\nab"_s);
        e->Memo().SetReplacePart(2);
    }
    // The first editor of an all-documents run, replaced whole.
    EXPECT_FALSE(manager.ReplaceAllInMemo(*before, options, true));
    EXPECT_FALSE(manager.RunCancelled);
    const qsizetype shown = Messages().size();
    TCustomPlusMemo& memo = editor->Memo();
    const qint64 unchanged = memo.ChangeCount();
    manager.OnReplaceProgress = [&](TCancelDlg& dialog) {
        if (memo.ChangeCount() != unchanged)
            dialog.CancelBtnClick();
    };
    qsizetype shownAtChange = -1;
    editor->OnTextChange = [&](TBrnCustomMemo*) { shownAtChange = Messages().size(); };
    editor->EnableChangeEvent();
    EXPECT_FALSE(manager.ReplaceAllInMemo(*editor, options, true));
    EXPECT_TRUE(manager.RunCancelled);
    EXPECT_EQ(memo.Paragraph(1), u"x"_s);
    EXPECT_EQ(memo.Paragraph(2), u"ab"_s);
    ASSERT_EQ(Messages().size(), shown + 1);
    EXPECT_EQ(Messages().last(), u"Replacing \"ab\" was cancelled\r\n7 occurrences replaced"_s);
    EXPECT_EQ(shownAtChange, shown);
    memo.Undo();
    EXPECT_EQ(memo.Paragraph(0), u"ab"_s);
}

TEST_F(SearchTest, SelectedTextRunGoesForwardWhateverTheDirection)
{
    TRecordingSearchHost host;
    TBrnSearchManager manager(host);
    auto editor = MakeEditor(mkAnsi);
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetText(u"ab ab|ab ab|ab"_s);
    // The selection "ab ab" between the bars, taken backward.
    memo.SetSelStart(11);
    memo.SetSelLength(-5);
    TReplaceOptions options;
    options.FindText = u"ab"_s;
    options.ReplaceText = u"c"_s;
    options.Forward = false;
    options.SelectedText = true;
    options.EntireScope = false;
    dialogs.QueueMessageAnswer(mrOk);
    manager.ReplaceAllInMemo(*editor, options, false);
    EXPECT_EQ(memo.Text(), u"ab ab|c c|ab"_s);
}

// ---------------------------------------------------------------------------
// Histories

TEST_F(SearchTest, AddToHistoryTable)
{
    QComboBox combo;
    combo.setEditable(true);
    AddToHistory(&combo, u"  first  "_s);
    EXPECT_EQ(combo.itemText(0), u"first"_s); // trimmed
    AddToHistory(&combo, QString(300, u'x'));
    EXPECT_EQ(combo.itemText(0).size(), 254);
    for (int i = 0; i < 20; ++i)
        AddToHistory(&combo, QStringLiteral("entry %1").arg(i));
    EXPECT_EQ(combo.count(), 20);
    EXPECT_EQ(combo.findText(u"first"_s), -1); // the oldest went
    // A new entry leaves the box's text; a case variant moves up and shows.
    combo.setEditText(u"typed"_s);
    AddToHistory(&combo, u"new one"_s);
    EXPECT_EQ(combo.currentText(), u"typed"_s);
    AddToHistory(&combo, u"ENTRY 5"_s);
    EXPECT_EQ(combo.itemText(0), u"ENTRY 5"_s);
    EXPECT_EQ(combo.currentText(), u"ENTRY 5"_s);
    EXPECT_EQ(combo.findText(u"entry 5"_s, Qt::MatchCaseSensitive), -1);

    // The registry round trip with blanks, commas and quotes, one value per box.
    QComboBox replace;
    SetHistoryKind(replace, THistoryKind::Replace);
    const QStringList odd = {u"plain"_s, u"two words"_s, u"a,b"_s, u"say \"hi\""_s};
    for (auto it = odd.rbegin(); it != odd.rend(); ++it)
        AddToHistory(&replace, *it);
    EXPECT_EQ(LoadHistory(THistoryKind::Replace), odd);
    EXPECT_EQ(LoadHistory(THistoryKind::Search).first(), u"ENTRY 5"_s);
    EXPECT_EQ(LoadHistory(THistoryKind::Search).size(), 20);
}

TEST(Searches, PatternHolderKeepsItsDataAndTable)
{
    TSearch search;
    EXPECT_EQ(search.LowerCase('A'), 'a');
    EXPECT_EQ(search.LowerCase('1'), '1');
    EXPECT_EQ(search.LowerCase(0xC9), 0xE9); // E acute in the default code page
    const char data[] = "abc";
    search.SetData(data, 3);
    EXPECT_EQ(search.DataEnd(), data + 3);
    search.SetData(data, 0);
    EXPECT_EQ(search.Data(), nullptr);
    EXPECT_EQ(search.DataLength(), 0);
}
