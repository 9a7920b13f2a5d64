/*
 * Translates keys between Qt's codes and Windows virtual keys, and derives the characters, scan
 * codes and shift flags that go with them. Both directions read the one table kKeys; letters,
 * digits and function keys are worked out by arithmetic before the table is searched. The table is
 * not one to one: several Qt keys may share a virtual key, so a round trip may return a different
 * Qt key, though one that maps to the same code. The scan code and text functions start from the
 * virtual key and have tables of their own. The tables are constant and no call leaves state
 * behind, so the functions may be called in any order.
 */
#include "platform/ui/KeyTable.h"

#include <QKeyEvent>

#include <array>

namespace {

// Some symbols exist both on the main block and on the keypad, and Qt gives both the same key
// code. For these the keypad modifier alone decides: Key_Plus is VK_ADD with it and VK_OEM_PLUS
// without it.
enum TKeypad : std::uint8_t {
    kpAny, // the key maps the same on and off the keypad
    kpOnly, // only with the keypad modifier
    kpNever, // only without it
};

// The order of the rows matters. Going to a virtual key, the first row with the Qt key and a
// fitting keypad rule wins; going back, the first row with the virtual key wins. The unshifted key
// must therefore stand before its shifted symbols: VK_OEM_1 comes back as Key_Semicolon, not
// Key_Colon, and VK_TAB as Key_Tab, not Key_Backtab.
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

// For a row that is not kpAny, the row's wish for the keypad is compared with where the key is:
// kpNever makes the left side false, so it fits just when onKeypad is false.
bool Fits(TKeypad keypad, bool onKeypad)
{
    return keypad == kpAny || (keypad == kpOnly) == onKeypad;
}

} // namespace

// The ranges are tested first, so a letter, digit or function key needs no row in kKeys. A key
// found in neither gives 0.
std::uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint16_t(qtKey); // Qt's letter keys are the upper-case codes
    // Qt's digit keys are their character codes: Key_5 gives 0x35, and with the keypad modifier
    // 0x60 + 5 = 0x65.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? std::uint16_t(VK_NUMPAD0 + (qtKey - Qt::Key_0)) : std::uint16_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
    // Both tests are needed: Key_Asterisk has a keypad row (VK_MULTIPLY) and a row for the main
    // block ('8', the key it is shifted from).
    for (const TKeyRow& row : kKeys)
        if (row.QtKey == qtKey && Fits(row.Keypad, keypad))
            return row.Vk;
    return 0;
}

// The modifiers must go along with the key, or a 5 typed on the keypad would be taken for the 5 of
// the main row.
std::uint16_t VirtualKeyOf(const QKeyEvent& event)
{
    return QtKeyToVirtualKey(event.key(), event.modifiers());
}

// The caller should put the keypad modifier on the event it makes when *keypad comes back true;
// without it, the Key_Plus of VK_ADD would translate to VK_OEM_PLUS.
int VirtualKeyToQtKey(std::uint16_t vk, bool* keypad)
{
    // Cleared before any return, so the caller's variable is set even for a code that has no Qt
    // key.
    if (keypad)
        *keypad = false;
    // The digits end here, so the rows that map shifted symbols to '0'-'9' play no part in this
    // direction.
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
            // Just kpOnly rows ask for the modifier. VK_DECIMAL gives Key_Period with true,
            // VK_OEM_PERIOD the same key with false.
            if (keypad)
                *keypad = row.Keypad == kpOnly;
            return row.QtKey;
        }
    return Qt::Key_unknown;
}

// Builds the flags bit by bit, as Qt's values differ from ours: Ctrl+Shift with the left button
// down is 0x04 + 0x01 + 0x08 = 0x0D. Other modifiers and buttons are dropped, and ssDouble is not
// set here.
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

// Keys with a fixed control character are settled first, then the Ctrl combinations; the event's
// own text counts only after both.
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
    // Worked out from the key, not the event's text, and Shift makes no difference: Ctrl+C and
    // Ctrl+Shift+C both give 3.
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
    // The fallback is kept to printable key codes with at most Shift and the keypad modifier, so
    // an AltGr combination without text stays empty. Letter key codes are upper case, hence the
    // lowering: Key_A gives "a", and "A" with Shift.
    if (text.isEmpty() && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        text = modifiers & Qt::ShiftModifier ? QString(QChar(key)) : QString(QChar(key)).toLower(); // synthetic events may carry no text
    // Control characters in the event's text are left out, as those that count were returned
    // above. Surrogates are above 127, so a character made of two units passes whole.
    QString chars;
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127)
            chars.append(c);
    return chars;
}

