// Scrolling the caret towards the middle, a split pair kept in step, and the
// compare view: entering and leaving it, marking blocks, stepping from
// difference to difference.

#include "EditorTestSupport.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

// The lines are joined, not ended, with a line feed, so the text has exactly as many paragraphs as
// asked for and no empty one at the end. Each line gets width extra characters: Numbered(300, 200)
// makes lines too wide for the view, which the horizontal scroll tests need, while width 0 adds
// nothing.
QString Numbered(int paragraphs, int width = 0)
{
    QStringList lines;
    for (int i = 0; i < paragraphs; ++i)
        lines << QStringLiteral("line %1").arg(i) + QString(width, u'x');
    return lines.join(u'\n');
}

// The differences as the comparison colours them.
constexpr TPlusColor D1 = 0xE0E0E0;
// Three different values, because a change of colour between neighbouring rows starts a new block:
// a D2 row followed by a D3 row counts as two differences, two D1 rows as one.
constexpr TPlusColor D2 = 0xF7F3FF;
constexpr TPlusColor D3 = 0xFFF3ED;

// Paints from paragraph 0 on, one colour per entry, so the text must be set first and have at
// least as many paragraphs as the vector has entries.
void Colour(TBrnCustomMemo& editor, const std::vector<TPlusColor>& colours)
{
    for (size_t par = 0; par < colours.size(); ++par)
        editor.Memo().SetParBackground(qsizetype(par), colours[par]);
}

// Gives one entry for every paragraph the editor has now, so comparing the result with an expected
// vector checks the number of paragraphs as well as their colours.
std::vector<TPlusColor> Colours(const TBrnCustomMemo& editor)
{
    std::vector<TPlusColor> colours;
    for (qsizetype par = 0; par < editor.Memo().ParagraphCount(); ++par)
        colours.push_back(editor.Memo().ParBackground(par));
    return colours;
}

// The point is that of column 1, moved a little right and down so that it lies inside the row and
// not on its edge. Mouse events go to the viewport, whose coordinates the point is used in.
void ClickParagraph(TCustomPlusMemo& memo, qsizetype par)
{
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, memo.PointOfPos({par, 1}) + QPoint(1, 3));
}

// Sends what Qt delivers for a real double click: press, release, double click, release. The
// ordinary click at the start therefore marks its row first, and the double click has to widen
// that mark to the block.
void DoubleClickParagraph(TCustomPlusMemo& memo, qsizetype par)
{
    ClickParagraph(memo, par);
    // Worked out again after the click, so that the double click still hits the paragraph if the
    // click scrolled the view.
    const QPoint at = memo.PointOfPos({par, 1}) + QPoint(1, 3);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, memo.viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo.viewport(), &dbl);
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class ScrollCompareTest : public EditorTest
{
protected:
    // The fixture is constructed before each test body runs, so these settings are in place before
    // any editor exists.
    ScrollCompareTest()
    {
        prefs.MatchBrackets = false;
        prefs.UseCustomLineHeight = false;
    }

    // Gives every editor the same geometry, so that the top lines of two panes can be compared
    // directly. At 200 pixels of height and 20 per line, no more than ten whole lines fit, and
    // texts of 60 lines or more leave plenty to scroll.
    void Show(TBrnCustomMemo& editor, const QString& text)
    {
        TCustomPlusMemo& memo = editor.Memo();
        memo.resize(400, 200);
        memo.show();
        memo.SetLineHeight(20);
        memo.SetText(text);
    }

    // The check on a pair of Unicode editors, then on a pair of ANSI ones.
    template <class TCheck>
    static void ForBothKinds(TCheck&& check)
    {
        {
            // The trace and the two editors live only in this block: a failure inside the check
            // names the kind of editor, and the first pair is gone before the second is made.
            SCOPED_TRACE("Unicode editors");
            TBrnMemo a;
            TBrnMemo b;
            check(a, b);
        }
        {
            SCOPED_TRACE("ANSI editors");
            TBrnMemoAnsi a;
            TBrnMemoAnsi b;
            check(a, b);
        }
    }

    // Links and locks both directions, since a scroll is forwarded by the editor it happens in:
    // clearing ScrollSync in one later stops what that one sends. Each editor is given only the
    // address of the other, so the caller keeps both alive while they are in use.
    static void Pair(TBrnCustomMemo& a, TBrnCustomMemo& b)
    {
        a.SetPartnerMemo(&b);
        b.SetPartnerMemo(&a);
        a.ScrollSync = true;
        b.ScrollSync = true;
    }
};

