/*
 * Carries a memo's paragraphs from the style source to a visitor as spans of resolved look.
 * PlusVisitStyledText obtains the runs, PlusStyledSpans cuts the text by them, and LookOf settles
 * the style and colours of each shown character. The static format state is carried from one
 * paragraph to the next, so paragraphs must be handled in order, without gaps.
 */
#include "platform/memo/PlusStyledText.h"

#include "platform/memo/PlusDisplayChar.h"
#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusStaticFormat.h"

#include <QtDebug>

#include <exception>

namespace {

TPlusLook LookOf(const TPlusStyleRun* run, std::uint8_t staticBits, TPlusColor parForeground,
                 const TPlusLookColors& colors)
{
    TPlusLook look;
    look.Style = std::uint8_t((run ? run->Info.Style : 0) | staticBits);
    if (run && run->Info.AltFont)
        look.Style |= psAltFont;
    const bool alt = look.Style & psAltFont;
    // Set first so that a run's own foreground can still replace it; the paragraph's text colour
    // applies only outside the alternative font.
    if (alt)
        look.Foreground = colors.AltFontColor;
    if (run && !PlusIsNoColor(run->Info.Foreground))
        look.Foreground = run->Info.Foreground;
    else if (!alt && !PlusIsNoColor(parForeground))
        look.Foreground = parForeground;
    if (run && !PlusIsNoColor(run->Info.Background))
        look.Background = run->Info.Background;
    // Highlighted text takes the highlight colours whatever its run says.
    if (look.Style & psHighlight) {
        look.Foreground = colors.HighlightColor;
        look.Background = colors.HighlightBackgnd;
    }
    // Both "no colour" values become pcNoColor, so looks differing only in that compare equal and
    // share a span.
    if (PlusIsNoColor(look.Foreground))
        look.Foreground = pcNoColor;
    if (PlusIsNoColor(look.Background))
        look.Background = pcNoColor;
    return look;
}

} // namespace

QString TPlusStyledParagraph::Text() const
{
    QString text;
    for (const TPlusSpan& span : Spans)
        text += span.Text;
    return text;
}

void PlusStyledSpans(QStringView text, const std::vector<TPlusStyleRun>& runs, bool staticFormat,
                     std::uint8_t staticState, TPlusColor parForeground, const TPlusLookColors& colors,
                     std::vector<TPlusSpan>& spans)
{
    spans.clear();
    size_t run = 0;
    // The run index only moves forward, so columns must be asked for in ascending order. With runs
    // over columns 0-2 and 5-6, column 3 passes the first run and gets null, because the second
    // has not begun.
    auto runAt = [&](qsizetype col) -> const TPlusStyleRun* {
        while (run < runs.size() && runs[run].Start + runs[run].Length <= col)
            ++run;
        return run < runs.size() && runs[run].Start <= col ? &runs[run] : nullptr;
    };
    std::uint8_t bits = staticState;
    for (qsizetype col = 0; col < text.size(); ++col) {
        const char16_t c = text[col].unicode();
        if (staticFormat && PlusIsFormatCode(c)) {
            // A code changes the bits but opens no span: two bold codes in a row cancel out, and
            // the text around them can stay in one span.
            bits ^= PlusFormatBit(c);
            continue;
        }
        const TPlusLook look = LookOf(runAt(col), bits, parForeground, colors);
        if (spans.empty() || !(spans.back().Look == look))
            spans.push_back({QString(), look});
        spans.back().Text += QChar(PlusDisplayChar(c, staticFormat));
    }
}

void PlusVisitStyledText(TCustomPlusMemo& memo, qsizetype first, qsizetype last,
                         const std::function<bool(const TPlusStyledParagraph&)>& visit)
{
    const TPlusDocument& document = memo.Document();
    first = std::max<qsizetype>(first, 0);
    // Clamping can leave an empty range: in a text of 3 paragraphs, first = 5 meets last = 2 and
    // nothing is visited.
    last = std::min(last, document.ParagraphCount() - 1);
    if (first > last)
        return;
    const bool staticFormat = memo.StaticFormat();
    std::uint8_t state = staticFormat ? memo.StaticStateAt(first) : 0;
    const TPlusLookColors colors{memo.AltFontColor(), memo.HighlightColor(), memo.HighlightBackgnd()};
    // One object serves the whole walk, so a visitor must copy whatever it wants to keep after it
    // returns.
    TPlusStyledParagraph paragraph;
    std::vector<TPlusStyleRun> runs;
    auto handOver = [&](qsizetype par) {
        const QStringView text = document.ParagraphView(par);
        paragraph.Par = par;
        paragraph.Background = document.ParBackground(par);
        paragraph.Foreground = document.ParForeground(par);
        PlusStyledSpans(text, runs, staticFormat, state, paragraph.Foreground, colors, paragraph.Spans);
        // Advanced only after the spans are cut, since they need the state at the paragraph's
        // start. A single bold code flips 0x01 for the next paragraph.
        if (staticFormat)
            state ^= PlusCodeParity(text);
        return visit(paragraph);
    };

    IPlusStyleSource* source = memo.StyleSource();
    if (auto* engine = dynamic_cast<TPlusHighlightEngine*>(source)) {
        engine->EnsureHighlighted();
        engine->VisitRuns(first, last, [&](qsizetype par, const std::vector<TPlusRun>& found) {
            TPlusHighlightEngine::ToStyleRuns(found, document.ParagraphLength(par), runs);
            return handOver(par);
        });
        return;
    }
    for (qsizetype par = first; par <= last; ++par) {
        runs.clear();
        if (source) {
            try {
                source->StyleRuns(par, runs);
            } catch (const std::exception& e) {
                // A paragraph the source cannot style goes out plain.
                qWarning("memo: the style source failed on paragraph %lld: %s", qlonglong(par), e.what());
                // Runs added before the exception are dropped too, so no half-styled paragraph is
                // handed over.
                runs.clear();
            }
        }
        if (!handOver(par))
            return;
    }
}

qreal PlusFontPoints(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // QFont reports -1 for a size set in the other unit. 16 pixels give 16 * 72 / 96 = 12 points;
    // with neither size set, 10 is used.
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 10.0;
}
