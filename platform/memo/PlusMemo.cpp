/*
 * Shows a text document in a Qt scroll area: it lays paragraphs out on demand, caches the result
 * and converts between text positions, display lines and points. Edits arrive through the document
 * callbacks, which move cached layouts and line counts with their paragraphs and note what to
 * redraw; Change then repaints that. Under word wrap, line counts start as estimates and become
 * exact when a paragraph is laid out, by use or by an idle timer. The view is held as a paragraph
 * and a line within it, so that corrected counts above it do not move the text.
 */
#include "platform/memo/PlusMemoPrivate.h"

#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusDisplayChar.h"
#include "platform/memo/PlusStaticFormat.h"
#include "platform/ui/Colors.h"
#include "platform/ui/EditWidgets.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Paragraphs longer than this are laid out in a window when they do not wrap:
// shaping a whole minified file on every keystroke would stall typing.
constexpr qsizetype kLongParagraph = 32768;
// Columns laid out on either side of the visible range.
constexpr qsizetype kWindowSlack = 1024;

// Finds control characters other than tab, so that BuildLayoutOf swaps characters only in text
// that has some to swap.
bool NeedsDisplayForm(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() < 32 && c.unicode() != u'\t')
            return true;
        else if (c.unicode() == 127)
            return true;
    return false;
}

// What the scroll bars do, as scroll requests.
struct TBarAction {
    int Action;
    int Code;
};
constexpr TBarAction kBarActions[] = {
    {QAbstractSlider::SliderSingleStepAdd, sbLineDown}, {QAbstractSlider::SliderSingleStepSub, sbLineUp},
    {QAbstractSlider::SliderPageStepAdd, sbPageDown},   {QAbstractSlider::SliderPageStepSub, sbPageUp},
    {QAbstractSlider::SliderToMinimum, sbTop},          {QAbstractSlider::SliderToMaximum, sbBottom},
    {QAbstractSlider::SliderMove, sbThumbTrack},
};

// Where a scroll request leads from current; false for a code that does not scroll.
bool ScrollTarget(int code, qsizetype current, qsizetype line, qsizetype page, qsizetype pos, qsizetype bottom,
                  qsizetype& target)
{
    // Works in the unit of current, lines for the vertical bar and pixels for the horizontal one.
    // The target is not clamped and can be negative or past the end, which the caller has to put
    // right; it stays untouched when the code does not scroll.
    switch (code) {
    case sbLineUp:
        target = current - line;
        return true;
    case sbLineDown:
        target = current + line;
        return true;
    case sbPageUp:
        target = current - page;
        return true;
    case sbPageDown:
        target = current + page;
        return true;
    case sbThumbPosition:
    case sbThumbTrack:
        target = pos;
        return true;
    case sbTop:
        target = 0;
        return true;
    case sbBottom:
        target = bottom;
        return true;
    default:
        return false;
    }
}

// The editor's font with a family this machine has behind the one asked for
// (see EditorFontFamily). The font keeps the name it was given as its
// family, so the settings and the rules that go by the name see no change.
QFont WithInstalledFamily(QFont font)
{
    const QString family = font.family();
    const QString drawn = EditorFontFamily(family);
    if (drawn != family)
        font.setFamilies({family, drawn});
    return font;
}

} // namespace

TCustomPlusMemo::TCustomPlusMemo(TPlusTextKind kind, QWidget* parent, const TBlockLimits& limits)
    : QAbstractScrollArea(parent),
      TPlusMemoCore(kind, limits),
      m_fontColor(clWindowText),
      m_altFontColor(clWindowText),
      m_color(clWindow),
      m_selBackColor(clHighlight),
      m_selTextColor(clHighlightText),
      m_highlightColor(clHighlightText),
      m_highlightBackgnd(clHighlight)
{
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_altFont = m_font;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt does not clear an opaque viewport before a paint event, so painting has to cover the
    // whole area it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves are reported with no button down as well.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    m_lines.Reset(ParagraphCount());
    MeasureFont();

    m_refineTimer.setSingleShot(true);
    // An interval of zero fires once the event loop has dealt with waiting events.
    // RefineWrapCounts starts the timer again for as long as estimates remain.
    m_refineTimer.setInterval(0);
    QObject::connect(&m_refineTimer, &QTimer::timeout, this, [this] { RefineWrapCounts(); });
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, orientation](int action) {
            const auto row = std::find_if(std::begin(kBarActions), std::end(kBarActions),
                                          [action](const TBarAction& r) { return r.Action == action; });
            // Actions without a row, such as SliderNoAction, leave the view alone.
            if (row == std::end(kBarActions))
                return;
            const int code = row->Code;
            // While this signal runs, Qt has moved the slider position but not yet the bar's
            // value, so this is the place the bar asks for. ScrollTarget uses it only for the
            // thumb codes.
            const int wanted = bar->sliderPosition();
            ScrollBy(orientation, code, wanted);
            // The bar then takes the place the memo settled on.
            m_settingBars = true;
            // The flag makes scrollContentsBy and UpdateScrollBars return at once; otherwise the
            // correction would be taken for a new scroll.
            bar->setSliderPosition(orientation == Qt::Vertical ? int(TopLine()) : m_hOffset);
            m_settingBars = false;
        });
    }
    UpdateScrollBars();
}

TCustomPlusMemo::~TCustomPlusMemo()
{
    // Under word wrap the document holds a callback that captures this memo; it is taken back
    // before the layouts and counts it uses are destroyed.
    Document().DisplayLineOf = nullptr;
}

QColor TCustomPlusMemo::Resolve(TPlusColor color) const
{
    return ColorToQColor(color, palette());
}

// --- Look -------------------------------------------------------------------

void TCustomPlusMemo::MeasureFont()
{
    const QFontMetrics metrics(m_font);
    m_avgCharWidth = std::max(metrics.averageCharWidth(), 1);
    m_spaceWidth = std::max<qreal>(QFontMetricsF(m_font).horizontalAdvance(u' '), 1);
    m_indentUnit = std::max(metrics.horizontalAdvance(u'W'), 1);
    // A height given with SetLineHeight survives a change of font.
    if (!m_lineHeightSet)
        m_lineHeight = std::max(metrics.lineSpacing(), 1);
    // The text sits in the middle of its line; a line lower than the font cuts
    // its top and bottom evenly.
    m_baseLine = (m_lineHeight - metrics.height()) / 2 + metrics.ascent();
}

// With relayout the cached layouts go and, under word wrap, the counts start again as estimates;
// without it the cached layouts are simply painted again. m_layoutWidth records the width the
// layouts are made for, which resizeEvent compares with the new one.
void TCustomPlusMemo::LookChanged(bool relayout)
{
    if (relayout) {
        m_layouts.clear();
        m_sliced.clear();
        m_maxWidth = 0;
        m_layoutWidth = WrapWidth();
        if (m_wordWrap)
            RebuildLineMap();
    }
    UpdateScrollBars();
    viewport()->update();
    NotifyListeners({eeLookChanged});
}

void TCustomPlusMemo::SetFont(const QFont& font)
{
    m_font = WithInstalledFamily(font);
    // The widths are measured before LookChanged, because the wrap width and the line estimates it
    // works out depend on them.
    MeasureFont();
    FontChanged();
    LookChanged();
}

void TCustomPlusMemo::SetFontColor(TPlusColor color)
{
    SetLook(m_fontColor, color, false);
}

void TCustomPlusMemo::SetAltFont(const QFont& font)
{
    m_altFont = font;
    LookChanged();
}

void TCustomPlusMemo::SetAltFontColor(TPlusColor color)
{
    // BuildLayoutOf writes this colour into the formats of the layouts, which the plain text
    // colour does not enter, hence true here and false in SetFontColor.
    SetLook(m_altFontColor, color, true);
}

void TCustomPlusMemo::SetLineHeight(int pixels)
{
    m_lineHeight = std::max(pixels, 1);
    // Set before MeasureFont, which would otherwise put the font's own spacing in place of the
    // height; the call is still needed to centre the baseline in the new height.
    m_lineHeightSet = true;
    MeasureFont();
    LookChanged();
}

void TCustomPlusMemo::SetTabStops(int tabStops)
{
    TPlusMemoCore::SetTabStops(tabStops);
    LookChanged();
}

void TCustomPlusMemo::SetLeftMargin(int pixels)
{
    m_leftMargin = std::max(pixels, 0);
    LookChanged(m_wordWrap);
}

void TCustomPlusMemo::SetGutterInset(int pixels)
{
    pixels = std::max(pixels, 0);
    if (pixels == m_gutterInset)
        return;
    m_gutterInset = pixels;
    // The viewport's resize lays the text out again where its width matters.
    setViewportMargins(pixels, 0, 0, 0);
}

void TCustomPlusMemo::SetRightMargin(int pixels)
{
    m_rightMargin = std::max(pixels, 0);
    // Unwrapped, left-aligned lines do not depend on the right edge, so their layouts can stay.
    LookChanged(m_wordWrap || m_alignment != taLeftJustify);
}

