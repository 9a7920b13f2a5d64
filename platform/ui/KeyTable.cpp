#include "platform/ui/KeyTable.h"

#include <QKeyEvent>

#include <array>

namespace {

enum TKeypad : std::uint8_t {
    kpAny, // the key maps the same on and off the keypad
    kpOnly, // only with the keypad modifier
    kpNever, // only without it
};

struct TKeyRow {
    int QtKey;
    std::uint16_t Vk;
    TKeypad Keypad;
};

// Keys that are not a letter, a digit or a function key. Shifted symbols of
// the US layout map to the key they are on, as Windows reports them.
constexpr TKeyRow kKeys[] = {
    {Qt::Key_Backspace, VK_BACK, kpAny},
    {Qt::Key_Tab, VK_TAB, kpAny},
    {Qt::Key_Backtab, VK_TAB, kpAny},
    {Qt::Key_Clear, VK_CLEAR, kpAny},
    {Qt::Key_Return, VK_RETURN, kpAny},
    {Qt::Key_Enter, VK_RETURN, kpAny},
    {Qt::Key_Shift, VK_SHIFT, kpAny},
    {Qt::Key_Control, VK_CONTROL, kpAny},
    {Qt::Key_Alt, VK_MENU, kpAny},
    {Qt::Key_AltGr, VK_MENU, kpAny},
    {Qt::Key_Pause, VK_PAUSE, kpAny},
    {Qt::Key_CapsLock, VK_CAPITAL, kpAny},
    {Qt::Key_Escape, VK_ESCAPE, kpAny},
    {Qt::Key_Space, VK_SPACE, kpAny},
    {Qt::Key_PageUp, VK_PRIOR, kpAny},
    {Qt::Key_PageDown, VK_NEXT, kpAny},
    {Qt::Key_End, VK_END, kpAny},
    {Qt::Key_Home, VK_HOME, kpAny},
    {Qt::Key_Left, VK_LEFT, kpAny},
    {Qt::Key_Up, VK_UP, kpAny},
    {Qt::Key_Right, VK_RIGHT, kpAny},
    {Qt::Key_Down, VK_DOWN, kpAny},
    {Qt::Key_Select, VK_SELECT, kpAny},
    {Qt::Key_Printer, VK_PRINT, kpAny},
    {Qt::Key_Print, VK_SNAPSHOT, kpAny},
    {Qt::Key_Insert, VK_INSERT, kpAny},
    {Qt::Key_Delete, VK_DELETE, kpAny},
    {Qt::Key_Help, VK_HELP, kpAny},
    {Qt::Key_Meta, VK_LWIN, kpAny},
    {Qt::Key_Super_L, VK_LWIN, kpAny},
    {Qt::Key_Super_R, VK_RWIN, kpAny},
    {Qt::Key_Menu, VK_APPS, kpAny},
    {Qt::Key_Sleep, VK_SLEEP, kpAny},
    {Qt::Key_Asterisk, VK_MULTIPLY, kpOnly},
    {Qt::Key_Plus, VK_ADD, kpOnly},
    {Qt::Key_Comma, VK_SEPARATOR, kpOnly},
    {Qt::Key_Minus, VK_SUBTRACT, kpOnly},
    {Qt::Key_Period, VK_DECIMAL, kpOnly},
    {Qt::Key_Slash, VK_DIVIDE, kpOnly},
    {Qt::Key_NumLock, VK_NUMLOCK, kpAny},
    {Qt::Key_ScrollLock, VK_SCROLL, kpAny},
    {Qt::Key_Back, VK_BROWSER_BACK, kpAny},
    {Qt::Key_Forward, VK_BROWSER_FORWARD, kpAny},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE, kpAny},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN, kpAny},
    {Qt::Key_VolumeUp, VK_VOLUME_UP, kpAny},
    {Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK, kpAny},
    {Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK, kpAny},
    {Qt::Key_MediaStop, VK_MEDIA_STOP, kpAny},
    {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE, kpAny},
    {Qt::Key_Semicolon, VK_OEM_1, kpAny},
    {Qt::Key_Colon, VK_OEM_1, kpAny},
    {Qt::Key_Equal, VK_OEM_PLUS, kpAny},
    {Qt::Key_Plus, VK_OEM_PLUS, kpNever},
    {Qt::Key_Comma, VK_OEM_COMMA, kpNever},
    {Qt::Key_Less, VK_OEM_COMMA, kpAny},
    {Qt::Key_Minus, VK_OEM_MINUS, kpNever},
    {Qt::Key_Underscore, VK_OEM_MINUS, kpAny},
    {Qt::Key_Period, VK_OEM_PERIOD, kpNever},
    {Qt::Key_Greater, VK_OEM_PERIOD, kpAny},
    {Qt::Key_Slash, VK_OEM_2, kpNever},
    {Qt::Key_Question, VK_OEM_2, kpAny},
    {Qt::Key_QuoteLeft, VK_OEM_3, kpAny},
    {Qt::Key_AsciiTilde, VK_OEM_3, kpAny},
    {Qt::Key_BracketLeft, VK_OEM_4, kpAny},
    {Qt::Key_BraceLeft, VK_OEM_4, kpAny},
    {Qt::Key_Backslash, VK_OEM_5, kpAny},
    {Qt::Key_Bar, VK_OEM_5, kpAny},
    {Qt::Key_BracketRight, VK_OEM_6, kpAny},
    {Qt::Key_BraceRight, VK_OEM_6, kpAny},
    {Qt::Key_Apostrophe, VK_OEM_7, kpAny},
    {Qt::Key_QuoteDbl, VK_OEM_7, kpAny},
    {Qt::Key_Exclam, '1', kpAny},
    {Qt::Key_At, '2', kpAny},
    {Qt::Key_NumberSign, '3', kpAny},
    {Qt::Key_Dollar, '4', kpAny},
    {Qt::Key_Percent, '5', kpAny},
    {Qt::Key_AsciiCircum, '6', kpAny},
    {Qt::Key_Ampersand, '7', kpAny},
    {Qt::Key_Asterisk, '8', kpNever},
    {Qt::Key_ParenLeft, '9', kpAny},
    {Qt::Key_ParenRight, '0', kpAny},
};

