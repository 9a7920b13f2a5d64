// Keys and the mouse on an editor driven through QTest: the current-line
// marker, bullets, shortcuts that swallow their character, the wheel and
// zoom, the gutter's bookmark clicks and the position history.

#include "EditorTestSupport.h"

#include "core/settings/SharedUnitsBuild.h"

#include "platform/memo/PlusStaticFormat.h"

#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

// The fixture stores this in prefs.LineColor. MarkedLines does not use it but compares with each
// editor's own CurrentLineColor.
constexpr TPlusColor kLineColor = 0x00C0FFFF;

// The paragraphs that carry the current-line colour.
std::vector<qsizetype> MarkedLines(const TBrnCustomMemo& editor)
{
    // The result holds zero-based paragraph indexes in ascending order. It can hold several, so
    // comparing it with a one-element vector also proves that no earlier paragraph kept its mark.
    std::vector<qsizetype> marked;
    const TCustomPlusMemo& memo = editor.Memo();
    for (qsizetype par = 0; par < memo.ParagraphCount(); ++par)
        if (memo.ParBackground(par) == editor.CurrentLineColor)
            marked.push_back(par);
    return marked;
}

QString NumberedLines(int paragraphs)
{
    QStringList lines;
    for (int i = 0; i < paragraphs; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

// Delivers one wheel event straight to the viewport. The pixel delta stays null and only the
// vertical angle delta is filled; 120 is one notch of an ordinary wheel, positive when turned away
// from the user. sendEvent returns after the event is handled, so a test can check the result on
// its next line.
void Wheel(TCustomPlusMemo& memo, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, memo.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(memo.viewport(), &event);
}

} // namespace

// Fixes the preferences that would otherwise vary the outcome of these tests. The base constructor
// has loaded prefs by the time this one runs, so the values set here replace the loaded ones, and
// the tests create their editors afterwards.
class KeysTest : public EditorTest
{
protected:
    KeysTest()
    {
        prefs.LineColor = kLineColor;
        prefs.UseVirtualSpacing = false;
        prefs.MatchBrackets = false;
        prefs.UseCustomLineHeight = false;
    }

    // An editor with its caret at pos and the mark on the caret's paragraph.
    void Place(TBrnMemo& editor, const QString& text, TPlusPos pos)
    {
        // The order matters: pos refers to the new text, and MarkCaretParagraph works from the
        // caret, so it has to come after the selection. Passing pos twice gives an empty
        // selection, which is a bare caret.
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetText(text);
        memo.Document().SetSelection(pos, pos);
        editor.MarkCaretParagraph();
        editor.LineMarked = true;
    }
};

// Each row checks the mark twice: inside OnEditorKeyDown, and again after the whole key click. For
// Down from paragraph 0 the mark is expected on 1 already at key down, ahead of the caret. Enter
// and Backspace change the paragraphs themselves, so their mark is still on the old paragraph at
// key down (1, then 2 for Enter; 2, then 1 for Backspace).
TEST_F(KeysTest, CurrentLineMarkerFollowsTheKeys)
{
    const QString abc = QStringLiteral("a\nb\nc");
    // An empty list means different things in the two columns. In AtKeyDown it is a real
    // expectation, that no paragraph is marked at that moment; in After it stands for whatever
    // paragraph the caret ends on, because the length of a page depends on the control's size.
    const struct {
        const char* What;
        QString Text;
        TPlusPos Caret;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::vector<qsizetype> AtKeyDown; // before the memo moves the caret
        std::vector<qsizetype> After;
    } rows[] = {
        {"Down in the middle", abc, {0, 0}, Qt::Key_Down, {}, {1}, {1}},
        {"Down on the last paragraph", abc, {2, 0}, Qt::Key_Down, {}, {2}, {2}},
        {"Up", abc, {1, 0}, Qt::Key_Up, {}, {0}, {0}},
        {"Up on the first paragraph", abc, {0, 1}, Qt::Key_Up, {}, {0}, {0}},
        {"Right at a paragraph's end", abc, {0, 1}, Qt::Key_Right, {}, {1}, {1}},
        {"Left at a paragraph's start", abc, {1, 0}, Qt::Key_Left, {}, {0}, {0}},
        {"Right inside a paragraph", QStringLiteral("ab\nc"), {0, 0}, Qt::Key_Right, {}, {0}, {0}},
        {"Ctrl+End", abc, {0, 0}, Qt::Key_End, Qt::ControlModifier, {2}, {2}},
        {"Ctrl+Home", abc, {2, 1}, Qt::Key_Home, Qt::ControlModifier, {0}, {0}},
        {"Page Down", NumberedLines(40), {0, 0}, Qt::Key_PageDown, {}, {}, {}}, // After: the caret's
        {"Enter at the end", abc, {1, 1}, Qt::Key_Return, {}, {1}, {2}},
        {"Backspace joining two paragraphs", abc, {2, 0}, Qt::Key_Backspace, {}, {2}, {1}},
    };
    for (const auto& row : rows) {
        // A new editor for each row keeps marks and caret state from leaking into the next one.
        TBrnMemo editor;
        Place(editor, row.Text, row.Caret);
        std::vector<qsizetype> atKeyDown;
        editor.OnEditorKeyDown = [&](TBrnCustomMemo* sender, std::uint16_t&, TShiftState) {
            atKeyDown = MarkedLines(*sender);
        };
        QTest::keyClick(&editor.Memo(), row.Key, row.Modifiers);
        EXPECT_EQ(atKeyDown, row.AtKeyDown) << row.What;
        const std::vector<qsizetype> after =
            row.After.empty() ? std::vector<qsizetype>{editor.Memo().CaretPar()} : row.After;
        EXPECT_EQ(MarkedLines(editor), after) << row.What;
        // MarkedParagraph is the editor's own record of the mark; it has to agree with the colours
        // and with the caret.
        EXPECT_EQ(editor.MarkedParagraph, editor.Memo().CaretPar()) << row.What;
    }
}

TEST_F(KeysTest, ShortcutsSwallowTheCharacterTheyWouldType)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"abc");
    // Selects just the "b", so the highlight characters must end up around it and nowhere else.
    memo.SetSelStart(1);
    memo.SetSelLength(1);
    QTest::keyClick(&memo, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral("a") + QChar(pfcHighlight) + u'b' + QChar(pfcHighlight) + u'c')
        << "highlighted, and the backspace of Ctrl+H deleted nothing";
    // A flag still set here would swallow the next character typed, which the "x" below also
    // checks.
    EXPECT_FALSE(editor.SkipNextKey);
    // TextLength counts the two highlight characters as well, so this puts the caret behind the
    // "c".
    memo.SetSelStart(memo.TextLength());
    QTest::keyClick(&memo, Qt::Key_X);
    EXPECT_TRUE(memo.Text().endsWith(u"cx")) << "the next character is typed";

    // Alt keys belong to the menus.
    const QString before = memo.Text();
    QTest::keyClick(&memo, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(memo.Text(), before);
}