void TCustomPlusMemo::SetTextRect(int left, int right)
{
    m_leftMargin = std::max(left, 0);
    // A negative right edge stands for the width of the viewport, see TextAreaRight.
    m_textRight = right;
    LookChanged();
}

void TCustomPlusMemo::SetAlignment(TPlusAlignment alignment)
{
    SetLook(m_alignment, alignment, true);
}

void TCustomPlusMemo::SetColor(TPlusColor color)
{
    SetLook(m_color, color, false);
}

void TCustomPlusMemo::SetSelBackColor(TPlusColor color)
{
    SetLook(m_selBackColor, color, false);
}

void TCustomPlusMemo::SetSelTextColor(TPlusColor color)
{
    SetLook(m_selTextColor, color, false);
}

void TCustomPlusMemo::SetHighlightColor(TPlusColor color)
{
    SetLook(m_highlightColor, color, true);
}

void TCustomPlusMemo::SetHighlightBackgnd(TPlusColor color)
{
    SetLook(m_highlightBackgnd, color, true);
}

void TCustomPlusMemo::SetRightLinePos(int pixels)
{
    SetLook(m_rightLinePos, pixels, false);
}

void TCustomPlusMemo::SetRightLinePen(const TPlusPen& pen)
{
    SetLook(m_rightLinePen, pen, false);
}

void TCustomPlusMemo::SetEndOfTextMark(const TPlusPen& pen)
{
    SetLook(m_endOfTextMark, pen, false);
}

void TCustomPlusMemo::SetShowNonPrintChars(TPlusNonPrintChars chars)
{
    SetLook(m_nonPrintChars, chars, false);
}

void TCustomPlusMemo::SetBackgroundBmp(const QImage& image)
{
    m_background = image;
    m_backgroundPixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    LookChanged(false);
}

void TCustomPlusMemo::SetHideSelection(bool value)
{
    SetLook(m_hideSelection, value, false);
}

void TCustomPlusMemo::SetWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    m_wordWrap = value;
    m_hOffset = 0;
    // LookChanged rebuilds the map only while wrapping is on, so turning it off needs this call to
    // get rid of the wrapped counts.
    RebuildLineMap();
    LookChanged();
}

void TCustomPlusMemo::SetColumnWrap(int pixels)
{
    SetLook(m_columnWrap, pixels, m_wordWrap);
}

void TCustomPlusMemo::SetOptions(TPlusMemoOptions options)
{
    TPlusMemoCore::SetOptions(options);
    UpdateScrollBars();
    viewport()->update();
}

void TCustomPlusMemo::SetOverwrite(bool value)
{
    TPlusMemoCore::SetOverwrite(value);
    viewport()->update();
}

void TCustomPlusMemo::SetStaticFormat(bool value)
{
    if (value == m_staticFormat)
        return;
    m_staticFormat = value;
    LookChanged();
    FireStyleIfChanged(false);
}

void TCustomPlusMemo::SetStyleSource(IPlusStyleSource* source)
{
    m_styleSource = source;
    LookChanged();
}

void TCustomPlusMemo::StylesChanged(qsizetype first, qsizetype last)
{
    // A negative last means up to the end of the text. DropLayouts needs that as a real bound,
    // while DamageParagraphs understands the negative value itself.
    DropLayouts(first, last < 0 ? ParagraphCount() : last);
    DamageParagraphs(first, last);
}

// --- Static formats -------------------------------------------------------------

std::uint8_t TCustomPlusMemo::StaticStateAt(qsizetype par) const
{
    par = std::clamp<qsizetype>(par, 0, ParagraphCount() - 1);
    return Document().Buffer().CodeParityBefore(par);
}

// A code flips its format bit each time it occurs, so the style is the state at the paragraph's
// start XORed with the parity of the codes left of the caret: two equal codes cancel, a third
// switches the format on again. The caret may stand in virtual space, so its column is cut to the
// text.
std::uint8_t TCustomPlusMemo::CaretStyle() const
{
    if (!m_staticFormat)
        return 0;
    const TPlusPos caret = Document().Caret();
    const qsizetype par = std::clamp<qsizetype>(caret.Par, 0, ParagraphCount() - 1);
    const QStringView text = Document().ParagraphView(par);
    return StaticStateAt(par) ^ PlusCodeParity(text.left(std::min(caret.Col, text.size())));
}

void TCustomPlusMemo::RefreshCaretStyle()
{
    FireStyleIfChanged(true);
}

void TCustomPlusMemo::FireStyleIfChanged(bool force)
{
    // With no handler and no force the style is not worked out, which spares each caret move the
    // scan of the text before it.
    if (!OnStyleChange && !force)
        return;
    const std::uint8_t style = CaretStyle();
    if (!force && style == m_lastStyle)
        return;
    m_lastStyle = style;
    Fire(OnStyleChange, "OnStyleChange");
}

// Switches a format over the selection by a pair of codes: a pair just outside the selection or at
// its inner ends is removed, otherwise a new pair is put around it. Without a selection a single
// code goes in at the caret. Nothing happens when static formats are off, the format has no code
// or the text may not be changed.
void TCustomPlusMemo::ToggleStaticFormat(int format)
{
    const char16_t code = PlusFormatCode(format);
    if (!m_staticFormat || code == 0 || ReadOnly() || DisplayOnly())
        return;
    TPlusDocument& document = Document();
    const TPlusPos caret = document.Caret();
    TPlusPos from = document.Selection().Anchor;
    TPlusPos to = caret;
    // Ends in virtual space are pulled back to the text, since the codes next to them are about to
    // be looked up by column.
    for (TPlusPos* pos : {&from, &to})
        pos->Col = std::min(pos->Col, document.ParagraphLength(pos->Par));
    // Kept so that the new selection has its caret on the same side as the old one.
    const bool caretAtEnd = !(to < from);
    if (to < from)
        std::swap(from, to);
    const QString codeText(QChar{code});
    if (from == to) {
        SetSelText(codeText);
        return;
    }
    const QStringView first = document.ParagraphView(from.Par);
    const QStringView last = document.ParagraphView(to.Par);
    const bool samePar = from.Par == to.Par;
    const bool outside = from.Col > 0 && first[from.Col - 1] == code && to.Col < last.size() && last[to.Col] == code;
    // At least two characters must be selected, or one code alone would pass for both the opening
    // and the closing one.
    const bool inside = document.OffsetOf(to) - document.OffsetOf(from) >= 2 && from.Col < first.size() &&
                        first[from.Col] == code && to.Col > 0 && last[to.Col - 1] == code;
    TPlusPos newFrom = from;
    TPlusPos newTo = to;
    BeginUpdate();
    {
        TPlusOperationScope operation(document);
        if (outside) {
            // In each case the far end is edited first, so that the near position still holds for
            // the second edit. With codes at columns 2 and 7 around a selection from 3 to 7, the
            // selection becomes 2 to 6; the end moves only when both codes are in one paragraph.
            document.Replace(to, {to.Par, to.Col + 1}, {});
            document.Replace({from.Par, from.Col - 1}, from, {});
            newFrom.Col -= 1;
            newTo.Col -= samePar ? 1 : 0;
        } else if (inside) {
            document.Replace({to.Par, to.Col - 1}, to, {});
            document.Replace(from, {from.Par, from.Col + 1}, {});
            // With the codes at columns 3 and 6 inside a selection from 3 to 7, both vanish from
            // it and 3 to 5 remains.
            newTo.Col -= samePar ? 2 : 1;
        } else {
            document.Replace(to, to, codeText);
            document.Replace(from, from, codeText);
            // A selection from 3 to 7 becomes 4 to 8, so the new codes lie just outside and the
            // next toggle finds them there.
            newFrom.Col += 1;
            newTo.Col += samePar ? 1 : 0;
        }
        if (caretAtEnd)
            document.SetSelection(newFrom, newTo);
        else
            document.SetSelection(newTo, newFrom);
    }
    EndUpdate();
}

// --- Layout -----------------------------------------------------------------

int TCustomPlusMemo::TextAreaRight() const
{
    return (m_textRight >= 0 ? m_textRight : viewport()->width()) - m_rightMargin;
}

int TCustomPlusMemo::WrapWidth() const
{
    const int width = m_columnWrap != 0 ? std::abs(m_columnWrap) : TextAreaRight() - m_leftMargin;
    // Never less than four spaces, so that large margins or a tiny window do not leave a width of
    // zero or below. A negative wrap column counts by its size.
    return std::max(width, int(std::ceil(4 * m_spaceWidth)));
}

int TCustomPlusMemo::EstimateLines(qsizetype length) const
{
    // Rounds up: 200 characters at 80 a line give (200 + 79) / 80 = 3 lines, and an empty
    // paragraph still takes one.
    const qsizetype perLine = std::max<qsizetype>(WrapWidth() / m_avgCharWidth, 1);
    return int(std::max<qsizetype>((length + perLine - 1) / perLine, 1));
}

