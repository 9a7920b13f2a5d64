#pragma once
// The macro file (.mcr): a text file of CR LF lines, "MessageCount=<n>" and
// then one line per recorded input event, five items name=value each:
//
//   KEYDOWN=256,ParamL=a,ParamH=1,Time=5000,hwnd=920
//
// Key messages store the key as scan code x 256 + virtual key, written as the
// lower-case letter for the 26 letters; mouse messages store the point. Text
// that no key code stands for (letters beyond ASCII, what an input method or
// a compose sequence gives) is stored as CHAR lines of one code point each:
//
//   CHAR=258,ParamL=233,ParamH=1,Time=5000,hwnd=920

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One recorded input event.
struct TMacroEvent
{
    std::uint32_t Message = 0;
    std::uint32_t ParamL = 0; // keys: scan x 256 + virtual key; mouse: x
    std::int32_t ParamH = 0; // mouse: y
    std::uint32_t Time = 0; // milliseconds, cut to 32 bits
    std::uint32_t Hwnd = 0;

    friend bool operator==(const TMacroEvent&, const TMacroEvent&) = default;
};

// The message codes the files use.
namespace MacroMsg {
constexpr std::uint32_t KeyDown = 256;
constexpr std::uint32_t KeyUp = 257;
// Text typed: a character (a code point) that no key code stands for.
constexpr std::uint32_t Char = 258;
constexpr std::uint32_t SysKeyDown = 260;
constexpr std::uint32_t SysKeyUp = 261;
constexpr std::uint32_t MouseFirst = 512;
constexpr std::uint32_t MouseMove = 512;
constexpr std::uint32_t LButtonDown = 513;
constexpr std::uint32_t LButtonUp = 514;
constexpr std::uint32_t LButtonDblClk = 515;
constexpr std::uint32_t RButtonDown = 516;
constexpr std::uint32_t RButtonUp = 517;
constexpr std::uint32_t RButtonDblClk = 518;
constexpr std::uint32_t MButtonDown = 519;
constexpr std::uint32_t MButtonUp = 520;
constexpr std::uint32_t MButtonDblClk = 521;
constexpr std::uint32_t MouseWheel = 522;
constexpr std::uint32_t MouseLast = 522;
// The cancellation of a recording or playback by the user.
constexpr std::uint32_t CancelJournal = 75;
} // namespace MacroMsg

// The most events a recording keeps and a file gives.
constexpr int MacroBufferSize = 20001;
// A macro file larger than this, or with a longer line, is refused unread:
// a recording of the full buffer stays far below both.
constexpr qint64 MacroFileMaxBytes = 4 * 1024 * 1024;
constexpr int MacroLineMaxChars = 256;

// The name of a message code in the file: "KEYDOWN", ..., "UnKnown".
QString MacroMessageName(std::uint32_t code);

// The letter a to z whose key code (scan x 256 + virtual key) is code, else
// empty; and back: a single letter a to z gives its code, any other text is
// read as a decimal number (*ok false when it is none).
QString MacroLetterForCode(std::uint32_t code);
std::uint32_t MacroCodeForLetter(const QString& text, bool* ok = nullptr);

// The whole file for the events, CR LF line ends.
QByteArray FormatMacroFile(const std::vector<TMacroEvent>& events);

// Reads a file's text into events: at most the declared count, the lines
// present and MacroBufferSize. False, with events empty, for text that is no
// macro file: an oversized text or line, a first line without the count, an
// event line without its five items or with an item that is no number, or no
// event at all. LF line ends are read as well as CR LF.
bool ParseMacroFile(const QByteArray& data, std::vector<TMacroEvent>& events);