// Alt with Shift reaches the control in the program (a block selection
// grows); the syntax editor library swallows it as it does Alt alone.
TEST_F(KeysTest, TheSyntaxEditorLibrarySwallowsAltWithShift)
{
    for (const bool library : {false, true}) {
        // The switch is set before the editor is constructed, so the whole life of the editor
        // falls under one setting.
        SetSyntaxEditorLibraryBuild(library);
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetOptions(memo.Options() | pmoBlockSelection);
        memo.SetText(u"abc");
        memo.SetSelStart(0);
        QTest::keyClick(&memo, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
        // Shift+Alt+Right from column 0 moves the caret to 1 when the key gets through and leaves
        // it at 0 when it is swallowed.
        EXPECT_EQ(memo.CaretCol(), library ? 0 : 1) << library;
    }
    // The setting outlives the editors, so it is put back for the tests that run later in the same
    // process.
    SetSyntaxEditorLibraryBuild(false);
}

TEST_F(KeysTest, EnterContinuesABulletListAndEndsItOnAnEmptyBullet)
{
    // The bullet is two characters long, the sign and a space. Column 5 below is therefore the end
    // of "one" (2 + 3), and a caret at {1, 2} stands just behind a new bullet.
    const QString bullet = QStringLiteral("\u2022 ");
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    Place(editor, bullet + u"one", {0, 5});
    // Place sets up only the text, caret and mark, so the state of a running list is entered by
    // hand: its bullet text, that it is active, and the paragraph it has reached.
    editor.BulletText = bullet;
    editor.BulletActive = true;
    editor.BulletLastLine = 0;

    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(Paragraphs(editor), (QStringList{bullet + u"one", bullet}));
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{1, 2}));
    QTest::keyClicks(&memo, QStringLiteral("two"));
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(Paragraphs(editor), (QStringList{bullet + u"one", bullet + u"two", bullet}));

    // Enter on the bullet alone removes it and ends the list.
    QTest::keyClick(&memo, Qt::Key_Return);
    // The count stays at three paragraphs: this Enter is used up by removing the bullet and adds
    // no break of its own.
    EXPECT_EQ(Paragraphs(editor), (QStringList{bullet + u"one", bullet + u"two", QString()}));
    EXPECT_FALSE(editor.BulletActive);
    EXPECT_FALSE(editor.BulletDeletePending);
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.ParagraphCount(), 4) << "a plain Enter afterwards";

    // An Enter inside a bullet paragraph keeps what followed the caret.
    Place(editor, bullet + u"one two", {0, 5});
    // The list ended above, so it has to be made active again; BulletText still holds the bullet
    // set at the start.
    editor.BulletActive = true;
    editor.BulletLastLine = 0;
    QTest::keyClick(&memo, Qt::Key_Return);
    // The space after the caret moves along with "two", so the new paragraph has two spaces after
    // its bullet sign.
    EXPECT_EQ(Paragraphs(editor), (QStringList{bullet + u"one", bullet + u" two"}));

    // In a read-only text Enter rewrites nothing.
    Place(editor, bullet + u"one", {0, 5});
    // The list is active here as in the first case, which leaves read-only as the reason why Enter
    // adds no bullet.
    editor.BulletActive = true;
    editor.BulletLastLine = 0;
    memo.SetReadOnly(true);
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(Paragraphs(editor), (QStringList{bullet + u"one"}));
}