void TCustomPlusMemo::RebuildLineMap()
{
    m_sliced.clear(); // their counts restart as estimates
    const qsizetype count = ParagraphCount();
    // Blocks whose paragraphs carry no flags hold no hidden paragraph: this
    // costs a look at each block, not at each paragraph.
    bool anyHidden = false;
    for (const TBlockRef& block : Document().Buffer().Blocks()) {
        if (!block->HasFlags())
            continue;
        for (qsizetype i = 0; i < block->Count() && !anyHidden; ++i)
            anyHidden = block->Flags(i) & pfHidden;
        if (anyHidden)
            break;
    }
    // With one line for each paragraph the map needs no counts, and the document needs no callback
    // to find display lines.
    if (!m_wordWrap && !anyHidden) {
        m_lines.Reset(count);
        Document().DisplayLineOf = nullptr;
        return;
    }
    // One pass over the blocks, no lookups: hidden paragraphs take no line,
    // others one (no wrap) or an estimate from their length.
    const std::vector<TBlockRef>& blocks = Document().Buffer().Blocks();
    const qsizetype perLine = std::max<qsizetype>(WrapWidth() / m_avgCharWidth, 1);
    size_t block = 0;
    qsizetype index = 0;
    m_lines.Build(count, [&]() -> qint32 {
        // Build asks for the paragraphs in order, so block and index only ever move forward. The
        // loop also steps over blocks without paragraphs.
        while (index >= blocks[block]->Count()) {
            ++block;
            index = 0;
        }
        const TParagraphBlock& b = *blocks[block];
        const qsizetype i = index++;
        if (b.HasFlags() && (b.Flags(i) & pfHidden))
            return 0;
        if (!m_wordWrap)
            return 1;
        const qsizetype length = b.Length(i);
        // The minus sign marks an estimate: at 80 characters a line, 200 characters give -3 and up
        // to 80 give -1. The 0 and 1 returned above are exact.
        return length <= perLine ? -1 : -qint32((length + perLine - 1) / perLine);
    });
    m_refineFrom = 0;
    if (m_wordWrap) {
        m_refineTimer.start();
        Document().DisplayLineOf = [this](TPlusPos pos) { return LineOfPos(pos); };
    } else {
        Document().DisplayLineOf = nullptr;
    }
}

// A count of 0 means hidden, and laying out a hidden paragraph must not give it lines on the
// display.
void TCustomPlusMemo::NoteLineCount(qsizetype par, int lines) const
{
    if (!m_lines.IsIdentity() && m_lines.Count(par) != 0)
        m_lines.Set(par, lines, true);
}

void TCustomPlusMemo::RefineWrapCounts()
{
    if (!m_wordWrap || m_lines.IsIdentity())
        return;
    // Short slices of idle time, so that typing never waits for them.
    QElapsedTimer clock;
    clock.start();
    qsizetype par = m_lines.NextEstimate(m_refineFrom);
    // The clock is looked at between paragraphs and between slices only, so a single piece of work
    // can run past the 4 milliseconds.
    while (par >= 0 && clock.elapsed() < 4) {
        if (Sliced(par)) {
            // A long paragraph a slice at a time, so that a tick stays short.
            TSliced& sliced = SlicesOf(par);
            const qsizetype slice = sliced.Slices.NextEstimate(0);
            if (slice >= 0) {
                TParLayout entry;
                const qsizetype start = sliced.Slices.Start(size_t(slice));
                BuildLayoutOf(entry, par, start, sliced.Slices.End(size_t(slice)), 0, true);
                SetSliceLines(par, sliced, size_t(slice), entry.Lines, true);
                // par stays the same, and the next round takes the paragraph's next estimated
                // slice. Once none is left, its total is exact and the search moves on.
                continue;
            }
        } else {
            TParLayout entry;
            BuildLayout(entry, par, 0);
        }
        par = m_lines.NextEstimate(par + 1);
    }
    // The next tick goes on from where this one stopped, or from the top when no estimate was
    // found up to the end.
    m_refineFrom = par < 0 ? 0 : par;
    if (par >= 0)
        m_refineTimer.start();
    // Progress goes by the place in the text: stopping at paragraph 300 of 1200 reports 25.
    FireEvent(OnProgress, "OnProgress", par < 0 ? 100 : int(par * 100 / std::max<qsizetype>(ParagraphCount(), 1)));
    UpdateScrollBars();
    NotifyListeners({eeLookChanged}); // line counts changed
}

std::pair<qsizetype, qsizetype> TCustomPlusMemo::WindowFor(QStringView text) const
{
    const qsizetype length = text.size();
    if (m_wordWrap || length <= kLongParagraph)
        return {0, length};
    // Columns are reckoned in space widths, since nothing is laid out yet to measure. An offset of
    // 80000 pixels at 8 a space is column 10000, so the window starts at 8976; a viewport 800 wide
    // then ends it at 10100 + 1024 = 11124, if the text is that long.
    qsizetype from = std::clamp<qsizetype>(qsizetype(m_hOffset / m_spaceWidth) - kWindowSlack, 0, length);
    qsizetype to =
        std::clamp<qsizetype>(qsizetype((m_hOffset + viewport()->width()) / m_spaceWidth) + kWindowSlack, from, length);
    // Never between the halves of a surrogate pair.
    if (from > 0 && from < length && text[from].isLowSurrogate())
        --from;
    if (to > 0 && to < length && text[to - 1].isHighSurrogate())
        ++to;
    return {from, to};
}

// A layout of a whole paragraph of ordinary length fits at any scroll offset. That of a longer one
// has to contain the window wanted now, so scrolling sideways or widening the viewport can call
// for a new one.
bool TCustomPlusMemo::Fits(const TParLayout& entry, qsizetype par) const
{
    if (!entry.Windowed() && entry.Length <= kLongParagraph)
        return true;
    const auto [from, to] = WindowFor(Document().ParagraphView(par));
    return entry.Window <= from && to <= entry.Window + entry.Text.size();
}

TCustomPlusMemo::TParLayout& TCustomPlusMemo::Layout(qsizetype par) const
{
    auto it = m_layouts.find(par);
    // A valid entry is returned here without a look at its static state. The overload that takes a
    // state compares it and builds again when it differs.
    if (it != m_layouts.end() && it->second->Valid && Fits(*it->second, par))
        return *it->second;
    return Layout(par, m_staticFormat ? StaticStateAt(par) : 0);
}

TCustomPlusMemo::TParLayout& TCustomPlusMemo::Layout(qsizetype par, std::uint8_t staticState) const
{
    std::unique_ptr<TParLayout>& slot = m_layouts[par];
    if (!slot)
        slot = std::make_unique<TParLayout>();
    if (!slot->Valid || slot->StaticState != staticState || !Fits(*slot, par))
        BuildLayout(*slot, par, staticState);
    return *slot;
}

bool TCustomPlusMemo::Sliced(qsizetype par) const
{
    return m_wordWrap && Document().ParagraphLength(par) > kLongParagraph;
}

TCustomPlusMemo::TSliced& TCustomPlusMemo::SlicesOf(qsizetype par) const
{
    std::unique_ptr<TSliced>& slot = m_sliced[par];
    const QStringView text = Document().ParagraphView(par);
    // Only the length is compared, so an edit that leaves it unchanged has to update or drop the
    // slices itself, as DocumentEdited does.
    if (!slot || slot->Slices.Length() != text.size()) {
        slot = std::make_unique<TSliced>();
        slot->Slices.Build(text, std::max<qsizetype>(WrapWidth() / m_avgCharWidth, 1));
    }
    // The paragraph counts its slices' lines.
    if (!m_lines.IsIdentity() && m_lines.Count(par) != 0) {
        const int total = int(std::min<qint64>(slot->Slices.Total(), std::numeric_limits<int>::max()));
        if (m_lines.Count(par) != total || m_lines.Exact(par) != slot->Slices.AllExact()) {
            m_lines.Set(par, total, slot->Slices.AllExact());
            // The total may have shrunk, and the top line must stay one of the paragraph's lines.
            if (par == m_topPar)
                m_topSub = std::min(m_topSub, total - 1);
        }
    }
    return *slot;
}

std::uint8_t TCustomPlusMemo::SliceStartState(qsizetype par, TSliced& sliced, size_t slice,
                                              std::uint8_t parState) const
{
    if (!m_staticFormat)
        return 0;
    const QStringView text = Document().ParagraphView(par);
    std::uint8_t state = parState;
    for (size_t i = 0; i < slice; ++i) {
        std::uint8_t parity = sliced.Slices.Parity(i);
        // 0xFF marks a parity not worked out yet. It is stored once found, so later calls combine
        // the earlier slices without reading their text again.
        if (parity == 0xFF) {
            const qsizetype start = sliced.Slices.Start(i);
            parity = PlusCodeParity(text.mid(start, sliced.Slices.End(i) - start));
            sliced.Slices.SetParity(i, parity);
        }
        state ^= parity;
    }
    return state;
}

