#include "MemoViewSupport.h"

#include "platform/memo/PlusStaticFormat.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

using Input = MemoViewTest;

namespace {

struct TKeyLog {
    std::vector<std::uint16_t> Down;
    QString Pressed;
    std::vector<std::uint16_t> Up;
};

} // namespace

TEST_F(Input, KeyEventsCarryVirtualKeysAndCharacterMessages)
{
    TKeyLog log;
    std::vector<std::uint16_t> modifierKeys;
    memo.OnKeyDown = [&](TPlusMemoCore*, std::uint16_t& key, TShiftState) {
        (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ? modifierKeys : log.Down).push_back(key);
    };
    memo.OnKeyPress = [&](TPlusMemoCore*, char16_t& c) { log.Pressed.append(QChar(c)); };
    memo.OnKeyUp = [&](TPlusMemoCore*, std::uint16_t& key, TShiftState) {
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU)
            log.Up.push_back(key);
    };
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint16_t Vk;
        QString Chars;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65, "a"},
        {Qt::Key_H, Qt::ControlModifier, 72, QString(QChar(8))},
        {Qt::Key_Return, Qt::NoModifier, 13, "\r"},
        {Qt::Key_Return, Qt::ControlModifier, 13, "\n"},
        {Qt::Key_Delete, Qt::NoModifier, 46, ""},
        {Qt::Key_Left, Qt::NoModifier, 37, ""},
        {Qt::Key_5, Qt::KeypadModifier, 101, "5"},
        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, 38, ""},
    };
    for (const auto& c : cases) {
        log = {};
        Key(c.Key, c.Modifiers);
        ASSERT_EQ(log.Down.size(), 1u) << c.Vk;
        EXPECT_EQ(log.Down[0], c.Vk);
        EXPECT_EQ(log.Pressed, c.Chars) << c.Vk;
        EXPECT_EQ(log.Up, std::vector<std::uint16_t>{c.Vk});
    }
    // The modifiers are keys of their own: Ctrl, Ctrl, Ctrl, Alt.
    EXPECT_EQ(modifierKeys, (std::vector<std::uint16_t>{VK_CONTROL, VK_CONTROL, VK_CONTROL, VK_MENU}));
}

TEST_F(Input, KeyDownHandlersConsumeKeysAndKeyPressHandlersDropCharacters)
{
    memo.SetText(u"abc");
    memo.SetSelStart(2);
    // Key := 0 stops the memo's own handling of the key ...
    memo.OnKeyDown = [](TPlusMemoCore*, std::uint16_t& key, TShiftState) {
        if (key == VK_LEFT || key == 'H')
            key = 0;
    };
    Key(Qt::Key_Left);
    EXPECT_EQ(memo.SelStart(), 2);
    // ... but not the character the key sends: Ctrl+H is a Backspace then,
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "ac");
    // unless the key-press handler drops it, as the editors' SkipNextKey does.
    memo.OnKeyPress = [](TPlusMemoCore*, char16_t& c) {
        if (c == 8)
            c = 0;
    };
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "ac");
    // A handler that throws is caught; the key is still handled.
    memo.OnKeyPress = [](TPlusMemoCore*, char16_t&) { throw std::runtime_error("handler fault"); };
    Keys("x");
    EXPECT_EQ(memo.Text(), "axc");
}

TEST_F(Input, TypingOverwriteAutoIndentBackIndentAndUndo)
{
    memo.SetOptions(memo.Options() | pmoAutoIndent | pmoBackIndent | pmoInsertKeyActive);
    memo.SetTabStops(4);
    Keys("if x");
    Key(Qt::Key_Return);
    Keys("    body");
    Key(Qt::Key_Return); // keeps the four blanks
    Keys("more");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"if x", "    body", "    more"}));
    // Backspace in the leading blanks goes back to the indent above that is smaller.
    Key(Qt::Key_Home);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo.Lines()[2], "more");
    // Overwrite, toggled by Insert, types over the characters.
    Key(Qt::Key_Insert);
    EXPECT_TRUE(memo.Overwrite());
    Keys("MO");
    EXPECT_EQ(memo.Lines()[2], "MOre");
    Key(Qt::Key_Insert);
    Keys("!");
    EXPECT_EQ(memo.Lines()[2], "MO!re");
    // Undo by keys: the typing run (overwriting and inserting alike), then
    // the back-indent.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Lines()[2], "more");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Lines()[2], "    more");
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo.Lines()[2], "more");
    // Ctrl+Enter sends 10, which is not typed; nor is Esc.
    Key(Qt::Key_Return, Qt::ControlModifier);
    Key(Qt::Key_Escape);
    EXPECT_EQ(memo.ParagraphCount(), 3);
}

