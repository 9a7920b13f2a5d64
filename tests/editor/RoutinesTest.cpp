// The routines both editor kinds share: shortcut keys, the paragraphs of a
// selection and the bracket marks.

#include "EditorTestSupport.h"

#include "platform/memo/PlusStaticFormat.h"

#include <QContextMenuEvent>
#include <QCoreApplication>

using RoutinesTest = EditorTest;

// Runs the routines that take an editor by its base class together with a kind number, and checks
// what they do to the key, the text, the selection and the bracket fields. The shortcut handler
// reports in two ways, by its return value and by the key it gets by reference, and callers must
// not take one for the other. A kind number that fits no editor leaves the caller's values
// untouched. Texts are short enough for the expected offsets to be counted by hand.
TEST_F(RoutinesTest, CtrlLetterShortcuts)
{
    const struct {
        std::uint16_t Key;
        TShiftState Shift;
        bool StaticFormat;
        bool Block;
        // 0 means the key was used up. That is separate from Result: Ctrl+B without static format
        // clears the key but returns false, as no format was applied.
        std::uint16_t KeyAfter;
        bool Result;
        QString TextAfter;
    } rows[] = {
        {'B', ssCtrl, true, false, 0, true, QString(pfcBold) + u"ab" + QChar(pfcBold) + u"\ncd"},
        {'I', ssCtrl, true, false, 0, true, QString(pfcItalic) + u"ab" + QChar(pfcItalic) + u"\ncd"},
        {'B', ssCtrl, false, false, 0, false, QStringLiteral("ab\ncd")},
        {'B', ssCtrl | ssShift, true, false, 'B', false, QStringLiteral("ab\ncd")},
        {'Q', ssCtrl, true, false, 'Q', false, QStringLiteral("ab\ncd")},
        {'U', ssCtrl, true, true,  0, true,
         QString(pfcUnderline) + u"a" + QChar(pfcUnderline) + u"b\n" + QChar(pfcUnderline) + u"c" +
             QChar(pfcUnderline) + u"d"},
    };
    // The kind passed to the handler has to match the class built below, so both come from this
    // one loop variable.
    for (int kind : {mkUnicode, mkAnsi}) {
        for (const auto& row : rows) {
            std::unique_ptr<TBrnCustomMemo> editor;
            if (kind == mkUnicode)
                editor = std::make_unique<TBrnMemo>();
            else
                editor = std::make_unique<TBrnMemoAnsi>();
            TCustomPlusMemo& memo = editor->Memo();
            memo.SetStaticFormat(row.StaticFormat);
            memo.SetText(u"ab\ncd");
            memo.SetLineBreak(pbLF);
            if (row.Block) {
                // The block covers column 0 to 1 in paragraphs 0 and 1, that is "a" and "c". Each
                // piece gets its own pair of format characters, since a block is not one run of
                // text.
                memo.SetBlockBounds({0, 0, 1, 1});
            } else {
                memo.SetSelStart(0);
                memo.SetSelLength(2);
            }
            std::uint16_t key = row.Key;
            EXPECT_EQ(HandleEditorShortcut(*editor, key, row.Shift, kind), row.Result) << char(row.Key);
            EXPECT_EQ(key, row.KeyAfter) << char(row.Key);
            EXPECT_EQ(memo.Text(), row.TextAfter) << char(row.Key);
            if (row.Block) {
                // A single Undo must remove the format characters from both lines.
                memo.Undo();
                EXPECT_EQ(memo.Text(), QStringLiteral("ab\ncd")) << "the block format undoes as one step";
            }
        }
    }
    TBrnMemo editor;
    editor.Memo().SetText(u"abc");
    std::uint16_t key = 'A';
    EXPECT_FALSE(HandleEditorShortcut(editor, key, ssCtrl, 3)) << "no such editor kind";
    EXPECT_EQ(key, 'A');
    // The same key with a valid kind selects the whole text and clears the key, yet the result is
    // still false.
    EXPECT_FALSE(HandleEditorShortcut(editor, key, ssCtrl, mkUnicode));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(editor.Memo().SelText(), QStringLiteral("abc"));
}