void TCustomPlusMemo::SetSliceLines(qsizetype par, TSliced& sliced, size_t slice, int lines, bool exact) const
{
    TPlusWrapSlices& slices = sliced.Slices;
    // Read before SetLines replaces it. When a slice above the top line goes from an estimated 10
    // lines to 12, m_topSub grows by 2 and the same text stays at the top.
    const int old = slices.Lines(slice);
    // A slice above the top line in the top paragraph: keep the same text at the top.
    if (par == m_topPar && slices.Before(slice) + old <= m_topSub)
        m_topSub += std::max(lines, 1) - old;
    slices.SetLines(slice, lines, exact);
    if (!m_lines.IsIdentity() && m_lines.Count(par) != 0) {
        const int total = int(std::min<qint64>(slices.Total(), std::numeric_limits<int>::max()));
        m_lines.Set(par, total, slices.AllExact());
        if (par == m_topPar)
            m_topSub = std::clamp(m_topSub, 0, total - 1);
    }
}

TCustomPlusMemo::TParLayout& TCustomPlusMemo::SliceLayout(qsizetype par, TSliced& sliced, size_t slice,
                                                          std::uint8_t parState, bool checkState) const
{
    std::unique_ptr<TParLayout>& slot = sliced.Layouts[slice];
    if (!slot)
        slot = std::make_unique<TParLayout>();
    TParLayout& entry = *slot;
    const TPlusWrapSlices& slices = sliced.Slices;
    const qsizetype start = slices.Start(slice);
    const qsizetype end = slices.End(slice);
    bool valid = entry.Valid && entry.Window == start && entry.Text.size() == end - start;
    std::uint8_t startState = 0;
    // Comparing the state means combining the parities of the slices before this one, so it is
    // done only on request. Otherwise a cached slice is taken as it is and the state is worked out
    // only for building.
    if (valid && checkState && m_staticFormat) {
        startState = SliceStartState(par, sliced, slice, parState);
        valid = entry.StaticState == startState;
    }
    if (!valid) {
        if (!checkState && m_staticFormat)
            startState = SliceStartState(par, sliced, slice, parState);
        entry.StaticState = startState;
        entry.StaticEnd = startState;
        BuildLayoutOf(entry, par, start, end, startState, false);
        entry.Slice = true;
        entry.Shift = 0;
        // The real count replaces the estimate at once, because the first line of each later slice
        // is a sum over the slices before it.
        if (!slices.Exact(slice) || slices.Lines(slice) != entry.Lines)
            SetSliceLines(par, sliced, slice, entry.Lines, true);
    }
    // Set on each call, even for a cached layout, since slices above it may have changed their
    // counts in the meantime.
    entry.FirstSub = int(std::min<qint64>(slices.Before(slice), std::numeric_limits<int>::max()));
    return entry;
}

TCustomPlusMemo::TParLayout& TCustomPlusMemo::LayoutAtCol(qsizetype par, qsizetype col) const
{
    if (!Sliced(par))
        return Layout(par);
    TSliced& sliced = SlicesOf(par);
    const std::uint8_t parState = m_staticFormat ? StaticStateAt(par) : 0;
    return SliceLayout(par, sliced, sliced.Slices.SliceOfCol(std::max<qsizetype>(col, 0)), parState, false);
}

TCustomPlusMemo::TParLayout& TCustomPlusMemo::LayoutAtSub(qsizetype par, qint64 sub) const
{
    if (!Sliced(par))
        return Layout(par);
    TSliced& sliced = SlicesOf(par);
    const std::uint8_t parState = m_staticFormat ? StaticStateAt(par) : 0;
    // Laying a slice out can change its count and so which slice holds the
    // line: a second look settles it.
    size_t slice = sliced.Slices.SliceOfSub(sub).first;
    TParLayout* entry = &SliceLayout(par, sliced, slice, parState, false);
    const size_t again = sliced.Slices.SliceOfSub(sub).first;
    if (again != slice)
        entry = &SliceLayout(par, sliced, again, parState, false);
    return *entry;
}

void TCustomPlusMemo::SlicedEdited(qsizetype par, TSliced& sliced, qsizetype from, qsizetype oldEnd, qsizetype newEnd)
{
    const QStringView text = Document().ParagraphView(par);
    const TPlusWrapSlices::TEditResult result = sliced.Slices.Edit(
        text, from, oldEnd, newEnd, std::max<qsizetype>(WrapWidth() / m_avgCharWidth, 1));
    // Layouts of later slices keep their lines; their columns move.
    std::map<size_t, std::unique_ptr<TParLayout>> kept;
    for (auto& [slice, entry] : sliced.Layouts) {
        if (slice < result.First) {
            kept.emplace(slice, std::move(entry));
        } else if (slice >= result.First + result.Removed) {
            entry->Window += result.Delta;
            entry->Length += result.Delta;
            // If slices 4 to 6 became two new ones, the layout of slice 9 is now that of slice 9 -
            // 3 + 2 = 8. Layouts of the replaced slices are not carried over.
            kept.emplace(slice - result.Removed + result.Inserted, std::move(entry));
        }
    }
    sliced.Layouts.swap(kept);
    // Layouts before the edit carry the paragraph's length too, so they need the new one as well.
    for (auto& [slice, entry] : sliced.Layouts)
        entry->Length = text.size();
}

void TCustomPlusMemo::BuildLayout(TParLayout& entry, qsizetype par, std::uint8_t staticState) const
{
    const QStringView whole = Document().ParagraphView(par);
    const auto cached = m_layouts.find(par);
    // The idle pass lays out on a scratch entry: it only counts lines.
    const bool counting = cached == m_layouts.end() || cached->second.get() != &entry;
    const auto [window, windowEnd] = WindowFor(whole);
    entry.StaticState = staticState;
    // The state after the paragraph is the one before it with the parity of its own codes flipped
    // in.
    entry.StaticEnd = m_staticFormat ? std::uint8_t(staticState ^ PlusCodeParity(whole)) : 0;
    // The state where the laid-out text starts.
    if (m_staticFormat && window > 0)
        staticState ^= PlusCodeParity(whole.left(window));
    BuildLayoutOf(entry, par, window, windowEnd, staticState, counting);
    entry.Slice = false;
    entry.FirstSub = 0;
    // Puts the window's text where it would be if each column before it were one space wide, 80000
    // pixels for column 10000 at 8 a space. PointOfPos adds the shift and PosAtPoint takes it off.
    entry.Shift = qreal(entry.Window) * m_spaceWidth;
    // The widest paragraph laid out so far sets the range of the horizontal bar. For a windowed
    // one the width is reckoned from its length, and the cap keeps the value within an int.
    if (entry.Windowed())
        m_maxWidth = int(std::min<qreal>(std::max<qreal>(m_maxWidth, entry.Indent + entry.Length * m_spaceWidth), 1e9));
    else if (!m_wordWrap)
        m_maxWidth = std::max(m_maxWidth, entry.Indent + int(std::ceil(entry.Layout.maximumWidth())));
    else
        NoteLineCount(par, entry.Lines);
}