bool Fits(TKeypad keypad, bool onKeypad)
{
    return keypad == kpAny || (keypad == kpOnly) == onKeypad;
}

} // namespace

std::uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint16_t(qtKey); // Qt's letter keys are the upper-case codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? std::uint16_t(VK_NUMPAD0 + (qtKey - Qt::Key_0)) : std::uint16_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
    for (const TKeyRow& row : kKeys)
        if (row.QtKey == qtKey && Fits(row.Keypad, keypad))
            return row.Vk;
    return 0;
}

std::uint16_t VirtualKeyOf(const QKeyEvent& event)
{
    return QtKeyToVirtualKey(event.key(), event.modifiers());
}

int VirtualKeyToQtKey(std::uint16_t vk, bool* keypad)
{
    if (keypad)
        *keypad = false;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        if (keypad)
            *keypad = true;
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    }
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + (vk - VK_F1);
    // The first row of the code is its own key; a keypad-only row plays back
    // with the keypad modifier.
    for (const TKeyRow& row : kKeys)
        if (row.Vk == vk) {
            if (keypad)
                *keypad = row.Keypad == kpOnly;
            return row.QtKey;
        }
    return Qt::Key_unknown;
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

QString KeyEventChars(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace:
        return alt ? QString() : QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return ctrl || alt ? QString() : QString(QChar(9));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return alt ? QString() : QString(QChar(ctrl ? 10 : 13));
    case Qt::Key_Escape:
        return QString(QChar(27));
    default:
        break;
    }
    if (ctrl && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(key - Qt::Key_A + 1));
        if (key == Qt::Key_BracketLeft)
            return QString(QChar(27));
        if (key == Qt::Key_Backslash)
            return QString(QChar(28));
        if (key == Qt::Key_BracketRight)
            return QString(QChar(29));
        return {};
    }
    // Alt alone sends no character; Ctrl+Alt is AltGr and types what the layout gives.
    if (alt && !ctrl)
        return {};
    QString text = event.text();
    if (text.isEmpty() && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        text = modifiers & Qt::ShiftModifier ? QString(QChar(key)) : QString(QChar(key)).toLower(); // synthetic events may carry no text
    QString chars;
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127)
            chars.append(c);
    return chars;
}