TEST_F(KeysTest, ZoomStopsAtTwoPointsAndTheWheelScrollsPastTheEnd)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(400, 200);
    memo.show();
    int zooms = 0;
    editor.OnZoom = [&](TBrnCustomMemo*) { ++zooms; };
    QFont font = memo.Font();
    font.setPointSize(3);
    memo.SetFont(font);
    // Turning the wheel forward makes the font smaller. From 3 points the first notch gives 2, the
    // second is held at 2, and the two backward notches give 3 and 4.
    const struct {
        int Delta;
        int Size;
    } rows[] = {{120, 2}, {120, 2}, {-120, 3}, {-120, 4}};
    for (const auto& row : rows) {
        Wheel(memo, row.Delta, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(memo.Font().pointSize(), row.Size) << row.Delta;
        EXPECT_EQ(memo.LineHeight(), 2 * row.Size) << "the line height follows";
    }
    // All four notches are reported, including the one that left the size at 2.
    EXPECT_EQ(zooms, 4);
    EXPECT_EQ(editor.WheelDelta, -120);

    editor.CalculateLineHeight();
    memo.SetLineHeight(20);
    memo.SetText(NumberedLines(10));
    memo.SetTopLine(0);
    Wheel(memo, -120, {});
    EXPECT_EQ(memo.TopLine(), 3) << "three lines further, past the end of the text";
    Wheel(memo, 120, {});
    EXPECT_EQ(memo.TopLine(), 0);
}

TEST_F(KeysTest, GutterClickTogglesTheBookmarkOfTheLineOrSetsTheFirstFreeOne)
{
    // The factory has to be in place before the editor is constructed; otherwise the cast of
    // editor.Gutter to TFakeGutter below would not be valid. The base fixture's destructor resets
    // EditorServices.
    EditorServices().CreateGutter = [](TBrnCustomMemo& editor) {
        return std::make_unique<TFakeGutter>(&editor.Memo());
    };
    TBrnMemo editor;
    auto& gutter = static_cast<TFakeGutter&>(*editor.Gutter);
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetLineHeight(20);
    Place(editor, NumberedLines(6), {0, 2});
    gutter.ToggleBookmark(2, 0, 4, 0);
    // The fake logs direct calls too, so the setup of bookmark 4 is dropped from the log before
    // the clicks are counted.
    gutter.Toggled.clear();
    auto clickLine = [&](int line, TMouseButton button = mbLeft) {
        editor.OnGutterMouseDown(button, {}, 3, line * memo.LineHeight() + 5);
    };

    clickLine(2);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{2, 2})) << "the line clicked, at the column the caret had";
    EXPECT_EQ(MarkedLines(editor), std::vector<qsizetype>{2});
    EXPECT_EQ(gutter.Toggled, std::vector<int>{4});
    EXPECT_EQ(gutter.BookmarkLine(4), -1) << "bookmark 4 removed";

    clickLine(3);
    EXPECT_EQ(gutter.BookmarkLine(0), 3) << "the lowest free bookmark";
    gutter.RefuseAdding = 1;
    gutter.Toggled.clear();
    clickLine(4);
    EXPECT_EQ(gutter.Toggled, (std::vector<int>{1, 2})) << "refused, then the next free one";
    EXPECT_EQ(gutter.BookmarkLine(2), 4);

    gutter.Toggled.clear();
    clickLine(40);
    EXPECT_TRUE(gutter.Toggled.empty()) << "no such line";

    int popups = 0;
    editor.OnGutterPopup = [&](IBrnGutter* sender, TMouseButton) {
        EXPECT_EQ(sender, &gutter);
        ++popups;
    };
    clickLine(1, mbRight);
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(gutter.Toggled.empty());

    // The bookmark list's item: the caret to the bookmark, at the bookmark's
    // column, not at the one it had on another line.
    const TPlusPos mark = memo.Document().PositionOf(gutter.Positions[0]);
    ASSERT_EQ(mark.Par, 3);
    // The caret is put on another paragraph and one column further right, so a jump that kept the
    // old column would be noticed.
    memo.Document().SetSelection({5, mark.Col + 1}, {5, mark.Col + 1});
    editor.OnBookMarkClick(0);
    EXPECT_EQ(memo.Document().Caret(), mark);
    EXPECT_EQ(MarkedLines(editor), std::vector<qsizetype>{3});
    // The jump is recorded too: the newest history item holds the caret position it led to.
    EXPECT_EQ(editor.History->Items().back().SelStart, int(memo.SelStart()));
}