// Lays out the columns from window to windowEnd of a paragraph and counts the resulting lines.
// staticState is the state at the first of these columns, not at the paragraph's start. With
// counting set, formats and input method text are left out, as the caller wants only the number of
// lines.
void TCustomPlusMemo::BuildLayoutOf(TParLayout& entry, qsizetype par, qsizetype window, qsizetype windowEnd,
                                    std::uint8_t staticState, bool counting) const
{
    const TPlusDocument& document = Document();
    const QStringView whole = document.ParagraphView(par);
    const QStringView text = whole.mid(window, windowEnd - window);
    entry.Window = window;
    entry.Length = whole.size();
    entry.Text = text.toString();
    // Each character is replaced by exactly one other, so columns in the layout still match
    // columns in the document.
    if (NeedsDisplayForm(text))
        for (QChar& c : entry.Text)
            c = QChar(PlusDisplayChar(c.unicode(), m_staticFormat));
    const qint32 leftIndent = document.ParLeftIndent(par);
    const qint32 rightIndent = document.ParRightIndent(par);
    entry.Indent = std::max(leftIndent, 0) * m_indentUnit;

    QTextLayout& layout = entry.Layout;
    layout.clearLayout();
    layout.setText(entry.Text);
    layout.setFont(m_font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setTabStopDistance(qreal(TabStops()) * m_spaceWidth);
    option.setWrapMode(m_wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(m_alignment == taCenter         ? Qt::AlignHCenter
                        : m_alignment == taRightJustify ? Qt::AlignRight
                                                        : Qt::AlignLeft);
    layout.setTextOption(option);

    // Formats: the runs of the style source, ORed with the static bits.
    QList<QTextLayout::FormatRange> formats;
    if (!counting) {
        std::vector<TPlusStyleRun> runs;
        if (m_styleSource) {
            // A failing style source costs the paragraph its styles, including any runs it had
            // already delivered, but the text is still laid out.
            try {
                m_styleSource->StyleRuns(par, runs);
            } catch (const std::exception& e) {
                qWarning("memo: the style source failed on paragraph %lld: %s", qlonglong(par), e.what());
                runs.clear();
            }
        }
        const bool anyCode = m_staticFormat && (staticState != 0 || entry.StaticEnd != staticState ||
                                                NeedsDisplayForm(text));
        if (!runs.empty() || anyCode) {
            const TPlusColor parColor = document.ParForeground(par);
            size_t run = 0;
            std::uint8_t bits = staticState;
            qsizetype segmentStart = 0;
            auto formatOf = [&](const TPlusStyleRun* styleRun, std::uint8_t staticBits) {
                QTextCharFormat format;
                const std::uint8_t style = std::uint8_t((styleRun ? styleRun->Info.Style : 0) | staticBits);
                const bool alt = (style & psAltFont) || (styleRun && styleRun->Info.AltFont);
                if (alt) {
                    format.setFontFamilies(m_altFont.families());
                    if (m_altFont.pointSizeF() > 0)
                        format.setFontPointSize(m_altFont.pointSizeF());
                    format.setForeground(Resolve(m_altFontColor));
                }
                if (style & psBold)
                    format.setFontWeight(QFont::Bold);
                if (style & psItalic)
                    format.setFontItalic(true);
                if (style & psUnderline)
                    format.setFontUnderline(true);
                if (styleRun) {
                    // The run's own colour comes first. The paragraph's colour is used only when
                    // the run has none and the alternate font has not set one.
                    if (const QColor c = Resolve(styleRun->Info.Foreground); c.isValid())
                        format.setForeground(c);
                    else if (!alt && !PlusIsNoColor(parColor))
                        format.setForeground(Resolve(parColor));
                    if (const QColor c = Resolve(styleRun->Info.Background); c.isValid())
                        format.setBackground(c);
                    if (const QColor c = Resolve(styleRun->WavyColor); c.isValid()) {
                        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
                        format.setUnderlineColor(c);
                    }
                }
                // A static highlight's colours win over the run's.
                if ((staticBits & psHighlight) || (styleRun && (styleRun->Info.Style & psHighlight) &&
                                                   !(staticBits & psHighlight))) {
                    format.setForeground(Resolve(m_highlightColor));
                    format.setBackground(Resolve(m_highlightBackgnd));
                }
                return format;
            };
            const qsizetype length = text.size();
            auto runAt = [&](qsizetype i) -> const TPlusStyleRun* {
                i += window; // runs count columns of the whole paragraph
                // run only moves forward, so the runs have to be sorted by their start and the
                // columns asked for must not go back.
                while (run < runs.size() && runs[run].Start + runs[run].Length <= i)
                    ++run;
                return run < runs.size() && runs[run].Start <= i ? &runs[run] : nullptr;
            };
            const TPlusStyleRun* current = runAt(0);
            // Goes one step past the last character, so that the final segment is closed by the
            // same code as the others.
            for (qsizetype i = 0; i <= length; ++i) {
                const TPlusStyleRun* styleRun = i < length ? runAt(i) : nullptr;
                std::uint8_t nextBits = bits;
                // The codes are read from the document's text, as entry.Text may already hold
                // display characters in their place.
                if (i < length && m_staticFormat)
                    nextBits ^= PlusFormatBit(text[i].unicode());
                // A segment ends where the run or the static bits change. With bold codes at
                // columns 2 and 5 of eight characters, 0 to 2 is plain, 2 to 5 is bold and 5 to 8
                // is plain again, so the closing code is not bold itself.
                if (i == length || styleRun != current || nextBits != bits) {
                    if (i > segmentStart && (current || bits))
                        formats.append({int(segmentStart), int(i - segmentStart), formatOf(current, bits)});
                    segmentStart = i;
                    current = styleRun;
                }
                // A code takes the format of the text it opens.
                bits = nextBits;
            }
        }
        // Text still being composed by an input method is shown at the caret, and only in the
        // layout whose columns include it.
        const qsizetype caretCol = document.Caret().Col - window;
        if (!m_preedit.isEmpty() && par == document.Caret().Par && caretCol >= 0 && caretCol <= text.size())
            layout.setPreeditArea(int(caretCol), m_preedit);
    }
    layout.setFormats(formats);

    const int areaWidth = m_wordWrap ? WrapWidth() : std::max(TextAreaRight() - m_leftMargin, 1);
    // Indents narrow the line, but never below four spaces, so deep indents still leave room for
    // text.
    const qreal lineWidth =
        std::max<qreal>(areaWidth - entry.Indent - std::max(rightIndent, 0) * m_indentUnit, 4 * m_spaceWidth);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // Lines stand at the memo's fixed height with a common baseline, whatever ascent a line's
        // own fonts have, so that a line number times the height is its place.
        line.setPosition(QPointF(0, qreal(lines) * m_lineHeight + m_baseLine - line.ascent()));
        ++lines;
    }
    layout.endLayout();
    // An empty paragraph still takes one line.
    entry.Lines = std::max(lines, 1);
    entry.Valid = true;
}

// Entries up to and including last are only marked invalid and filled again on their next use. The
// slices' line counts stay, so the view does not jump.
void TCustomPlusMemo::DropLayouts(qsizetype first, qsizetype last) const
{
    for (auto it = m_layouts.lower_bound(first); it != m_layouts.end() && it->first <= last; ++it)
        it->second->Valid = false;
    for (auto it = m_sliced.lower_bound(first); it != m_sliced.end() && it->first <= last; ++it)
        for (auto& [slice, entry] : it->second->Layouts)
            entry->Valid = false;
}

// Destroys cached layouts, so a reference obtained from Layout or SliceLayout must not be used
// across a call.
void TCustomPlusMemo::PruneLayouts() const
{
    // Keep what is on screen and a screen either side.
    const qsizetype span = std::max(VisibleLines(), 1) + 8;
    // With 40 visible lines span is 48: paragraphs from 48 before the top one to 96 after it are
    // kept.
    const qsizetype from = m_topPar - span;
    const qsizetype to = m_topPar + 2 * span;
    // A long paragraph keeps the slices around the top line and the caret.
    const TPlusPos caret = Document().Caret();
    for (auto& [par, sliced] : m_sliced) {
        // Far from the view a long paragraph keeps its counts only.
        if (par < from || par > to) {
            sliced->Layouts.clear();
            continue;
        }
        if (sliced->Layouts.size() <= 12)
            continue;
        const size_t top = par == m_topPar ? sliced->Slices.SliceOfSub(m_topSub).first : 0;
        const size_t caretSlice = par == caret.Par ? sliced->Slices.SliceOfCol(caret.Col) : top;
        for (auto it = sliced->Layouts.begin(); it != sliced->Layouts.end();) {
            const size_t slice = it->first;
            // The offsets are added on the left because these are unsigned: top - 2 would wrap to
            // a huge number when the top slice is 0 or 1.
            const bool near = (slice + 2 >= top && slice <= top + 6) || (slice + 1 >= caretSlice && slice <= caretSlice + 1);
            it = near ? std::next(it) : sliced->Layouts.erase(it);
        }
    }
    // Single paragraphs are dropped only once more than three spans are cached, so small scrolls
    // do not sweep the map each time.
    if (qsizetype(m_layouts.size()) <= 3 * span)
        return;
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = it->first < from || it->first > to ? m_layouts.erase(it) : std::next(it);
}

// --- Following the document -----------------------------------------------------

namespace {

// Entries by paragraph after an edit of paragraphs from..oldEnd that added
// delta paragraphs: those before stay, the edited ones go, those after move.
// When none move (an edit within paragraphs, as a replace-all makes
// thousands of), only the edited ones are looked at.
template <class Map>
void MoveParagraphKeys(Map& map, qsizetype from, qsizetype oldEnd, qsizetype delta)
{
    if (delta == 0) {
        map.erase(map.lower_bound(from), map.upper_bound(oldEnd));
        return;
    }
    // Replacing paragraphs 5 to 7 by one gives a delta of -2, so the entry of paragraph 10 moves
    // to 8. A new map is filled because a moved key could meet one that has not moved yet.
    Map moved;
    for (auto& [par, entry] : map) {
        if (par < from)
            moved.emplace(par, std::move(entry));
        else if (par > oldEnd)
            moved.emplace(par + delta, std::move(entry));
    }
    map.swap(moved);
}

} // namespace

void TCustomPlusMemo::DocumentEdited(TPlusDocument& document, const TPlusEdit& edit)
{
    TPlusMemoCore::DocumentEdited(document, edit);
    m_searchMarks.Edited(edit);
    m_searchMarksTag.clear();
    // The paragraph in which the edit starts counts on both sides: typing within one is 1 replaced
    // by 1, splitting one is 1 replaced by 2.
    const qsizetype removed = edit.OldEnd.Par - edit.From.Par + 1;
    const qsizetype inserted = edit.NewEnd.Par - edit.From.Par + 1;
    const qsizetype delta = inserted - removed;

    // Layouts after the change move with their paragraphs.
    MoveParagraphKeys(m_layouts, edit.From.Par, edit.OldEnd.Par, delta);

    // A long paragraph edited within itself keeps its slices; others start afresh.
    std::unique_ptr<TSliced> editedSlices;
    // Taken out before MoveParagraphKeys, which drops the entries of the edited paragraphs. One
    // that has shrunk below the limit for long paragraphs loses its slices there.
    if (removed == 1 && inserted == 1 && Sliced(edit.From.Par)) {
        const auto it = m_sliced.find(edit.From.Par);
        if (it != m_sliced.end())
            editedSlices = std::move(it->second);
    }
    MoveParagraphKeys(m_sliced, edit.From.Par, edit.OldEnd.Par, delta);
    if (editedSlices) {
        SlicedEdited(edit.From.Par, *editedSlices, edit.From.Col, edit.OldEnd.Col, edit.NewEnd.Col);
        m_sliced.emplace(edit.From.Par, std::move(editedSlices));
    }

    // Comes before the loop, which counts paragraphs as they are after the edit. It leaves one
    // estimated line for each new paragraph, and the loop puts in 0 for hidden ones and better
    // counts for the others.
    m_lines.Replace(edit.From.Par, removed, inserted);
    if (!m_lines.IsIdentity())
        for (qsizetype par = edit.From.Par; par <= edit.NewEnd.Par; ++par) {
            const bool hidden = document.ParHidden(par);
            const auto sliced = m_sliced.find(par);
            if (!hidden && sliced != m_sliced.end())
                m_lines.Set(par, int(std::min<qint64>(sliced->second->Slices.Total(), std::numeric_limits<int>::max())),
                            sliced->second->Slices.AllExact());
            else
                m_lines.Set(par, hidden ? 0 : m_wordWrap ? EstimateLines(document.ParagraphLength(par)) : 1,
                            hidden || !m_wordWrap);
        }

    // A top paragraph below the edit keeps its place on screen: two paragraphs inserted above turn
    // 50 into 52. One inside the edited range moves no further than the end of the new text.
    if (m_topPar > edit.OldEnd.Par)
        m_topPar += delta;
    else if (m_topPar > edit.From.Par)
        m_topPar = std::min(m_topPar, edit.NewEnd.Par);
    m_topPar = std::clamp<qsizetype>(m_topPar, 0, ParagraphCount() - 1);
    if (m_topPar >= edit.From.Par && m_topPar <= edit.NewEnd.Par)
        m_topSub = std::min(m_topSub, std::max(m_lines.Count(m_topPar) - 1, 0));
    if (m_dropCaretShown)
        m_dropPos = PlusMapPosition(m_dropPos, edit);

    // Unwrapped, an edit that keeps the paragraph count redraws its own
    // paragraphs; otherwise what follows moves and is drawn again too.
    const qsizetype last = delta == 0 && !m_wordWrap ? edit.NewEnd.Par : -1;
    if (!m_edited) {
        m_edited = true;
        m_editFirst = edit.From.Par;
        m_editLast = last;
    } else {
        // Several edits can come before Change repaints. The range noted so far is first moved
        // through this edit and then joined with it; an end of -1, meaning all that follows, wins
        // over a paragraph number.
        m_editFirst = std::min(PlusMapPosition({m_editFirst, 0}, edit).Par, edit.From.Par);
        m_editLast = m_editLast < 0 || last < 0 ? -1 : std::max(PlusMapPosition({m_editLast, 0}, edit).Par, last);
    }
    // These remember the selection as last drawn, so they have to move with the text for
    // DocumentSelectionMoved to redraw the right lines.
    m_shownFrom = PlusMapPosition(m_shownFrom, edit);
    m_shownTo = PlusMapPosition(m_shownTo, edit);
}

// Asks for a repaint of the paragraphs first to last; a last that is negative or past the end
// means down to the bottom of the viewport. The distances are 64-bit because a far paragraph can
// lie more pixels away than an int holds, and after clamping a range outside the view is empty and
// costs no repaint.
void TCustomPlusMemo::DamageParagraphs(qsizetype first, qsizetype last)
{
    const int height = viewport()->height();
    const qsizetype count = ParagraphCount();
    first = std::clamp<qsizetype>(first, 0, std::max<qsizetype>(count - 1, 0));
    const qint64 top = qint64(m_lines.LineOf(first) - TopLine()) * m_lineHeight;
    qint64 bottom = height;
    if (last >= 0 && last < count) {
        last = std::max(last, first);
        bottom = qint64(m_lines.LineOf(last) + m_lines.Count(last) - TopLine()) * m_lineHeight;
    }
    const qint64 from = std::clamp<qint64>(top, 0, height);
    const qint64 to = std::clamp<qint64>(bottom, 0, height);
    if (to > from)
        viewport()->update(QRect(0, int(from), viewport()->width(), int(to - from)));
}

void TCustomPlusMemo::DocumentReset(TPlusDocument& document)
{
    TPlusMemoCore::DocumentReset(document);
    m_searchMarks.Clear();
    m_searchMarksTag.clear();
    m_edited = false;
    m_shownFrom = m_shownTo = {};
    m_layouts.clear();
    m_sliced.clear();
    m_maxWidth = 0;
    m_topPar = 0;
    m_topSub = 0;
    m_hOffset = 0;
    m_lines.Reset(ParagraphCount());
    // The new text may be wrapped or have hidden paragraphs, which the identity set just before
    // cannot express.
    RebuildLineMap();
}

void TCustomPlusMemo::DocumentAttributesChanged(TPlusDocument& document, qsizetype first, qsizetype last)
{
    bool hiddenChanged = false;
    for (qsizetype par = first; par <= last; ++par) {
        const bool hidden = document.ParHidden(par);
        // The map records a hidden paragraph as 0 lines, so this finds those whose state no longer
        // agrees with it.
        if (hidden != (m_lines.Count(par) == 0))
            hiddenChanged = true;
    }
    DropLayouts(first, last); // indents or colours
    if (hiddenChanged) {
        // The identity has no place for a count of 0, so the first hidden paragraph needs a full
        // map. After that, setting the paragraphs concerned is enough.
        if (m_lines.IsIdentity()) {
            RebuildLineMap();
        } else {
            for (qsizetype par = first; par <= last; ++par) {
                const bool hidden = document.ParHidden(par);
                m_sliced.erase(par); // made again, with their counts, when shown
                m_lines.Set(par, hidden ? 0 : m_wordWrap ? EstimateLines(document.ParagraphLength(par)) : 1,
                            hidden || !m_wordWrap);
            }
        }
        // If the top paragraph has just been hidden, LineOf gives the line of the next visible one
        // and the view goes there.
        if (m_lines.Count(m_topPar) == 0)
            SetTopLine(m_lines.LineOf(m_topPar));
        UpdateScrollBars();
        NotifyListeners({eeTextChanged});
    }
    if (UpdateCount() == 0)
        viewport()->update();
}

void TCustomPlusMemo::DocumentSelectionMoved(TPlusDocument& document)
{
    m_caretOn = true;
    if (m_blinkTimer) {
        // The blink starts over, so the caret stays visible for a full half second after it moves.
        killTimer(m_blinkTimer);
        m_blinkTimer = startTimer(500);
    }
    // While an update is open nothing is drawn, so the shown positions go on describing what is on
    // screen; UpdateEnded repaints the whole viewport.
    if (UpdateCount() == 0) {
        // The paragraphs of the selection shown and of the new one: a caret
        // that moves along a line redraws that line.
        TPlusPos from = document.Selection().Anchor;
        TPlusPos to = document.Caret();
        if (to < from)
            std::swap(from, to);
        if (ColumnSelection())
            viewport()->update();
        else
            DamageParagraphs(std::min(from.Par, m_shownFrom.Par), std::max(to.Par, m_shownTo.Par));
        m_shownFrom = from;
        m_shownTo = to;
    }
    TPlusMemoCore::DocumentSelectionMoved(document);
    FireStyleIfChanged(false);
    // The input method asks again for the caret's place and the text around it, so that its own
    // window can follow.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText);
}

void TCustomPlusMemo::Change()
{
    // Invalidate first, then tell: OnChange handlers read a memo that repaints.
    if (UpdateCount() == 0) {
        // Without a noted edit it is not known what changed, so the whole viewport is drawn.
        if (m_edited)
            DamageParagraphs(m_editFirst, m_editLast);
        else
            viewport()->update();
        UpdateScrollBars();
    }
    m_edited = false;
    NotifyListeners({eeTextChanged});
    TPlusMemoCore::Change();
    FireStyleIfChanged(false);
}

void TCustomPlusMemo::UpdateEnded()
{
    // The full repaint below covers the range noted by the edits, and a range left standing would
    // be joined to the next edit's.
    m_edited = false;
    UpdateScrollBars();
    viewport()->update();
}

// --- Geometry ---------------------------------------------------------------

qsizetype TCustomPlusMemo::TopLine() const
{
    // Worked out on each call and not stored: when an estimate above the view is corrected, this
    // number changes while the text shown stays.
    return m_lines.LineOf(m_topPar) + m_topSub;
}

void TCustomPlusMemo::SetTopLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, std::max<qsizetype>(LineCount() - 1, 0));
    const auto [par, sub] = m_lines.ParOf(line);
    SetTop(par, sub, sbThumbPosition);
}