TEST_F(ScrollCompareTest, ScrollToMiddleMovesTheCaretAwayFromTheEdges)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    Show(editor, Numbered(100));
    const int height = memo.viewport()->height();
    const int visible = memo.VisibleLines();

    // The caret is put on the last line in view. With a viewport of, say, 200 pixels and lines of
    // 20, it has to end at most 100 pixels down but more than 80: scrolling stops with the first
    // line step that brings it into the upper half.
    memo.SetTopLine(10);
    memo.SetCaretLine(10 + visible - 1);
    editor.ScrollToMiddle();
    EXPECT_LE(memo.CaretPoint().y(), height / 2) << "the last visible line goes to the upper half";
    EXPECT_GT(memo.CaretPoint().y(), height / 2 - memo.LineHeight()) << "one line at a time";

    // The other edge: the caret is on the top line and the text has to move down. With the same
    // 200 pixels the quarter is at 50, so the caret ends at 60, the first whole line at or below
    // it.
    memo.SetTopLine(50);
    memo.SetCaretLine(50);
    editor.ScrollToMiddle();
    EXPECT_GE(memo.CaretPoint().y(), height / 4) << "the first visible line goes a quarter down";
    EXPECT_LT(memo.CaretPoint().y(), height / 4 + memo.LineHeight());

    memo.SetTopLine(1);
    memo.SetCaretLine(1);
    editor.ScrollToMiddle();
    EXPECT_EQ(memo.TopLine(), 0) << "up to the start of the text";

    // The caret is again above the quarter, but one line below the top. Only a caret on the edge
    // line itself sets off the scroll, so the view must not move.
    memo.SetTopLine(50);
    memo.SetCaretLine(51);
    editor.ScrollToMiddle();
    EXPECT_EQ(memo.TopLine(), 50) << "the second visible line stays";
}

TEST_F(ScrollCompareTest, SplitPairScrollsInStepOnceWithoutEcho)
{
    TBrnMemo a;
    TBrnMemo b;
    Show(a, Numbered(300, 200));
    Show(b, Numbered(300, 200));
    Pair(a, b);
    // Both editors count their own scroll events. An echo from the partner would show as a second
    // event in the first editor, or as a top line of 2 after a single step.
    int aScrolls = 0;
    int bScrolls = 0;
    a.OnEditorVScroll = [&](TBrnCustomMemo*) { ++aScrolls; };
    b.OnEditorVScroll = [&](TBrnCustomMemo*) { ++bScrolls; };

    // triggerAction acts as a user working the bar does, and that is the path that forwards.
    // Setting the top line directly is not forwarded.
    a.Memo().verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(a.Memo().TopLine(), 1);
    EXPECT_EQ(b.Memo().TopLine(), 1) << "the partner followed one line, and did not send it back";
    EXPECT_EQ(aScrolls, 1);
    EXPECT_EQ(bScrolls, 1);
    EXPECT_TRUE(a.ScrollSync && b.ScrollSync);
    // Whatever state the forwarding raises while it runs must be down again when the action
    // returns, and the lock must still be on in both editors.
    EXPECT_FALSE(a.ForwardingVScroll || b.ForwardingVScroll || a.SuppressEnterEvent || b.SuppressEnterEvent);

    // The same from the other side. The page size depends on the view, so only the agreement of
    // the two is checked, and each counter goes up by exactly one.
    b.Memo().verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(a.Memo().TopLine(), b.Memo().TopLine());
    EXPECT_EQ(aScrolls, 2);
    EXPECT_EQ(bScrolls, 2);

    a.Memo().horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Without this the next check could pass with both offsets at 0.
    ASSERT_GT(a.Memo().HScrollOffset(), 0);
    EXPECT_EQ(b.Memo().HScrollOffset(), a.Memo().HScrollOffset());

    // Horizontal forwarding off: vertical scrolls still go across.
    a.SyncHorizontal = false;
    const int bOffset = b.Memo().HScrollOffset();
    a.Memo().horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(b.Memo().HScrollOffset(), bOffset);
    a.Memo().verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(b.Memo().TopLine(), a.Memo().TopLine());

    // Without sync nothing goes across.
    a.ScrollSync = false;
    a.Memo().verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The two were level before this step, so the partner that stayed behind is exactly one line
    // short. The explicit call below reports false because there is no lock to act on.
    EXPECT_EQ(b.Memo().TopLine(), a.Memo().TopLine() - 1);
    EXPECT_FALSE(a.SyncPartnerScroll());
}

