#pragma once
// What print and export read of a memo: each paragraph as spans of one look,
// the look being the final runs of its highlighters with the static formats
// in force ORed in, resolved the way the view paints them (the alternative
// font's colour, the paragraph's text colour, the highlight colours).
//
// The text of a span is its display form: format codes are left out while
// static formatting is on, and control characters other than the tab are
// their control pictures, so what is printed or exported is what is shown.

#include "platform/memo/PlusStyleSource.h"
#include "platform/memo/PlusTypes.h"

#include <QFont>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

class TCustomPlusMemo;

// The look of a span with every colour decided; pcNoColor leaves it to the
// paragraph or the page.
struct TPlusLook {
    std::uint8_t Style = 0; // TPlusStyleBit values: the run's ORed with the static bits
    TPlusColor Foreground = pcNoColor; // none: the memo's font colour
    TPlusColor Background = pcNoColor; // none: the paragraph's colour, or none

    bool AltFont() const { return Style & psAltFont; }
    friend bool operator==(const TPlusLook&, const TPlusLook&) = default;
};

struct TPlusSpan {
    QString Text;
    TPlusLook Look;
};

// A paragraph as the walk hands it over.
struct TPlusStyledParagraph {
    qsizetype Par = 0;
    std::vector<TPlusSpan> Spans; // in order; none for an empty paragraph
    TPlusColor Background = pcNoColor; // the paragraph's band
    TPlusColor Foreground = pcNoColor; // its text colour

    QString Text() const;
};

// The colours the spans are resolved with (the memo's, unless set otherwise).
struct TPlusLookColors {
    TPlusColor AltFontColor = pcNoColor;
    TPlusColor HighlightColor = pcNoColor;
    TPlusColor HighlightBackgnd = pcNoColor;
};

// Cuts a paragraph into spans: runs are sorted, non-overlapping columns of
// text; staticState is the static format state at the paragraph's start
// (with staticFormat off, codes are ordinary characters).
void PlusStyledSpans(QStringView text, const std::vector<TPlusStyleRun>& runs, bool staticFormat,
                     std::uint8_t staticState, TPlusColor parForeground, const TPlusLookColors& colors,
                     std::vector<TPlusSpan>& spans);

// Walks paragraphs first..last (clamped to the text) of a memo in order. A memo
// whose style source is a highlight engine is highlighted completely first and
// its runs are read without filling its run cache; any other source is asked
// paragraph by paragraph. visit returns false to stop.
void PlusVisitStyledText(TCustomPlusMemo& memo, qsizetype first, qsizetype last,
                         const std::function<bool(const TPlusStyledParagraph&)>& visit);

// The size of a font in points; a font sized in pixels counts them at the
// screen's 96 pixels an inch.
qreal PlusFontPoints(const QFont& font);
