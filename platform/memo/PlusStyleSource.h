#pragma once
// What the view paints a paragraph with, and where it gets it from: the meeting
// point of the view and the highlighter framework. The view never scans text
// for styles itself; the framework never paints.

#include "platform/memo/PlusTypes.h"

#include <cstdint>
#include <vector>

// The style byte of a run.
enum TPlusStyleBit : uint8_t {
    psBold = 0x01,
    psItalic = 0x02,
    psUnderline = 0x04,
    // 0x08 is unused.
    psHighlight = 0x10, // drawn with the memo's highlight colours
    psAltFont = 0x20, // drawn in the memo's alternative font
};

// The look a highlighter gives a stretch of text.
struct THighlightInfo
{
    uint8_t Style = 0; // TPlusStyleBit values
    bool AltFont = false;
    TPlusColor Background = pcNoColor; // none: the paragraph's or the memo's background
    TPlusColor Foreground = pcNoColor; // none: the memo's text colour
    int Cursor = 0; // the mouse cursor over the run: 0 the text cursor, else a Qt::CursorShape + 1

    friend bool operator==(const THighlightInfo&, const THighlightInfo&) = default;
};

// One stretch of a paragraph with its final look: columns [Start, Start + Length).
// Kind is the innermost run's kind (0 plain text), as ContextAt reports it.
struct TPlusStyleRun
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    THighlightInfo Info;
    int Kind = 0;
    // A wavy underline in this colour (live spelling); none when pcNoColor.
    TPlusColor WavyColor = pcNoColor;

    friend bool operator==(const TPlusStyleRun&, const TPlusStyleRun&) = default;
};

// Gives the view the runs of the paragraphs it paints. The highlighter engine
// of a memo implements it; a memo without one paints plain text.
class IPlusStyleSource
{
public:
    virtual ~IPlusStyleSource() = default;

    // The runs of a paragraph, sorted by Start, not overlapping; columns no run
    // covers are plain text. Called on the user-interface thread for painted
    // (and printed) paragraphs only, first to last, so the source may scan
    // lazily up to the paragraph asked for. The result is valid until the next
    // change of the text or of the source.
    virtual void StyleRuns(qsizetype paragraph, std::vector<TPlusStyleRun>& runs) = 0;
};

// What the style source tells its memo: the looks of some paragraphs changed
// without a change of their text (a scan reached them, a class was applied),
// so the visible ones among them are painted again.
class IPlusStyleSink
{
public:
    virtual ~IPlusStyleSink() = default;
    // Paragraphs first..last (inclusive) have new runs; last < 0 means to the end.
    virtual void StylesChanged(qsizetype first, qsizetype last) = 0;
};