TEST_F(ScrollCompareTest, PositionsBeyondSixteenBitsReachThePartnerWhole)
{
    TBrnMemo a;
    TBrnMemo b;
    Show(a, Numbered(100000));
    Show(b, Numbered(100000));
    Pair(a, b);
    // 80000 does not fit in 16 bits: cut to them it would arrive as 80000 - 65536 = 14464. The
    // 70000 further down would become 4464.
    a.Memo().ScrollBy(Qt::Vertical, sbThumbPosition, 80000);
    EXPECT_EQ(a.Memo().TopLine(), 80000);
    EXPECT_EQ(b.Memo().TopLine(), 80000);

    a.Memo().SetTopLine(70000); // not through a bar: not forwarded
    EXPECT_EQ(b.Memo().TopLine(), 80000);
    // The explicit call sends the present top line across, which makes good the move that no bar
    // forwarded.
    EXPECT_TRUE(a.SyncPartnerScroll());
    EXPECT_EQ(b.Memo().TopLine(), 70000);
    EXPECT_TRUE(b.ScrollSync);
}

TEST_F(ScrollCompareTest, ScrollToMiddleBringsAUnicodePartnerAlongButNotAnAnsiOne)
{
    for (int kind : {mkUnicode, mkAnsi}) {
        std::unique_ptr<TBrnCustomMemo> a;
        std::unique_ptr<TBrnCustomMemo> b;
        if (kind == mkAnsi) {
            a = std::make_unique<TBrnMemoAnsi>();
            b = std::make_unique<TBrnMemoAnsi>();
        } else {
            a = std::make_unique<TBrnMemo>();
            b = std::make_unique<TBrnMemo>();
        }
        Show(*a, Numbered(100));
        Show(*b, Numbered(100));
        Pair(*a, *b);
        a->Memo().SetCaretLine(60);
        a->ScrollToMiddle();
        // The view has to have moved, or the partner's top line of 0 would prove nothing for
        // either kind.
        ASSERT_GT(a->Memo().TopLine(), 0);
        if (kind == mkAnsi)
            EXPECT_EQ(b->Memo().TopLine(), 0);
        else
            EXPECT_EQ(b->Memo().TopLine(), a->Memo().TopLine());
        // Scroll bars are forwarded in both kinds.
        b->Memo().SetTopLine(7);
        // The partner goes from 7 to 8 wherever the first editor stands: a bar passes its step on,
        // not its position. Two views that start apart therefore stay apart when scrolled by a
        // bar.
        a->Memo().verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(b->Memo().TopLine(), 8);
    }
}