void TCustomPlusMemo::SetTop(qsizetype par, int sub, int code)
{
    par = std::clamp<qsizetype>(par, 0, ParagraphCount() - 1);
    sub = std::clamp(sub, 0, std::max(m_lines.Count(par) - 1, 0));
    // Without a move there is neither a repaint nor an event, which also ends a round in which a
    // scroll handler sets the same place again.
    if (par == m_topPar && sub == m_topSub)
        return;
    // The new place is stored and shown on the bars before anyone is told, so listeners that read
    // TopLine get the new line.
    m_topPar = par;
    m_topSub = sub;
    UpdateScrollBars();
    viewport()->update();
    NotifyListeners({eeVScroll});
    FireEvent(OnVScroll, "OnVScroll", code, int(TopLine()));
}

int TCustomPlusMemo::LineTop(qsizetype line) const
{
    return int((line - TopLine()) * m_lineHeight);
}

qsizetype TCustomPlusMemo::LineAtY(int y) const
{
    // Rounds down instead of towards zero: a point just above the viewport gives the line before
    // the top one, where plain division would give the top line.
    return TopLine() + qsizetype(std::floor(double(y) / m_lineHeight));
}

void TCustomPlusMemo::SetHScrollOffset(int pixels)
{
    pixels = std::max(pixels, 0);
    if (pixels == m_hOffset)
        return;
    m_hOffset = pixels;
    UpdateScrollBars();
    viewport()->update();
    NotifyListeners({eeHScroll});
}