TEST_F(RoutinesTest, CtrlAltUpAndDownGoToTheWholeWordBeforeOrAfter)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"foo foobar\nfoo x foo");
    // With LF a break counts as one character, so the second line starts at offset 11, its last
    // "foo" covers 17 to 20, and the text length is 20.
    memo.SetLineBreak(pbLF);
    const qsizetype lastFoo = memo.TextLength() - 1; // inside the last "foo"

    memo.SetSelStart(lastFoo);
    std::uint16_t key = VK_DOWN;
    EXPECT_FALSE(HandleEditorShortcut(editor, key, ssCtrl | ssAlt, mkUnicode));
    // Neither the result nor the key shows that the combination was recognised, so the caller has
    // to drop it by itself.
    EXPECT_EQ(key, VK_DOWN) << "the key-down handler drops it";
    EXPECT_EQ(memo.SelStart(), lastFoo) << "no later occurrence: the caret stays";
    EXPECT_FALSE(memo.HasSelection());

    memo.SetSelStart(lastFoo);
    key = VK_UP;
    HandleEditorShortcut(editor, key, ssCtrl | ssAlt | ssShift, mkUnicode);
    EXPECT_EQ(memo.SelText(), QStringLiteral("foo"));
    EXPECT_EQ(memo.CaretPar(), 1);
    // The word found covers 11 to 14. This upward search with Shift leaves SelStart at its end,
    // while the downward one below leaves it at the start, 11.
    EXPECT_EQ(memo.SelStart(), 14) << "the \"foo\" at the start of the second line, not \"foobar\"";
    EXPECT_EQ(editor.MarkedParagraph, 1);

    // Starts inside the first "foo", so the search must pass over both that word and the "foo"
    // that begins "foobar" at offset 4.
    memo.SetSelStart(1);
    key = VK_DOWN;
    HandleEditorShortcut(editor, key, ssCtrl | ssAlt, mkUnicode);
    EXPECT_EQ(memo.SelText(), QStringLiteral("foo"));
    EXPECT_EQ(memo.SelStart(), 11) << "the caret at the start of the word it found";
}

TEST_F(RoutinesTest, SelectionLinesAndBracketMarks)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"a\nb\nc\nd");
    // Two different negative values show that neither variable is written and that they are not
    // swapped.
    qsizetype first = -5;
    qsizetype last = -6;
    GetSelectionLines(editor, mkUnicode, first, last);
    EXPECT_EQ(first, -5) << "without a selection the caller's values stay";
    EXPECT_EQ(last, -6);

    memo.SetSelStart(memo.Document().OffsetOf({3, 1}));
    // A negative length puts the caret at the end: with LF breaks it stands at 7 and the selection
    // runs back 5 characters to 2. The lines must still come out in rising order, 1 and 3.
    memo.SetSelLength(-memo.Document().OffsetOf({3, 1}) + memo.Document().OffsetOf({1, 0}));
    const qsizetype caret = memo.SelStart();
    const qsizetype length = memo.SelLength();
    GetSelectionLines(editor, mkUnicode, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(memo.SelStart(), caret);
    EXPECT_EQ(memo.SelLength(), length);
    // The assignments reset both variables and pass them on by reference in the same call; kind 0
    // must leave them at 9.
    GetSelectionLines(editor, 0, first = 9, last = 9);
    EXPECT_EQ(first, 9);

    const struct {
        int Open;
        int Close;
        // Unequal marks and the pair -1, -1 are reset to 0, but an equal positive pair such as 4,
        // 4 is left as it is.
        int After;
    } marks[] = {{0, 0, 0}, {3, 7, 0}, {-1, -1, 0}, {4, 4, 4}};
    for (const auto& row : marks) {
        editor.BracketOpen = row.Open;
        editor.BracketClose = row.Close;
        ResetBracketMatch(editor, mkUnicode);
        EXPECT_EQ(editor.BracketOpen, row.After);
        EXPECT_EQ(editor.BracketClose, row.After);
    }
}

TEST_F(RoutinesTest, ContextMenuPutsTheCaretWhereItOpensWithoutAnySystemInput)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.resize(400, 200);
    memo.show();
    memo.SetText(u"first line\nsecond line");
    // One pixel right and half a line down puts the point clearly inside the line, just past
    // column 3, so rounding cannot move the hit to a neighbouring column or line.
    const QPoint at = memo.PointOfPos({1, 3}) + QPoint(1, memo.LineHeight() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo.viewport()->mapToGlobal(at));
    // sendEvent delivers the event before it returns, so the caret can be checked straight away.
    QCoreApplication::sendEvent(memo.viewport(), &event);
    EXPECT_EQ(memo.CaretPar(), 1);
    EXPECT_EQ(memo.CaretCol(), 3);

    // With a selection the caret stays where it is.
    memo.SetSelStart(0);
    // The menu opens on the second line, well outside the selected "first", and even so the
    // selection must survive.
    memo.SetSelLength(5);
    QCoreApplication::sendEvent(memo.viewport(), &event);
    EXPECT_EQ(memo.SelText(), QStringLiteral("first"));
}