TEST_F(KeysTest, PositionHistoryRecordsClicksAndWalksBackAndForward)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(400, 200);
    memo.show();
    memo.SetLineHeight(20);
    memo.SetText(u"aaaa\nbbbb\ncccc\ndddd");
    TUndo& history = *editor.History;
    // Drops whatever was recorded while the text was set up. The handler is attached only after
    // this, so the changes counted are those of the clicks.
    history.Clear();
    std::vector<std::array<bool, 6>> changes;
    history.OnHistoryChange = [&](TUndo*, bool back, bool forward, bool center, bool ub, bool uf, bool uc) {
        changes.push_back({back, forward, center, ub, uf, uc});
    };
    // Converts the text position to viewport pixels and goes slightly right and down, so that the
    // click falls within the 20-pixel line and not on its edge.
    auto click = [&](TPlusPos pos) {
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, memo.PointOfPos(pos) + QPoint(1, 5));
    };
    click({0, 1});
    click({1, 2});
    click({1, 2}); // the same place again
    click({3, 0});
    // Four clicks leave three items, since the repeated position is not added again.
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(changes.size(), 3u) << "once for each item added";

    changes.clear();
    editor.HistoryBack(true);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{1, 2}));
    EXPECT_EQ(MarkedLines(editor), std::vector<qsizetype>{1});
    ASSERT_EQ(changes.size(), 1u);
    // The array keeps the order of the handler's parameters. From the middle one of three items
    // there is a way both back and forward.
    EXPECT_EQ(changes[0], (std::array<bool, 6>{true, true, false, true, true, false}));
    editor.HistoryBack(true);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{0, 1}));
    editor.HistoryBack(true);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{0, 1})) << "nothing before the first";
    editor.HistoryForward(true);
    editor.HistoryForward(true);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{3, 0}));
    EXPECT_FALSE(history.GoForward(true)) << "at the end";

    changes.clear();
    editor.UpdateHistoryState();
    ASSERT_EQ(changes.size(), 1u);
    // At the newest item the forward flag is false while back remains true.
    EXPECT_EQ(changes[0], (std::array<bool, 6>{true, false, true, true, true, true}));

    // Back from the only item: true, index 0, the caret stays.
    history.Clear();
    history.Add({0, 7, 0, 0});
    // The caret is set away from the item's position 7, so finding it still at 2 shows that GoBack
    // changed the index but did not move the caret.
    memo.SetSelStart(2);
    EXPECT_TRUE(history.GoBack(true));
    EXPECT_EQ(history.Index(), 0);
    EXPECT_EQ(memo.SelStart(), 2);
    EXPECT_FALSE(history.GoBack(true));

    // A hundred items; the 101st distinct position takes the oldest one's place.
    history.Clear();
    // Offsets 0 to 100 make 101 additions. Offset 0 drops out, leaving 1 at the front and 100 at
    // the back; the index of 100 equals the count, one past the newest item.
    for (int offset = 0; offset <= 100; ++offset)
        history.Add({0, offset, 0, 0});
    EXPECT_EQ(history.Count(), 100);
    EXPECT_EQ(history.Items().front().SelStart, 1);
    EXPECT_EQ(history.Items().back().SelStart, 100);
    EXPECT_EQ(history.Index(), 100);
}

// Busy alone is set, with no real load or save, and then each kind of input is tried: typing,
// Enter, a text click, a zooming wheel and a gutter click.
TEST_F(KeysTest, NothingHappensWhileALoadOrSaveRuns)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(400, 200);
    memo.show();
    memo.SetText(u"abc\ndef");
    // Both baselines are read after the setup, so the test does not depend on how many items or
    // what font size the setup left.
    const int items = editor.History->Count();
    const int size = memo.Font().pointSize();
    editor.Busy = true;
    QTest::keyClick(&memo, Qt::Key_X);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, memo.PointOfPos({1, 2}));
    Wheel(memo, 120, Qt::ShiftModifier | Qt::ControlModifier);
    editor.OnGutterMouseDown(mbLeft, {}, 0, 0);
    EXPECT_EQ(Paragraphs(editor), (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
    EXPECT_EQ(editor.History->Count(), items);
    EXPECT_EQ(memo.Font().pointSize(), size);
    // The press must not be remembered either, or the editor would still think the button held
    // once Busy ends.
    EXPECT_FALSE(editor.MouseIsDown);
}
