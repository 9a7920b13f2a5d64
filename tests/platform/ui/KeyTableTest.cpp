#include "platform/ui/KeyTable.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

struct TKeyCase {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text; // what the platform puts in the event
    std::uint16_t Vk;
    QString Chars; // the character messages
};

} // namespace

TEST(KeyTable, KeyEventsGiveVirtualKeysAndCharacters)
{
    const Qt::KeyboardModifiers none;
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
        bool keypad = false;
        const int key = VirtualKeyToQtKey(std::uint16_t(vk), &keypad);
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
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton), ssShift | ssCtrl | ssLeft);
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier | Qt::KeypadModifier, Qt::RightButton | Qt::MiddleButton),
              ssAlt | ssRight | ssMiddle);
}