int TCustomPlusMemo::VisibleLines() const
{
    // Whole lines only: 410 pixels at 20 a line give 20, and the piece of a line at the bottom
    // does not count.
    return viewport()->height() / m_lineHeight;
}

qsizetype TCustomPlusMemo::ParagraphOfLine(qsizetype line) const
{
    return m_lines.ParOf(line).first;
}

qsizetype TCustomPlusMemo::LineOfParagraph(qsizetype par) const
{
    return m_lines.LineOf(par);
}

bool TCustomPlusMemo::IsContinuation(qsizetype line) const
{
    // ParOf answers a line past the end with the last paragraph's last line, which may be a
    // wrapped one, so the bound is tested first.
    return line < LineCount() && m_lines.ParOf(line).second > 0;
}

qsizetype TCustomPlusMemo::LineOfPos(TPlusPos pos) const
{
    pos.Par = std::clamp<qsizetype>(pos.Par, 0, ParagraphCount() - 1);
    // Can be read before the layout is made, as laying this paragraph out changes its own count
    // but none before it.
    const qsizetype first = m_lines.LineOf(pos.Par);
    if (!m_wordWrap || m_lines.Count(pos.Par) == 0)
        return first;
    const TParLayout& entry = LayoutAtCol(pos.Par, pos.Col);
    const QTextLine line = entry.Layout.lineForTextPosition(
        int(std::clamp<qsizetype>(pos.Col - entry.Window, 0, entry.Text.size())));
    // FirstSub is the number of lines in the slices before this one, and 0 for a paragraph laid
    // out as a whole.
    return first + entry.FirstSub + (line.isValid() ? line.lineNumber() : entry.Lines - 1);
}

qsizetype TCustomPlusMemo::LineOfOffset(qsizetype offset) const
{
    return LineOfPos(Document().PositionOf(offset));
}

qsizetype TCustomPlusMemo::LineStart(qsizetype line) const
{
    const auto [par, sub] = m_lines.ParOf(line);
    qsizetype col = 0;
    // The first line of a paragraph starts at column 0, so no layout is made for it.
    if (sub > 0) {
        const TParLayout& entry = LayoutAtSub(par, sub);
        // An estimate can promise more lines than the layout turns out to have, so the index is
        // held within the real ones.
        const QTextLine textLine = entry.Layout.lineAt(std::clamp(sub - entry.FirstSub, 0, entry.Lines - 1));
        col = entry.Window + (textLine.isValid() ? textLine.textStart() : 0);
    }
    return Document().OffsetOf({par, col});
}

void TCustomPlusMemo::SetCaretLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, std::max<qsizetype>(LineCount() - 1, 0));
    const qsizetype offset = LineStart(line);
    SetSelStart(offset);
}

QPoint TCustomPlusMemo::PointOfPos(TPlusPos pos) const
{
    pos.Par = std::clamp<qsizetype>(pos.Par, 0, ParagraphCount() - 1);
    const qsizetype length = Document().ParagraphLength(pos.Par);
    const qsizetype col = std::min(pos.Col, length);
    const TParLayout& entry = LayoutAtCol(pos.Par, col);
    int x = m_leftMargin - m_hOffset + entry.Indent;
    int sub = entry.FirstSub;
    if (col < entry.Window || col > entry.Window + entry.Text.size()) {
        x += int(std::lround(col * m_spaceWidth)); // outside the laid-out window of a long paragraph
    } else {
        const int local = int(col - entry.Window);
        QTextLine line = entry.Layout.lineForTextPosition(local);
        // When no line is found for the position, the last one of the layout stands in.
        if (!line.isValid())
            line = entry.Layout.lineAt(entry.Lines - 1);
        if (line.isValid()) {
            x += int(std::lround(entry.Shift + line.cursorToX(local)));
            sub += line.lineNumber();
        }
    }
    // Columns past the paragraph's end are virtual space of one space width each: column 14 in a
    // paragraph of 10 characters lies four spaces after its end.
    x += int(std::lround(std::max<qsizetype>(pos.Col - length, 0) * m_spaceWidth));
    return {x, LineTop(m_lines.LineOf(pos.Par) + sub)};
}

QPoint TCustomPlusMemo::CaretPoint() const
{
    return PointOfPos(Document().Caret());
}

// Goes from y to a display line and from there to a paragraph and one of its lines, then from x to
// a column. Points above or below the text are taken as on its first or last line. Columns outside
// a laid-out window are reckoned in space widths, as in PointOfPos.
TPlusPos TCustomPlusMemo::PosAtPoint(QPoint point) const
{
    const qsizetype line = std::clamp<qsizetype>(LineAtY(point.y()), 0, std::max<qsizetype>(LineCount() - 1, 0));
    const auto [par, sub] = m_lines.ParOf(line);
    const TParLayout& entry = LayoutAtSub(par, sub);
    const qsizetype length = Document().ParagraphLength(par);
    const QTextLine textLine = entry.Layout.lineAt(std::clamp(sub - entry.FirstSub, 0, entry.Lines - 1));
    if (!textLine.isValid())
        return {par, entry.Window};
    const qreal x = point.x() - (m_leftMargin - m_hOffset + entry.Indent) - entry.Shift;
    const qsizetype windowEnd = entry.Window + entry.Text.size();
    const bool lastLine = textLine.lineNumber() == entry.Lines - 1 && entry.EndsParagraph();
    qsizetype col;
    // Left of the window x is negative, and each space width counts one column back from the
    // window's start. A slice needs no such step, since its lines begin at its own left edge.
    if (x < 0 && entry.Window > 0 && !entry.Slice)
        col = std::max<qsizetype>(entry.Window + qsizetype(std::lround(x / m_spaceWidth)), 0);
    else
        col = entry.Window + textLine.xToCursor(x);
    if (col >= windowEnd && windowEnd < length && !entry.Slice) {
        // Beyond the laid-out window: blank widths.
        const qreal end = textLine.cursorToX(int(entry.Text.size()));
        col = std::min(windowEnd + qsizetype(std::lround((x - end) / m_spaceWidth)), length);
    }
    // Past the end of a paragraph's last line lies virtual space.
    if (VirtualSpace() && lastLine) {
        const qreal end = textLine.cursorToX(int(entry.Text.size()));
        // Virtual space begins half a space after the text, so a click closer than that still
        // lands on the paragraph's end.
        if (x > end + m_spaceWidth / 2.0)
            col = length + qsizetype(std::lround((x - end) / m_spaceWidth));
    }
    // A wrapped line's end is the next line's start: stay on the clicked line.
    const qsizetype lineStart = entry.Window + textLine.textStart();
    const qsizetype lineEnd = lineStart + textLine.textLength();
    // On a wrapped line covering columns 0 to 39, a click right of the text gives 40, where the
    // caret would be drawn at the start of the next line; 39 is returned instead.
    if (m_wordWrap && !lastLine && col >= lineEnd && col > lineStart)
        col = lineEnd - 1;
    return {par, std::min(col, VirtualSpace() ? col : length)};
}

qsizetype TCustomPlusMemo::OffsetAtPoint(QPoint point) const
{
    return Document().OffsetOf(PosAtPoint(point));
}

// Rounds to the nearest column: with a left margin of 4, no scrolling and spaces 8 wide, x 30 is
// 26 / 8 and so column 3, which XOfVisualColumn puts at 28.
qsizetype TCustomPlusMemo::VisualColumnAtX(int x) const
{
    return std::max<qsizetype>(qsizetype(std::lround(double(x - m_leftMargin + m_hOffset) / m_spaceWidth)), 0);
}