TEST_F(ScrollCompareTest, CompareModeKeepsTheTextAndGivesItBackOnLeaving)
{
    TBrnMemo a;
    TBrnMemo b;
    Show(a, QStringLiteral("x\ny"));
    Show(b, QStringLiteral("x\nz"));
    Pair(a, b);
    // The font and line height are changed before the partner starts comparing, because it takes
    // them over on entering.
    QFont font = a.Memo().Font();
    font.setPointSize(15);
    a.Memo().SetFont(font);
    a.Memo().SetLineHeight(33);
    b.SplitMemo = true;

    b.SetCompareMode(true);
    EXPECT_TRUE(b.Memo().DisplayOnly());
    EXPECT_EQ(b.Memo().Font().pointSize(), 15) << "the split half takes its partner's font";
    EXPECT_EQ(b.Memo().LineHeight(), 33);
    QTest::keyClick(&b.Memo(), Qt::Key_Q);
    EXPECT_EQ(Paragraphs(b), (QStringList{QStringLiteral("x"), QStringLiteral("z")})) << "display only";

    // What the comparison does to the lines and their colours.
    b.Memo().Lines().Assign({QStringLiteral("x"), QString(), QStringLiteral("z")});
    Colour(b, {pcNoColor, D1, D2});
    b.SetCompareMode(true); // asked again: the text from before the comparison stays the one kept
    // An index into the three aligned rows. The text given back has only paragraphs 0 and 1, so
    // the caret has to be brought back into range and ends on 1.
    b.CompareParagraph = 2;
    b.SetCompareMode(false);
    EXPECT_EQ(Paragraphs(b), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    EXPECT_EQ(Colours(b), (std::vector<TPlusColor>{pcNoColor, pcNoColor}));
    EXPECT_FALSE(b.Memo().DisplayOnly());
    EXPECT_EQ(b.Memo().CaretPar(), 1) << "the caret stays near the last difference";

    // An editor that is not comparing keeps its text.
    a.SetCompareMode(false);
    EXPECT_EQ(Paragraphs(a), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

// A copy written while comparing (for mail, or the question at close) holds
// the document's own text, and the view it was written from stays as the
// comparison wants it: display only, for typed text would be lost when the
// comparison gives the text back.
TEST_F(ScrollCompareTest, SavingWhileComparingLeavesTheViewDisplayOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TBrnMemo a;
    Show(a, QStringLiteral("x\ny"));
    a.SetCompareMode(true);
    a.Memo().Lines().Assign({QStringLiteral("x"), QString(), QStringLiteral("y")});
    // Run after each way of saving. The key press must leave all three aligned rows, filler
    // included, which also shows that the save did not put the document's own text into the view.
    const auto typingChangesNothing = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(a.Memo().DisplayOnly());
        QTest::keyClick(&a.Memo(), Qt::Key_Q);
        EXPECT_EQ(Paragraphs(a), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("y")}));
    };
    const QString copy = folder.filePath(QStringLiteral("copy.txt"));
    ASSERT_TRUE(a.SaveToFile(copy));
    typingChangesNothing("a copy");
    QString message;
    const QString saved = folder.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(a.SaveFile(saved, message, eiUTF8, lbUnix));
    typingChangesNothing("a save");
    for (const QString& file : {copy, saved}) {
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        // Two lines and one break. Had the filler row been written, the file would hold two breaks
        // in a row.
        EXPECT_EQ(read.readAll(), QByteArray("x\ny"));
    }
    a.SetCompareMode(false);
    EXPECT_FALSE(a.Memo().DisplayOnly());
}

