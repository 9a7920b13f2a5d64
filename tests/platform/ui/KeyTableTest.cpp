/*
 * Checks the translation between Qt key events and Windows-style virtual key codes, in both
 * directions. One table feeds hand-made key events through the code and character lookups, and a
 * sweep over the codes then turns each known one into a Qt key and back. The last tests cover the
 * shift state built from modifiers and buttons, and the scan codes and US-layout text belonging to
 * a virtual key.
 */
#include "platform/ui/KeyTable.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <set>

namespace {

struct TKeyCase {
    const char* Name;
    int Key;
    // KeypadModifier can change the code: Key_Plus gives 107 with it and 187 without. Enter and
    // Left keep 13 and 37 either way.
    Qt::KeyboardModifiers Modifiers;
    QString Text; // what the platform puts in the event
    // 0 when no virtual key fits, as for e acute, whose character must still come through.
    std::uint16_t Vk;
    QString Chars; // the character messages
};

} // namespace

TEST(KeyTable, KeyEventsGiveVirtualKeysAndCharacters)
{
    const Qt::KeyboardModifiers none;
    // The event's text is not simply passed on: Ctrl+Enter turns "\r" into "\n", Delete and Ctrl+1
    // drop theirs, and Shift+Tab gives "\t" from empty text. A symbol gets the code of its key on
    // the US layout, so "!" gives 49, the code of '1', and the "@" of AltGr+Q gives 50, the code
    // of '2', not that of Q.
    const TKeyCase cases[] = {
        {"A", Qt::Key_A, none, "a", 65, "a"},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A", 65, "A"},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, "\x08", 72, QString(QChar(8))},
        {"Enter", Qt::Key_Return, none, "\r", 13, "\r"},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\r", 13, "\n"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13, "\r"},
        {"Delete", Qt::Key_Delete, none, "\x7f", 46, ""},
        {"Left", Qt::Key_Left, none, "", 37, ""},
        {"keypad 5 with NumLock", Qt::Key_5, Qt::KeypadModifier, "5", 101, "5"},
        {"keypad 5 without NumLock", Qt::Key_Clear, Qt::KeypadModifier, "", 12, ""},
        {"keypad Left", Qt::Key_Left, Qt::KeypadModifier, "", 37, ""},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, "+", 107, "+"},
        {"plus key", Qt::Key_Plus, Qt::ShiftModifier, "+", 187, "+"},
        {"Ctrl+Alt+Up", Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, "", 38, ""},
        {"Backspace", Qt::Key_Backspace, none, "\x08", 8, QString(QChar(8))},
        {"Tab", Qt::Key_Tab, none, "\t", 9, "\t"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", 9, "\t"},
        {"Esc", Qt::Key_Escape, none, "\x1b", 27, QString(QChar(27))},
        {"F5", Qt::Key_F5, none, "", 116, ""},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, "1", 49, ""},
        {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, "!", 49, "!"},
        {"period", Qt::Key_Period, none, ".", 190, "."},
        {"minus", Qt::Key_Minus, none, "-", 189, "-"},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "f", 70, ""},
        {"AltGr+Q", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", 50, "@"},
        {"e acute", Qt::Key_Eacute, none, QString(QChar(0xE9)), 0, QString(QChar(0xE9))},
    };
    for (const TKeyCase& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers, c.Text);
        EXPECT_EQ(VirtualKeyOf(event), c.Vk) << c.Name;
        EXPECT_EQ(KeyEventChars(event), c.Chars) << c.Name;
    }
}

TEST(KeyTable, EveryVirtualKeyPlaysBackAsAKeyThatMapsToIt)
{
    for (int vk = 1; vk < 256; ++vk) {
        // Declared inside the loop so that a flag set for one keypad code cannot carry over to the
        // next.
        bool keypad = false;
        const int key = VirtualKeyToQtKey(std::uint16_t(vk), &keypad);
        // Codes without a Qt key are skipped, so the round trip binds only those the table knows.
        if (key == Qt::Key_unknown)
            continue;
        EXPECT_EQ(QtKeyToVirtualKey(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), vk) << vk;
    }
    EXPECT_EQ(VirtualKeyToQtKey(VK_NUMPAD0 + 7), Qt::Key_7);
    EXPECT_EQ(VirtualKeyToQtKey(VK_RETURN), Qt::Key_Return);
    EXPECT_EQ(VirtualKeyToQtKey(0xFF), Qt::Key_unknown);
}

TEST(KeyTable, ShiftStateCombinesKeysAndButtons)
{
    // KeypadModifier, in the second check, adds nothing to the state.
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton), ssShift | ssCtrl | ssLeft);
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier | Qt::KeypadModifier, Qt::RightButton | Qt::MiddleButton),
              ssAlt | ssRight | ssMiddle);
}

TEST(KeyTable, ScanCodesAndUsLayoutTextForMacroFiles)
{
    struct TCase {
        std::uint16_t Vk;
        std::uint8_t Scan;
        bool Extended;
        const char* Plain;
        const char* Shifted;
    };
    const TCase cases[] = {
        {'A', 0x1E, false, "a", "A"},       {'1', 0x02, false, "1", "!"},        {'0', 0x0B, false, "0", ")"},
        {VK_RETURN, 0x1C, false, "\r", "\r"}, {VK_CONTROL, 0x1D, false, "", ""},  {VK_OEM_2, 0x35, false, "/", "?"},
        {VK_DIVIDE, 0x35, true, "/", "/"},  {VK_LEFT, 0x4B, true, "", ""},       {VK_NUMPAD0 + 4, 0x4B, false, "4", "4"},
        {VK_DELETE, 0x53, true, "", ""},    {VK_F1 + 11, 0x58, false, "", ""},   {VK_CANCEL, 0x46, true, "", ""},
    };
    for (const TCase& c : cases) {
        // Starts as the opposite of what is expected, so a lookup that leaves the flag untouched
        // fails.
        bool extended = !c.Extended;
        EXPECT_EQ(VirtualKeyToScanCode(c.Vk, &extended), c.Scan) << c.Vk;
        EXPECT_EQ(extended, c.Extended) << c.Vk;
        EXPECT_EQ(VirtualKeyText(c.Vk, false), QString::fromLatin1(c.Plain)) << c.Vk;
        EXPECT_EQ(VirtualKeyText(c.Vk, true), QString::fromLatin1(c.Shifted)) << c.Vk;
    }
    // Every main-block key the table knows has its own scan code.
    std::set<int> seen;
    // insert().second is false for a code already in the set, so two letters or digits sharing a
    // scan code fail here.
    for (int vk = 'A'; vk <= 'Z'; ++vk)
        EXPECT_TRUE(seen.insert(VirtualKeyToScanCode(std::uint16_t(vk))).second) << vk;
    for (int vk = '0'; vk <= '9'; ++vk)
        EXPECT_TRUE(seen.insert(VirtualKeyToScanCode(std::uint16_t(vk))).second) << vk;
    EXPECT_EQ(VirtualKeyToScanCode(0xFF), 0);
}
