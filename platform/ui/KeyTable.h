#pragma once
// Keys as the program's handlers see them: Windows virtual-key codes and the
// shift state, translated from Qt key events by one table. The editor's key
// events, the message filter and the macro recorder all go through here, so a
// recorded key plays back as the key it was.

#include <QFlags>
#include <QString>
#include <Qt>

#include <cstdint>

class QKeyEvent;

// The virtual keys the program names.
constexpr std::uint16_t VK_LBUTTON = 0x01;
constexpr std::uint16_t VK_RBUTTON = 0x02;
constexpr std::uint16_t VK_CANCEL = 0x03;
constexpr std::uint16_t VK_MBUTTON = 0x04;
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_CLEAR = 0x0C;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12; // Alt
constexpr std::uint16_t VK_PAUSE = 0x13;
constexpr std::uint16_t VK_CAPITAL = 0x14;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21; // Page Up
constexpr std::uint16_t VK_NEXT = 0x22; // Page Down
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_SELECT = 0x29;
constexpr std::uint16_t VK_PRINT = 0x2A;
constexpr std::uint16_t VK_SNAPSHOT = 0x2C;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_HELP = 0x2F;
// '0'-'9' are 0x30-0x39 and 'A'-'Z' 0x41-0x5A, as their characters.
constexpr std::uint16_t VK_LWIN = 0x5B;
constexpr std::uint16_t VK_RWIN = 0x5C;
constexpr std::uint16_t VK_APPS = 0x5D;
constexpr std::uint16_t VK_SLEEP = 0x5F;
constexpr std::uint16_t VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69
constexpr std::uint16_t VK_MULTIPLY = 0x6A;
constexpr std::uint16_t VK_ADD = 0x6B;
constexpr std::uint16_t VK_SEPARATOR = 0x6C;
constexpr std::uint16_t VK_SUBTRACT = 0x6D;
constexpr std::uint16_t VK_DECIMAL = 0x6E;
constexpr std::uint16_t VK_DIVIDE = 0x6F;
constexpr std::uint16_t VK_F1 = 0x70; // to VK_F24 = 0x87
constexpr std::uint16_t VK_NUMLOCK = 0x90;
constexpr std::uint16_t VK_SCROLL = 0x91;
constexpr std::uint16_t VK_BROWSER_BACK = 0xA6;
constexpr std::uint16_t VK_BROWSER_FORWARD = 0xA7;
constexpr std::uint16_t VK_VOLUME_MUTE = 0xAD;
constexpr std::uint16_t VK_VOLUME_DOWN = 0xAE;
constexpr std::uint16_t VK_VOLUME_UP = 0xAF;
constexpr std::uint16_t VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr std::uint16_t VK_MEDIA_PREV_TRACK = 0xB1;
constexpr std::uint16_t VK_MEDIA_STOP = 0xB2;
constexpr std::uint16_t VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr std::uint16_t VK_OEM_1 = 0xBA; // ;:
constexpr std::uint16_t VK_OEM_PLUS = 0xBB; // =+
constexpr std::uint16_t VK_OEM_COMMA = 0xBC; // ,<
constexpr std::uint16_t VK_OEM_MINUS = 0xBD; // -_
constexpr std::uint16_t VK_OEM_PERIOD = 0xBE; // .>
constexpr std::uint16_t VK_OEM_2 = 0xBF; // /?
constexpr std::uint16_t VK_OEM_3 = 0xC0; // `~
constexpr std::uint16_t VK_OEM_4 = 0xDB; // [{
constexpr std::uint16_t VK_OEM_5 = 0xDC; // \|
constexpr std::uint16_t VK_OEM_6 = 0xDD; // ]}
constexpr std::uint16_t VK_OEM_7 = 0xDE; // '"
constexpr std::uint16_t VK_OEM_102 = 0xE2; // the extra key of 102-key boards

// The shift state of key and mouse events.
enum TShiftStateFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

enum TMouseButton {
    mbLeft,
    mbRight,
    mbMiddle,
};

// The virtual key of a Qt key; keypad keys (Qt::KeypadModifier) take the
// keypad codes where Windows has them (digits, operators), and the plain
// navigation codes where it has not. 0 for a key without a virtual key.
std::uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = {});
std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// The Qt key for a virtual key, for playing keys back; keypad codes set
// *keypad (when given). Qt::Key_unknown for none.
int VirtualKeyToQtKey(std::uint16_t vk, bool* keypad = nullptr);

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});

// The characters a key sends as character messages, as Windows sends them:
// typed text; Ctrl+letter as codes 1-26 (and Ctrl+[ \ ] as 27-29);
// Backspace 8, Tab 9, Enter 13, Ctrl+Enter 10, Esc 27. Empty for keys that
// send none (arrows, Delete, function keys, Ctrl+digit, Alt+letter).
QString KeyEventChars(const QKeyEvent& event);

// The scan code (set 1 of the standard keyboard) of a virtual key, for the
// macro files, which store keys as scan code x 256 + virtual key; *extended
// is set for the keys that come with the E0 prefix (the navigation block,
// the right-hand Ctrl and Alt, keypad Enter and /). 0 for a key without one.
std::uint8_t VirtualKeyToScanCode(std::uint16_t vk, bool* extended = nullptr);

// The text a virtual key types on the US layout, with or without Shift:
// letters, digits, punctuation, the keypad's digits and operators, and the
// control characters of Backspace, Tab, Enter and Esc. Empty for the others.
QString VirtualKeyText(std::uint16_t vk, bool shift);
