#pragma once
// The small value types the memo's model and view share.

#include <QFlags>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <stdexcept>

// What joins two paragraphs when the text is read as one string.
enum TPlusLineBreak : int {
    pbCRLF = 0,
    pbLFCR = 1,
    pbCR = 2,
    pbLF = 3,
};

// The characters of a line break: CR LF, LF CR, CR or LF.
QStringView PlusLineBreakText(TPlusLineBreak kind);

inline int PlusLineBreakLength(TPlusLineBreak kind)
{
    return kind == pbCRLF || kind == pbLFCR ? 2 : 1;
}

// A place in the text: a paragraph and a column (UTF-16 units from the
// paragraph start). Independent of the line-break kind, so positions survive a
// change of LineBreak untouched.
struct TPlusPos {
    qsizetype Par = 0;
    qsizetype Col = 0;

    friend auto operator<=>(const TPlusPos&, const TPlusPos&) = default;
};

// A colour as the editor classes keep it: $00BBGGRR for RGB values, the high
// byte set for system colours. Stored and read back exactly as given.
using TPlusColor = std::int32_t;

// What a paragraph without a colour of its own reads back.
constexpr TPlusColor pcNoColor = -1;
// The "no colour" value of the editor classes; setting it removes a colour too.
constexpr TPlusColor pcClNone = 0x1FFFFFFF;

inline bool PlusIsNoColor(TPlusColor color)
{
    return color == pcNoColor || color == pcClNone;
}

// A position or paragraph outside the text. Positions are never clamped where
// a caller must learn that its stored position no longer fits (bookmarks).
class EPlusRangeError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// The memo's option set; the model reads pmoPutExtraSpaces, the view the rest.
enum TPlusMemoOption : unsigned {
    pmoAutoIndent = 1u << 0,
    pmoBackIndent = 1u << 1,
    pmoInsertKeyActive = 1u << 2,
    pmoAutoScrollBars = 1u << 3,
    pmoNoFineScroll = 1u << 4,
    pmoFullLineSelect = 1u << 5,
    pmoAutoLineBreak = 1u << 6,
    pmoPlainClipboard = 1u << 7,
    pmoBlockSelection = 1u << 8,
    pmoKeepColumnPos = 1u << 9,
    pmoPutExtraSpaces = 1u << 10,
    pmoWrapCaret = 1u << 11,
    pmoWideOverwriteCaret = 1u << 12,
    pmoWindowsSelColors = 1u << 13,
    pmoKeepParBackgnd = 1u << 14,
};
Q_DECLARE_FLAGS(TPlusMemoOptions, TPlusMemoOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlusMemoOptions)