int TCustomPlusMemo::XOfVisualColumn(qsizetype visual) const
{
    return m_leftMargin - m_hOffset + int(std::lround(visual * m_spaceWidth));
}

// --- Scrolling ----------------------------------------------------------------

void TCustomPlusMemo::UpdateScrollBars()
{
    // Changing a policy, range or value can call back into resizeEvent or scrollContentsBy. The
    // flag stops that from starting another round or being taken for a scroll by the user.
    if (m_settingBars)
        return;
    m_settingBars = true;
    const Qt::ScrollBarPolicy policy = Options() & pmoAutoScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(m_wordWrap ? Qt::ScrollBarAlwaysOff : policy);
    const qsizetype top = TopLine();
    const qsizetype lines = LineCount();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, int(std::max<qsizetype>(std::max<qsizetype>(lines - VisibleLines(), 0), top)));
    v->setPageStep(std::max(VisibleLines(), 1));
    v->setSingleStep(1);
    v->setValue(int(top));
    QScrollBar* h = horizontalScrollBar();
    const int contentWidth = m_leftMargin + m_maxWidth + int(m_spaceWidth);
    // As with the vertical bar, the current offset stays within the range even when the known
    // content is narrower.
    h->setRange(0, std::max(std::max(contentWidth - viewport()->width(), 0), m_hOffset));
    h->setPageStep(std::max(viewport()->width(), 1));
    h->setSingleStep(m_avgCharWidth);
    h->setValue(m_hOffset);
    m_settingBars = false;
}

void TCustomPlusMemo::scrollContentsBy(int, int)
{
    // The bars moved by someone else than the memo: follow them.
    if (m_settingBars)
        return;
    if (verticalScrollBar()->value() != int(TopLine()))
        ScrollBy(Qt::Vertical, sbThumbPosition, verticalScrollBar()->value());
    if (horizontalScrollBar()->value() != m_hOffset)
        ScrollBy(Qt::Horizontal, sbThumbPosition, horizontalScrollBar()->value());
}

void TCustomPlusMemo::ScrollBy(Qt::Orientation orientation, int code, int pos)
{
    qsizetype target = 0;
    if (orientation == Qt::Vertical) {
        const int page = std::max(VisibleLines(), 1);
        // For a text shorter than a page the bottom is negative; the clamp below brings it to 0.
        // The same clamp lets a scroll put the very last line at the top.
        if (!ScrollTarget(code, TopLine(), 1, page, pos, LineCount() - page, target))
            return;
        target = std::clamp<qsizetype>(target, 0, std::max<qsizetype>(LineCount() - 1, 0));
        const auto [par, sub] = m_lines.ParOf(target);
        SetTop(par, sub, code);
        return;
    }
    const int page = std::max(viewport()->width() - m_leftMargin, m_avgCharWidth);
    if (!ScrollTarget(code, m_hOffset, m_avgCharWidth, page, pos, horizontalScrollBar()->maximum(), target))
        return;
    const int offset = int(std::clamp<qsizetype>(target, 0, std::numeric_limits<int>::max()));
    // At either end of the range a further request leaves the offset alone, and no event is fired.
    if (offset == m_hOffset)
        return;
    SetHScrollOffset(offset);
    FireEvent(OnHScroll, "OnHScroll", code, m_hOffset);
}

void TCustomPlusMemo::EnsureCaretVisible()
{
    const qsizetype line = CaretLine();
    const qsizetype top = TopLine();
    const int visible = std::max(VisibleLines(), 1);
    if (line < top)
        SetTopLine(line);
    else if (line >= top + visible)
        SetTopLine(line - visible + 1);
    if (!m_wordWrap) {
        // Twice: in a long paragraph the first place is an estimate that the
        // layout around the new view makes exact.
        EnsureVisibleX(CaretPoint().x());
        EnsureVisibleX(CaretPoint().x());
    }
}

void TCustomPlusMemo::EnsureVisibleX(int x)
{
    const int width = viewport()->width();
    const int caretWidth = std::max(m_avgCharWidth, 2);
    // Goes a quarter of the width further than needed, so that typing at the edge does not scroll
    // at each character. With a width of 800 and a caret width of 8, a caret at x 800 moves the
    // offset by 8 + 200 = 208.
    int offset = m_hOffset;
    if (x < m_leftMargin)
        offset -= m_leftMargin - x + width / 4;
    else if (x + caretWidth > width)
        offset += x + caretWidth - width + width / 4;
    offset = std::max(offset, 0);
    if (offset != m_hOffset) {
        const int code = offset < m_hOffset ? sbLineUp : sbLineDown;
        SetHScrollOffset(offset);
        FireEvent(OnHScroll, "OnHScroll", code, m_hOffset);
    }
}

void TCustomPlusMemo::ScrollInView()
{
    EnsureCaretVisible();
}

// Brings the paragraph's first line into view; the rest of a wrapped paragraph may stay below the
// bottom.
void TCustomPlusMemo::ScrollParagraphInView(qsizetype par)
{
    par = std::clamp<qsizetype>(par, 0, ParagraphCount() - 1);
    const qsizetype line = m_lines.LineOf(par);
    const qsizetype top = TopLine();
    const int visible = std::max(VisibleLines(), 1);
    if (line < top)
        SetTopLine(line);
    else if (line >= top + visible)
        SetTopLine(line - visible + 1);
}

void TCustomPlusMemo::ScrollCaretToMiddle()
{
    // Moves the view even when the caret is already visible. Near the start of the text the
    // difference is negative, and SetTopLine clamps it to 0.
    SetTopLine(CaretLine() - std::max(VisibleLines(), 1) / 2);
    if (!m_wordWrap)
        EnsureVisibleX(CaretPoint().x());
}

void TCustomPlusMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone, or any resize under a fixed wrap column, leaves the wrap width as
    // it was, and then only the bars need bringing up to date.
    if (WrapWidth() != m_layoutWidth && (m_wordWrap || m_alignment != taLeftJustify))
        LookChanged();
    else
        UpdateScrollBars();
}

// --- Hooks ------------------------------------------------------------------

namespace {

// Null and repeated items are passed over, so a hook registered twice is called once and goes with
// a single removal.
template <class T>
void AddOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Removing an item that is not in the list changes nothing.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

void TCustomPlusMemo::AddEditorListener(IPlusEditorListener* listener)
{
    AddOnce(m_editorListeners, listener);
}

void TCustomPlusMemo::RemoveEditorListener(IPlusEditorListener* listener)
{
    RemoveFrom(m_editorListeners, listener);
}

void TCustomPlusMemo::AddMouseHook(IPlusMouseHook* hook)
{
    AddOnce(m_mouseHooks, hook);
}

void TCustomPlusMemo::RemoveMouseHook(IPlusMouseHook* hook)
{
    RemoveFrom(m_mouseHooks, hook);
}

void TCustomPlusMemo::AddCollapseHandler(IpmCollapseHandlerU* handler)
{
    AddOnce(m_collapseHandlers, handler);
    // A collapse handler is a mouse hook too, and RemoveCollapseHandler takes it off both lists
    // again.
    AddMouseHook(handler);
    viewport()->update();
}

void TCustomPlusMemo::RemoveCollapseHandler(IpmCollapseHandlerU* handler)
{
    RemoveFrom(m_collapseHandlers, handler);
    RemoveMouseHook(handler);
    viewport()->update();
}

void TCustomPlusMemo::NotifyListeners(const TPlusEditorNote& note)
{
    // The loop runs over a copy, so a listener may add or remove listeners while it is called.
    // Such a change counts from the next note on; a listener removed during the round is still
    // called in it and has to live until then.
    const std::vector<IPlusEditorListener*> listeners = m_editorListeners;
    for (IPlusEditorListener* listener : listeners) {
        // A listener's exception ends here with a warning, so the remaining listeners and the
        // change being announced are not cut short.
        try {
            listener->EditorNotify(*this, note);
        } catch (const std::exception& e) {
            qWarning("memo: an editor listener failed: %s", e.what());
        } catch (...) {
            qWarning("memo: an editor listener failed");
        }
    }
}

TPlusMouseAnswers TCustomPlusMemo::CallMouseHooks(TPlusMouseStage stage, TPlusMouseMessage message, QPoint pos,
                                                  TShiftState shift)
{
    TPlusMouseAnswers answers;
    // A copy, so that a hook may register or leave while it handles a message.
    const std::vector<IPlusMouseHook*> hooks = m_mouseHooks;
    for (IPlusMouseHook* hook : hooks) {
        try {
            // The answers of the hooks are joined, and an answer from one does not keep the later
            // ones from being called. A hook that throws adds nothing.
            answers |= hook->MouseNotify(*this, {stage, message, pos, shift, m_mouseDown});
        } catch (const std::exception& e) {
            qWarning("memo: a mouse hook failed: %s", e.what());
        } catch (...) {
            qWarning("memo: a mouse hook failed");
        }
    }
    return answers;
}