namespace {

// Scan alone does not tell a key: 0x53 is VK_DECIMAL, and with Extended it is VK_DELETE.
struct TScanRow {
    std::uint16_t Vk;
    std::uint8_t Scan;
    bool Extended;
};

// Set 1 scan codes; the letters and digits are handled below.
constexpr TScanRow kScanCodes[] = {
    {VK_ESCAPE, 0x01, false},     {VK_OEM_MINUS, 0x0C, false}, {VK_OEM_PLUS, 0x0D, false},
    {VK_BACK, 0x0E, false},       {VK_TAB, 0x0F, false},       {VK_OEM_4, 0x1A, false},
    {VK_OEM_6, 0x1B, false},      {VK_RETURN, 0x1C, false},    {VK_CONTROL, 0x1D, false},
    {VK_OEM_1, 0x27, false},      {VK_OEM_7, 0x28, false},     {VK_OEM_3, 0x29, false},
    {VK_SHIFT, 0x2A, false},      {VK_OEM_5, 0x2B, false},     {VK_OEM_COMMA, 0x33, false},
    {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false},     {VK_MULTIPLY, 0x37, false},
    {VK_MENU, 0x38, false},       {VK_SPACE, 0x39, false},     {VK_CAPITAL, 0x3A, false},
    {VK_NUMLOCK, 0x45, false},    {VK_SCROLL, 0x46, false},    {VK_SUBTRACT, 0x4A, false},
    {VK_ADD, 0x4E, false},        {VK_DECIMAL, 0x53, false},   {VK_OEM_102, 0x56, false},
    {VK_PAUSE, 0x45, false},      {VK_CANCEL, 0x46, true},     {VK_SNAPSHOT, 0x37, true},
    {VK_DIVIDE, 0x35, true},      {VK_HOME, 0x47, true},       {VK_UP, 0x48, true},
    {VK_PRIOR, 0x49, true},       {VK_LEFT, 0x4B, true},       {VK_RIGHT, 0x4D, true},
    {VK_END, 0x4F, true},         {VK_DOWN, 0x50, true},       {VK_NEXT, 0x51, true},
    {VK_INSERT, 0x52, true},      {VK_DELETE, 0x53, true},     {VK_LWIN, 0x5B, true},
    {VK_RWIN, 0x5C, true},        {VK_APPS, 0x5D, true},
};

// The letters in alphabetical order, and the digits 1 to 9 then 0.
constexpr std::uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit, 0 to 9. The codes follow the keypad's rows, so they do not rise with the
// digit: 7 is 0x47 and 1 is 0x4F.
constexpr std::uint8_t kKeypadScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// Keys that Shift does not change have the same character in both columns, so the lookup needs no
// special case for them.
struct TTextRow {
    std::uint16_t Vk;
    char Plain;
    char Shifted;
};

constexpr TTextRow kTexts[] = {
    {VK_SPACE, ' ', ' '},      {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
    {VK_OEM_102, '\\', '|'},   {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},      {VK_SUBTRACT, '-', '-'},
    {VK_DECIMAL, '.', '.'},    {VK_DIVIDE, '/', '/'},     {VK_BACK, '\b', '\b'},   {VK_TAB, '\t', '\t'},
    {VK_RETURN, '\r', '\r'},   {VK_ESCAPE, '\x1b', '\x1b'},
};

} // namespace

std::uint8_t VirtualKeyToScanCode(std::uint16_t vk, bool* extended)
{
    if (extended)
        *extended = false;
    if (vk >= 'A' && vk <= 'Z')
        return kLetterScans[vk - 'A'];
    // The top row runs from 1 to 9 and then 0, so '5' is 0x02 + 4 = 0x06, and 0 needs its own line
    // after 9's 0x0A.
    if (vk >= '1' && vk <= '9')
        return std::uint8_t(0x02 + (vk - '1'));
    if (vk == '0')
        return 0x0B;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return kKeypadScans[vk - VK_NUMPAD0];
    // F1 to F10 are consecutive, 0x3B to 0x44. The next codes belong to other keys, so F11 and F12
    // are set apart; F13 and up end in the 0 below.
    if (vk >= VK_F1 && vk <= VK_F1 + 9)
        return std::uint8_t(0x3B + (vk - VK_F1));
    if (vk == VK_F1 + 10)
        return 0x57;
    if (vk == VK_F1 + 11)
        return 0x58;
    for (const TScanRow& row : kScanCodes)
        if (row.Vk == vk) {
            if (extended)
                *extended = row.Extended;
            return row.Scan;
        }
    return 0;
}

QString VirtualKeyText(std::uint16_t vk, bool shift)
{
    if (vk >= 'A' && vk <= 'Z')
        return QString(QChar(shift ? vk : vk + ('a' - 'A')));
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit's value, so the string starts with the symbol over 0: '2' picks
        // '@'. It must agree with the shifted symbols at the end of kKeys.
        static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
        return QString(QChar(shift ? kShiftedDigits[vk - '0'] : char(vk)));
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return QString(QChar('0' + (vk - VK_NUMPAD0)));
    for (const TTextRow& row : kTexts)
        if (row.Vk == vk)
            return QString(QChar(shift ? row.Shifted : row.Plain));
    return {};
}