TEST_F(Input, ReadOnlyAndDisplayOnlyMoveTheCaretButChangeNothing)
{
    memo.SetText(u"abc");
    for (int mode = 0; mode < 2; ++mode) {
        memo.SetReadOnly(mode == 0);
        memo.SetDisplayOnly(mode == 1);
        memo.SetSelStart(0);
        Keys("xy");
        Key(Qt::Key_Delete);
        Key(Qt::Key_Right);
        Key(Qt::Key_Return);
        EXPECT_EQ(memo.Text(), "abc");
        EXPECT_EQ(memo.SelStart(), 1);
    }
    // The program still changes the text.
    memo.SetSelText(u"!");
    EXPECT_EQ(memo.Text(), "a!bc");
}

TEST_F(Input, SelectionByKeysAndCaretRules)
{
    memo.SetText(u"one two\r\nthree\r\nfour");
    memo.SetSelStart(0);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(memo.SelText(), "one ");
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(memo.SelText(), "one two\r\nthre");
    EXPECT_EQ(memo.SelLength(), -13);
    Key(Qt::Key_Right); // collapses to the selection's end
    EXPECT_EQ(memo.SelLength(), 0);
    EXPECT_EQ(memo.SelStart(), 13);
    Key(Qt::Key_End);
    // Without caret wrap or virtual space, Right stays at the end ...
    Key(Qt::Key_Right);
    EXPECT_EQ(memo.CaretPar(), 1);
    EXPECT_EQ(memo.CaretCol(), 5);
    // ... with caret wrap it goes on to the next paragraph,
    memo.SetOptions(memo.Options() | pmoWrapCaret);
    Key(Qt::Key_Right);
    EXPECT_EQ(memo.CaretPar(), 2);
    EXPECT_EQ(memo.CaretCol(), 0);
    // and with virtual space into the blanks past the end, where typing fills them.
    memo.SetOptions(pmoKeepColumnPos | pmoPutExtraSpaces);
    Key(Qt::Key_Up);
    Key(Qt::Key_End);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(memo.CaretCol(), 7);
    Key(Qt::Key_Up); // keeps its column past the shorter... longer line's end
    EXPECT_EQ(memo.CaretCol(), 7);
    Keys("!");
    EXPECT_EQ(memo.Lines()[0], "one two!");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Keys("?");
    EXPECT_EQ(memo.Lines()[2], "four    ?");
    // Ctrl+A selects everything; Ctrl+Home and Ctrl+End go to the ends.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo.SelText(), memo.Text());
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(memo.SelStart(), 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(memo.SelStart(), memo.TextLength());
}

TEST_F(Input, BlockSelectionByKeysAndMouse)
{
    memo.SetOptions(memo.Options() | pmoBlockSelection);
    memo.SetText(u"abcdef\r\nghijkl\r\nmnopqr");
    memo.SetSelStart(1);
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    Key(Qt::Key_Right, altShift);
    Key(Qt::Key_Right, altShift);
    Key(Qt::Key_Down, altShift);
    ASSERT_TRUE(memo.ColumnSelection());
    EXPECT_EQ(memo.BlockText(), (QStringList{"bc", "hi"}));
    // The block is painted across its lines.
    const QImage image = Render();
    EXPECT_EQ(Pixel(image, X(2) + 1, Y(1) + 1), QColor(Qt::green));
    EXPECT_EQ(Pixel(image, X(3) + 3, Y(1) + 1), QColor(Qt::white)); // past the caret at its corner
    // Copy and paste it back as a block somewhere else.
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"adef", "gjkl", "mnopqr"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Lines()[0], "abcdef");
    // Alt+drag makes a block from the mouse.
    QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(X(3), Y(0) + 5));
    QTest::mouseMove(memo.viewport(), QPoint(X(5), Y(2) + 5));
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(X(5), Y(2) + 5));
    ASSERT_TRUE(memo.ColumnSelection());
    EXPECT_EQ(memo.BlockText(), (QStringList{"de", "jk", "pq"}));
    // Typing replaces the block.
    Keys("_");
    EXPECT_EQ(memo.Lines()[0], "abc_f");
}

TEST_F(Input, ClipboardKeepsNulsAndFormatCodes)
{
    memo.SetStaticFormat(true);
    memo.SetText(QString::fromUtf16(u"a\x02" "b\0c", 5));
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QString::fromUtf16(u"ab\0c", 4)); // plain text: no codes, NUL kept
    EXPECT_TRUE(mime->hasFormat(TCustomPlusMemo::FormattedMimeType()));
    Key(Qt::Key_End);
    Key(Qt::Key_V, Qt::ControlModifier); // the formatted copy wins
    EXPECT_EQ(memo.Text(), QString::fromUtf16(u"a\x02" "b\0ca\x02" "b\0c", 10));
    // Cut removes; Shift+Insert pastes; plain clipboard writes no private type.
    memo.SetOptions(memo.Options() | pmoPlainClipboard);
    memo.SelectAll();
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "");
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(TCustomPlusMemo::FormattedMimeType()));
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(memo.Text(), QString::fromUtf16(u"ab\0cab\0c", 8));
    EXPECT_TRUE(memo.CanPasteText());
    memo.SetReadOnly(true);
    EXPECT_FALSE(memo.CanPasteText());
}

