#pragma once
// The values the highlighter framework, its members and the memo share: the
// matching options of entries, a run of a paragraph, a frame of the nesting
// stack, fold levels, update modes and the mouse-hook flags.

#include "platform/memo/PlusStyleSource.h"
#include "platform/memo/PlusTypes.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

// How a keyword or a key is matched (the packed word-options byte).
enum TPlusWordOption : quint8 {
    woMatchCase = 0x01, // else compared in upper case
    woWholeWordsOnly = 0x02, // separators (or the paragraph's ends) on both sides
    woFirstParWord = 0x04, // only separators before it in its paragraph
    woFirstNonBlank = 0x08, // only blanks and tabs before it in its paragraph
    woStartPar = 0x10, // at column 0
};

// How a start-stop block ends besides its stop key (the packed options byte).
enum TPlusStartStopOption : quint8 {
    ssoParStop = 0x01, // also at the end of its paragraph
    ssoDelStop = 0x03, // also at the next separator (and at the paragraph end)
    ssoCollapsible = 0x04, // a fold starts where the block starts
};

inline bool PlusEndsAtParagraph(quint8 options)
{
    return options & 0x01;
}
inline bool PlusEndsAtSeparator(quint8 options)
{
    return options & 0x02;
}

// Runs nest below this depth: a run that would open deeper is refused.
constexpr int kPlusMaxNesting = 15;

// One open run of the nesting stack: what a block looks like and what opened
// it. The stack at each paragraph start is interned into a 32-bit id, so
// frames compare by value.
struct TPlusFrame {
    int Entry = -1; // the start-stop entry that opened it; -1: opened by a hook or an override
    int Kind = 0; // the kind its text reports (ContextAt)
    int Context = 0; // chain offset + entry index
    THighlightInfo Info;
    quint8 StartMark = 0; // length of the text that opened it
    quint8 EndMark = 0; // length of the text expected to close it
    quint8 Options = 0; // TPlusStartStopOption

    friend bool operator==(const TPlusFrame&, const TPlusFrame&) = default;
};

// A run of a paragraph: from Start up to the next run's Start (or the
// paragraph end). A paragraph's runs are sorted by Start, the first at 0.
struct TPlusRun {
    qsizetype Start = 0;
    THighlightInfo Info;
    int Kind = 0;
    int Context = 0;
    quint32 Node = 1; // the nesting stack in force: TPlusStateTable id
    quint8 Level = 0; // nesting depth: 0 plain text; a flat run counts one more than its stack
    quint8 StartMark = 0;
    quint8 EndMark = 0;
    TPlusColor Wavy = pcNoColor; // the live-spelling underline, none when pcNoColor

    // The same look, wherever it starts.
    bool SameLook(const TPlusRun& other) const
    {
        return Info == other.Info && Kind == other.Kind && Context == other.Context && Node == other.Node &&
               Level == other.Level && StartMark == other.StartMark && EndMark == other.EndMark &&
               Wavy == other.Wavy;
    }
};

// What a query for the run at an offset answers: the run, where it lies and
// its text (a link's text, for instance).
struct TPlusRunAt {
    TPlusRun Run;
    qsizetype Par = 0;
    qsizetype Col = 0; // the run's first column
    qsizetype Length = 0;
    qsizetype Offset = 0; // of the run's first column
    QString Text;
};

// When the framework scans after an edit (the editor preference of the same name).
enum TPlusUpdateMode : int {
    umImmediate = 0, // re-scan after each edit until states agree, a short burst at once, the rest when idle
    umOnNeed = 1, // scan only what is painted or queried
    umBackground = 2, // as umOnNeed, and scan ahead to the end of the text when idle
};

// Fold levels of a paragraph as the collapse handler reads them.
struct TPlusFoldInfo {
    int S = 0; // the fold level where the line starts (blocks that start here: the lowest level reached)
    int E = 0; // the level where it ends; E > S: levels S+1..E start here; E < S: S-E blocks end here
    int D = 0; // the deepest level the line shows; 0 outside every block
    bool Collapsed = false; // the block whose sign the line shows is collapsed

    friend bool operator==(const TPlusFoldInfo&, const TPlusFoldInfo&) = default;
};

// The flags the memo passes a highlighter's mouse hook.
enum TPlusMouseFlag : unsigned {
    pmhStop = 0x01, // stop listening and forget what was armed
    pmhLeftPressed = 0x08, // the left button went down (the caret is placed already)
    pmhRightPressed = 0x10, // the right button went down
    pmhMessage = 0x20, // a message for a listening highlighter; see TPlusHilitMessage
};

// The memo's last message, passed with pmhMessage.
enum class TPlusHilitMessage {
    None,
    LeftUp,
    LeftDoubleClick,
    KeyDown,
    LeftDown,
    RightOrMiddle, // any right- or middle-button message
    Wheel,
    Move,
};

// A highlighter could not scan (a pattern that does not compile or ran into
// its limits). The engine catches it, reports it to its owner and goes on.
class EPlusScanError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The cursor a highlighter entry names (the editor classes' cursor numbers:
// 0 default, -21 hand point, ...) as THighlightInfo::Cursor keeps it.
int PlusCursorFromVcl(int vclCursor);

// The look of an entry: the style byte ($20 the alternative font), its
// colours (the "no colour" values stay none) and its cursor number.
THighlightInfo PlusHighlightInfo(quint8 style, TPlusColor background, TPlusColor foreground, int vclCursor = 0);

// The upper-case form of one UTF-16 unit, as keys are compared without case.
inline char16_t PlusUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    const char32_t upper = QChar::toUpper(char32_t(c));
    return upper <= 0xFFFF ? char16_t(upper) : c;
}