// The comparison rewrites the text with filler lines and the restore puts it
// back; neither is a change of the user's, so neither may be undone.
TEST_F(ScrollCompareTest, UndoAfterLeavingCompareNeverBringsTheAlignedLinesBack)
{
    for (const bool typedBefore : {false, true}) {
        SCOPED_TRACE(typedBefore ? "with an edit before" : "without history");
        TBrnMemo a;
        Show(a, QStringLiteral("x\ny"));
        // Drops the history left by setting the text, so that without an edit there is nothing at
        // all to undo.
        a.Memo().ClearUndo();
        if (typedBefore) {
            a.Memo().SetSelStart(1);
            a.Memo().TypeText(u"1");
        }
        const QStringList before = Paragraphs(a);
        a.SetCompareMode(true);
        // Two filler rows between the document's own lines, where a stray undo step would be plain
        // to see.
        a.Memo().Lines().Assign({before[0], QString(), QString(), before[1]});
        a.SetCompareMode(false);
        ASSERT_EQ(Paragraphs(a), before);

        EXPECT_EQ(a.Memo().CanUndo(), typedBefore);
        // With an edit before, this takes back the typed "1", turning "x1" into "x". Without
        // history it does nothing, so both cases arrive at the same text. The second undo finds no
        // further step, and the redo brings back the text as it was before comparing.
        a.Memo().Undo();
        EXPECT_EQ(Paragraphs(a), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        a.Memo().Undo();
        EXPECT_EQ(Paragraphs(a), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        a.Memo().Redo();
        EXPECT_EQ(Paragraphs(a), before);
    }
}

TEST_F(ScrollCompareTest, NextAndPreviousDifferenceVisitEachBlockOnceInBothEditors)
{
    TBrnMemo a;
    TBrnMemo b;
    Show(a, Numbered(12));
    Show(b, Numbered(12));
    Pair(a, b);
    a.SetCompareMode(true);
    b.SetCompareMode(true);
    // A row painted in the editor's own background colour is no difference. Row 6 of the layout
    // has it, and the steps below pass over it from 5 to 7.
    const TPlusColor window = a.Memo().Color();
    const std::vector<TPlusColor> layout = {pcNoColor, D1, D1, pcNoColor, D2, D3, window,
                                            D1,        pcNoColor, pcNoColor, D2, pcNoColor};
    Colour(a, layout);
    Colour(b, layout);

    ClickParagraph(a.Memo(), 0);
    EXPECT_EQ(a.Memo().ParBackground(0), GotoLineColor);
    EXPECT_EQ(b.Memo().ParBackground(0), GotoLineColor) << "the partner marks the same line";

    // Every step also checks that the caret, the recorded paragraph and the partner's recorded
    // paragraph agree, so the sequences below hold for both editors.
    auto step = [&](bool forward) {
        forward ? a.NextDifference() : a.PreviousDifference();
        EXPECT_EQ(a.CompareParagraph, a.Memo().CaretPar());
        EXPECT_EQ(b.CompareParagraph, a.CompareParagraph);
        return a.CompareParagraph;
    };
    std::vector<int> visited;
    for (int i = 0; i < 6; ++i)
        visited.push_back(step(true));
    EXPECT_EQ(visited, (std::vector<int>{1, 4, 5, 7, 10, 10})) << "the last block keeps the caret";
    visited.clear();
    for (int i = 0; i < 5; ++i)
        visited.push_back(step(false));
    // Going back, a block is entered at its last row: the block of rows 1 and 2 is met at 2,
    // though going forward it was met at 1. At the first block the caret stays, as it does at the
    // last.
    EXPECT_EQ(visited, (std::vector<int>{7, 5, 4, 2, 2}));

    // Only the current difference carries the marker; the others have their colours back.
    std::vector<TPlusColor> expected = layout;
    expected[0] = pcNoColor;
    expected[2] = GotoLineColor;
    EXPECT_EQ(Colours(a), expected);
    EXPECT_EQ(Colours(b), expected);

    // From wherever the keyboard put the caret, not from the difference
    // marked last: the nearest difference that way.
    const struct
    {
        qsizetype Caret;
        bool Forward;
        int Expected;
    } moves[] = {{11, false, 10}, {9, false, 7}, {6, false, 5}, {0, true, 1}, {8, true, 10}, {4, true, 5}};
    for (const auto& move : moves) {
        a.Memo().SetCaretPar(move.Caret);
        EXPECT_EQ(step(move.Forward), move.Expected) << "from " << move.Caret;
    }
}

// Keys and commands that move the caret in either editor take the compare
// marker, the partner's view and the compare bar along, as a click does, and
// leave the difference colours as they were.
TEST_F(ScrollCompareTest, KeyboardMovesInCompareKeepBothSidesInStep)
{
    const auto check = [this](TBrnCustomMemo& a, TBrnCustomMemo& b) {
        Show(a, Numbered(60));
        Show(b, Numbered(60));
        Pair(a, b);
        a.SetCompareMode(true);
        b.SetCompareMode(true);
        // Odd rows get D1 and even ones D2, so the neighbours 30 and 31 are two differences and
        // not one block.
        std::vector<TPlusColor> layout(60, pcNoColor);
        for (qsizetype par : {4, 10, 30, 31, 57})
            layout[size_t(par)] = par % 2 ? D1 : D2;
        Colour(a, layout);
        Colour(b, layout);
        // Collects the editor behind each report. Every move must leave exactly one entry, the
        // editor that was moved; a partner that only follows must not report.
        std::vector<const TBrnCustomMemo*> reported;
        for (TBrnCustomMemo* editor : {&a, &b})
            editor->OnCompareCaretMove = [&reported](TBrnCustomMemo* sender) { reported.push_back(sender); };
        // The layout with the marker on one row, in both editors.
        const auto markedAt = [&layout](qsizetype par) {
            std::vector<TPlusColor> colours = layout;
            colours[size_t(par)] = GotoLineColor;
            return colours;
        };
        ClickParagraph(a.Memo(), 10);
        ASSERT_EQ(Colours(b), markedAt(10));

        const struct
        {
            bool Right; // in the partner's pane
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            // -1 stands for a place that depends on how many lines a page has; then it is only
            // checked that the caret moved. The moves build on each other, each starting where the
            // one before left its pane.
            qsizetype Caret;
        } moves[] = {
            {false, Qt::Key_End, Qt::ControlModifier, 59}, {false, Qt::Key_Up, {}, 58},
            {false, Qt::Key_PageUp, {}, -1},               {true, Qt::Key_Home, Qt::ControlModifier, 0},
            {true, Qt::Key_PageDown, {}, -1},              {true, Qt::Key_Down, {}, -1},
        };
        for (const auto& move : moves) {
            TBrnCustomMemo& editor = move.Right ? b : a;
            TBrnCustomMemo& partner = move.Right ? a : b;
            const qsizetype before = editor.Memo().CaretPar();
            reported.clear();
            QTest::keyClick(&editor.Memo(), move.Key, move.Modifiers);
            const qsizetype caret = editor.Memo().CaretPar();
            SCOPED_TRACE(testing::Message() << (move.Right ? "right " : "left ") << move.Key << " to " << caret);
            if (move.Caret >= 0)
                EXPECT_EQ(caret, move.Caret);
            else
                EXPECT_NE(caret, before);
            EXPECT_EQ(partner.Memo().TopLine(), editor.Memo().TopLine());
            EXPECT_EQ(Colours(a), markedAt(caret));
            EXPECT_EQ(Colours(b), markedAt(caret));
            EXPECT_EQ(reported, (std::vector<const TBrnCustomMemo*>{&editor}));
        }

        // A command that moves the caret and marks its line (Go to line, Find).
        a.Memo().SetCaretPar(30);
        a.ScrollToMiddle();
        a.MarkCaretParagraph();
        EXPECT_EQ(Colours(a), markedAt(30));
        EXPECT_EQ(Colours(b), markedAt(30));
        EXPECT_EQ(b.Memo().TopLine(), a.Memo().TopLine());
        // Next Difference goes on from there.
        a.NextDifference();
        EXPECT_EQ(a.Memo().CaretPar(), 31);
        EXPECT_EQ(Colours(b), markedAt(31));
    };
    ForBothKinds(check);
}

// Outside a comparison too (a split view, a document put beside another to
// compare with), the keys and the wheel that scroll one view bring a locked
// partner along, in either direction, past the end of the text as well; an
// unlocked partner stays where it is.
TEST_F(ScrollCompareTest, KeysAndTheWheelBringALockedPartnerAlongOutsideAComparison)
{
    // A delta of 120 is one notch of an ordinary wheel, and a negative one scrolls towards the
    // end. The event is sent straight to the viewport and handled before the call returns.
    const auto wheel = [](TCustomPlusMemo& memo, int delta) {
        const QPointF at(10, 10);
        QWheelEvent event(at, memo.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(memo.viewport(), &event);
    };
    const auto check = [&](TBrnCustomMemo& a, TBrnCustomMemo& b) {
        Show(a, Numbered(200));
        Show(b, Numbered(200));
        Pair(a, b);
        const struct
        {
            bool Right; // in the partner's pane
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            int Wheel; // a wheel turn instead of a key
        } moves[] = {
            {false, Qt::Key_End, Qt::ControlModifier, 0},
            {false, {}, {}, -120}, // past the end
            {false, {}, {}, 120},  // back from past the end
            {false, Qt::Key_PageUp, {}, 0},
            {true, Qt::Key_Home, Qt::ControlModifier, 0},
            {true, Qt::Key_PageDown, {}, 0},
            {true, Qt::Key_PageDown, {}, 0},
        };
        for (const bool locked : {true, false}) {
            a.ScrollSync = b.ScrollSync = locked;
            // The views start 100 lines apart, so the first locked move can level them only by
            // passing on its position. A forwarded step would keep the distance.
            a.Memo().SetTopLine(0);
            b.Memo().SetTopLine(100);
            for (const auto& move : moves) {
                TBrnCustomMemo& editor = move.Right ? b : a;
                TBrnCustomMemo& partner = move.Right ? a : b;
                const qsizetype before = editor.Memo().TopLine();
                const qsizetype partnerBefore = partner.Memo().TopLine();
                if (move.Wheel)
                    wheel(editor.Memo(), move.Wheel);
                else
                    QTest::keyClick(&editor.Memo(), move.Key, move.Modifiers);
                SCOPED_TRACE(testing::Message() << (locked ? "locked, " : "free, ") << (move.Right ? "right " : "left ")
                                                << move.Key << " wheel " << move.Wheel);
                // A move that did not scroll its own view would prove nothing about the partner.
                // This is why the order of the moves matters: each one leaves the next some room
                // to scroll.
                ASSERT_NE(editor.Memo().TopLine(), before) << "the move scrolls its own view";
                EXPECT_EQ(partner.Memo().TopLine(), locked ? editor.Memo().TopLine() : partnerBefore);
            }
            // Forwarding may not leave the lock changed in either editor, whether it was on or
            // off.
            EXPECT_EQ(a.ScrollSync, locked);
            EXPECT_EQ(b.ScrollSync, locked);
        }
    };
    ForBothKinds(check);
}

TEST_F(ScrollCompareTest, DoubleClickMarksTheBlockAndTheNextClickGivesItsColoursBack)
{
    TBrnMemo a;
    TBrnMemo b;
    Show(a, Numbered(6));
    Show(b, Numbered(6));
    Pair(a, b);
    a.SetCompareMode(true);
    b.SetCompareMode(true);
    const std::vector<TPlusColor> layout = {pcNoColor, D1, D1, pcNoColor, D2, D2};
    Colour(a, layout);
    Colour(b, layout);
    const TPlusColor M = GotoLineColor;

    DoubleClickParagraph(a.Memo(), 1);
    EXPECT_TRUE(a.CompareBlockMarked);
    EXPECT_EQ(Colours(a), (std::vector<TPlusColor>{pcNoColor, M, M, pcNoColor, D2, D2}));
    // Only the editor that was clicked marks the whole block. The partner marks just row 1, the
    // row clicked, and keeps the difference colour on row 2.
    EXPECT_EQ(Colours(b), (std::vector<TPlusColor>{pcNoColor, M, D1, pcNoColor, D2, D2}));

    ClickParagraph(a.Memo(), 3);
    EXPECT_FALSE(a.CompareBlockMarked);
    // The click gives both rows of the block their D1 back before it marks row 3, and the
    // partner's single marked row is restored in the same way.
    EXPECT_EQ(Colours(a), (std::vector<TPlusColor>{pcNoColor, D1, D1, M, D2, D2}));
    EXPECT_EQ(Colours(b), (std::vector<TPlusColor>{pcNoColor, D1, D1, M, D2, D2}));

    // A block that runs to the last paragraph ends there.
    DoubleClickParagraph(a.Memo(), 5);
    // Both bounds are inclusive. The click was on row 5, the last of six, so the search for the
    // start goes back to 4 and the one for the end has to stop at the end of the text.
    EXPECT_EQ(a.CompareBlockFirst, 4);
    EXPECT_EQ(a.CompareBlockLast, 5);
    EXPECT_EQ(Colours(a), (std::vector<TPlusColor>{pcNoColor, D1, D1, pcNoColor, M, M}));
}