TEST_F(Input, MouseClicksDragsAndEventOrder)
{
    memo.SetText(u"alpha beta\r\ngamma");
    QStringList log;
    memo.OnMouseDown = [&](TPlusMemoCore* m, TMouseButton b, TShiftState, int x, int) {
        log.append(QStringLiteral("down %1 %2 caret %3").arg(int(b)).arg(x).arg(m->SelStart()));
    };
    memo.OnAfterMouseDown = [&](TPlusMemoCore* m, TMouseButton, TShiftState, int, int) {
        log.append(QStringLiteral("after caret %1").arg(m->SelStart()));
    };
    memo.OnMouseUp = [&](TPlusMemoCore*, TMouseButton, TShiftState, int, int) { log.append("up"); };
    memo.OnClick = [&](TPlusMemoCore*) { log.append("click"); };
    memo.OnDblClick = [&](TPlusMemoCore*) { log.append("double"); };
    Click(QPoint(X(2) + 1, Y(1) + 4));
    EXPECT_EQ(log, (QStringList{QStringLiteral("down 0 %1 caret 0").arg(X(2) + 1), "after caret 14", "up", "click"}));
    // A drag selects; Shift+click extends.
    QTest::mousePress(memo.viewport(), Qt::LeftButton, {}, QPoint(X(1), Y(0) + 4));
    QTest::mouseMove(memo.viewport(), QPoint(X(4), Y(0) + 4));
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, {}, QPoint(X(4), Y(0) + 4));
    EXPECT_EQ(memo.SelText(), "lph");
    Click(QPoint(X(3), Y(1) + 4), Qt::ShiftModifier);
    EXPECT_EQ(memo.SelText(), "lpha beta\r\ngam");
    // A double click selects the word.
    log.clear();
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton, {}, QPoint(X(7), Y(0) + 4));
    EXPECT_EQ(memo.SelText(), "beta");
    EXPECT_TRUE(log.contains("double"));
    // A click in the margin selects the paragraph.
    memo.SetOptions(memo.Options() | pmoFullLineSelect);
    Click(QPoint(1, Y(0) + 4));
    EXPECT_EQ(memo.SelText(), "alpha beta\r\n");
    // The right button moves nothing; the context popup handler sees it.
    memo.SetSelStart(0);
    QPoint popupAt;
    memo.OnContextPopup = [&](TPlusMemoCore*, QPoint pos, bool& handled) {
        popupAt = pos;
        handled = true;
    };
    QTest::mouseClick(memo.viewport(), Qt::RightButton, {}, QPoint(X(3), Y(1) + 4));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(X(3), Y(1) + 4), memo.viewport()->mapToGlobal(QPoint(X(3), Y(1) + 4)));
    QApplication::sendEvent(memo.viewport(), &menu);
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_EQ(popupAt, QPoint(X(3), Y(1) + 4));
    // ClickAt runs a left click's handling.
    log.clear();
    memo.ClickAt(QPoint(X(1), Y(1) + 4));
    EXPECT_EQ(memo.SelStart(), 13);
    EXPECT_TRUE(log.contains("click"));
}

TEST_F(Input, DropsInsertTextMoveOwnTextAndLeaveFilesToTheProgram)
{
    memo.SetText(u"one two");
    auto drop = [&](QMimeData* mime, QPoint at, QObject* source) {
        Q_UNUSED(source)
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(memo.viewport(), &enter);
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(memo.viewport(), &dropEvent);
        return enter.isAccepted();
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    files.setText(QStringLiteral("/tmp/x.txt"));
    EXPECT_FALSE(drop(&files, QPoint(X(3), 4), nullptr));
    EXPECT_EQ(memo.Text(), "one two");
    QMimeData text;
    text.setText(QStringLiteral("new "));
    EXPECT_TRUE(drop(&text, QPoint(X(4), 4), nullptr));
    EXPECT_EQ(memo.Text(), "one new two");
    EXPECT_EQ(memo.SelText(), "new ");
    memo.Undo();
    EXPECT_EQ(memo.Text(), "one two");
}

TEST_F(Input, TheProgramsBindingsComeFirst)
{
    // A window shortcut on Ctrl+B wins over the memo; a plain letter is typed.
    QShortcut bold(QKeySequence(Qt::CTRL | Qt::Key_B), &memo);
    QShortcut letter(QKeySequence(Qt::Key_Q), &memo);
    int boldFired = 0;
    int letterFired = 0;
    QObject::connect(&bold, &QShortcut::activated, [&] { ++boldFired; });
    QObject::connect(&letter, &QShortcut::activated, [&] { ++letterFired; });
    Key(Qt::Key_B, Qt::ControlModifier);
    Key(Qt::Key_Q);
    EXPECT_EQ(boldFired, 1);
    EXPECT_EQ(letterFired, 0);
    EXPECT_EQ(memo.Text(), "q");
    EXPECT_TRUE(memo.HandlesKey('Q', {}));
    EXPECT_TRUE(memo.HandlesKey('C', ssCtrl));
    EXPECT_FALSE(memo.HandlesKey('B', ssCtrl));
    EXPECT_FALSE(memo.HandlesKey(VK_F1 + 2, {}));
}
