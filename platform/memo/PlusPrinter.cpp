#include "platform/memo/PlusPrinter.h"

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/ui/Colors.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

std::vector<TPlusPageStart> PlusPaginate(const std::vector<int>& lineCounts, int linesPerPage)
{
    linesPerPage = std::max(linesPerPage, 1);
    std::vector<TPlusPageStart> pages{{0, 0}};
    int used = 0; // lines of the current page
    for (qsizetype par = 0; par < qsizetype(lineCounts.size()); ++par) {
        const int lines = std::max(lineCounts[size_t(par)], 1);
        for (int line = 0; line < lines;) {
            if (used == linesPerPage) {
                pages.push_back({par, line});
                used = 0;
            }
            const int take = std::min(lines - line, linesPerPage - used);
            used += take;
            line += take;
        }
    }
    return pages;
}

// What a layout is made for: its fonts and the page's measures.
struct TPlusPrinter::TMetrics {
    QFont Font;
    QFont AltFont;
    // The font resolved for the layout's device: a layout sizes its glyphs
    // for the screen otherwise, while the lines are as far apart as the
    // device's metrics say, and the text came out a tenth of its size on a
    // printer. Kept, so that a page painted on the screen through a scale is
    // laid out as it was for the printer.
    QFont DeviceFont;
    qreal PageWidth = 0;
    qreal PageHeight = 0;
    qreal BlankWidth = 1;
    qreal IndentUnit = 1; // the width of "W"
    int BaseLine = 0;
    QTextOption Option;
};

// Where a layout run is: the paragraph it lays out and how far, and the
// lines on the last page.
struct TPlusPrinter::TWalk {
    qsizetype Par = 0; // the paragraph laid out, or the next one
    qint64 Done = 0; // the text before it, its break counting one
    int Used = 0; // lines on the last page
    bool Open = false; // Par has lines still to come
    int Lines = 0; // Par's lines so far
    qsizetype LineStart = 0; // where its last line starts
    bool Anywhere = false;
    qreal Left = 0;
    qreal Width = 0;
    bool KeepCounts = false;
    // Each paragraph is laid out whole, as a print paints its lines from
    // the layout; otherwise one longer than PageStretch is laid out a
    // stretch at a time, as Qt goes through the whole of a text before its
    // first line (a second for a line of 4 MB).
    bool Whole = false;
    bool Ended = false;
    QTextLayout Layout;
    // While a paragraph is laid out in stretches: the paragraph, and where
    // the layout's text starts in it.
    std::optional<TPlusStyledParagraph> Paragraph;
    qsizetype Length = 0;
    qsizetype Offset = 0;
    int Index = 0; // the layout's lines so far
};

TPlusPrinter::TPlusPrinter() = default;
TPlusPrinter::~TPlusPrinter() = default;

namespace {

// The font as the printer draws it: sized in points, so that it keeps its
// size on paper whatever the device's resolution.
QFont PrintFont(const QFont& font)
{
    QFont printed(font);
    printed.setPointSizeF(PlusFontPoints(font));
    return printed;
}

// Paragraphs shorter than this are not looked at for a word break: Qt's
// search for one costs little on them.
constexpr qsizetype kLongParagraph = 1024;


// Whether some stretch of the text longer than kLongParagraph has nowhere
// to break: a word that long breaks anywhere in any case.
bool HasLongUnbreakableStretch(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        if (next - last > kLongParagraph)
            return true;
        last = next;
    }
    return text.size() - last > kLongParagraph;
}

// Whether the paragraph runs right to left, as Qt decides it for a whole
// text: by its first letter of a strong direction, isolates left out.
bool RunsRightToLeft(const TPlusStyledParagraph& paragraph)
{
    int isolates = 0;
    for (const TPlusSpan& span : paragraph.Spans) {
        for (const QChar c : span.Text) {
            switch (c.direction()) {
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI: ++isolates; break;
            case QChar::DirPDI: isolates = std::max(isolates - 1, 0); break;
            case QChar::DirL:
                if (isolates == 0)
                    return false;
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0)
                    return true;
                break;
            default: break;
            }
        }
    }
    return false;
}

// How far right of the line's start Qt draws the ink of its text (its
// blanks at the end left out, as they may hang over the edge).
qreal DrawnRight(const QTextLine& line, QStringView text)
{
    const qsizetype start = line.textStart();
    qsizetype end = start + line.textLength();
    while (end > start && text[end - 1].isSpace())
        --end;
    qreal right = 0;
    if (end == start)
        return right;
    for (const QGlyphRun& run : line.glyphRuns(int(start), int(end - start))) {
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        for (qsizetype i = 0; i < positions.size() && i < advances.size(); ++i)
            right = std::max(right, positions[i].x() + advances[i].x());
    }
    return right - line.x();
}

// Lays the line out again narrower until the text Qt draws on it keeps
// within width. Where a line holds a tab, Qt draws what follows the tab
// further right than it measured it when it broke the line (after text in
// a fallback font, by the width of a tab stop and more), and the part past
// the page was lost; only the glyphs as drawn tell. A line of one
// character wider than the page stays as it is.
void KeepLineWithin(QTextLine& line, QStringView text, qreal width, qreal step)
{
    if (!text.mid(line.textStart(), line.textLength()).contains(u'\t'))
        return;
    constexpr qreal kSlack = 0.01;
    qreal asked = width;
    for (int tries = 0; tries < 256; ++tries) {
        const qreal over = DrawnRight(line, text) - width;
        if (over <= kSlack)
            return;
        const int length = line.textLength();
        const qreal least = std::min(step, width);
        asked = std::max(asked - std::max(over, step), least);
        line.setLineWidth(asked);
        if (asked == least && line.textLength() >= length)
            return;
    }
}

} // namespace

void TPlusPrinter::PrepareLayout(const QPaintDevice& device, const QSizeF& pageSize)
{
    TCustomPlusMemo& memo = *m_memo;
    m_metrics = std::make_unique<TMetrics>();
    TMetrics& m = *m_metrics;
    m.Font = PrintFont(memo.Font());
    m.AltFont = PrintFont(memo.AltFont());
    m.DeviceFont = QFont(m.Font, &device);
    m.PageWidth = std::max<qreal>(pageSize.width(), 1);
    m.PageHeight = std::max<qreal>(pageSize.height(), 1);
    const QFontMetricsF metrics(m.Font, &device);
    m.BlankWidth = std::max<qreal>(metrics.horizontalAdvance(u' '), 1);
    m.IndentUnit = std::max<qreal>(metrics.horizontalAdvance(u'W'), 1);
    m_lineHeight = std::max(int(std::ceil(metrics.lineSpacing())), 1);
    m.BaseLine = int(std::lround((m_lineHeight - metrics.height()) / 2 + metrics.ascent()));
    m.Option.setTabStopDistance(memo.TabStops() * m.BlankWidth);
    m.Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m.Option.setAlignment(memo.Alignment() == taCenter         ? Qt::AlignHCenter
                          : memo.Alignment() == taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignLeft);
    m_linesPerPage = std::max(int(m.PageHeight / m_lineHeight), 1);
}

int TPlusPrinter::Layout(QPaintDevice& device, const QSizeF& pageSize)
{
    BeginLayout(device, pageSize);
    if (m_memo) {
        m_walk->KeepCounts = true;
        m_lineCounts.reserve(size_t(m_memo->ParagraphCount()));
    }
    LayOutMore({});
    return PageCount();
}

void TPlusPrinter::BeginLayout(const QPaintDevice& device, const QSizeF& pageSize)
{
    m_lineCounts.clear();
    m_pages.clear();
    m_cuts.clear();
    m_walk = std::make_unique<TWalk>();
    if (!m_memo) {
        m_walk->Ended = true;
        return;
    }
    const TPlusDocument& document = m_memo->Document();
    PrepareLayout(device, pageSize);
    m_total = qint64(document.TextLength()) + document.ParagraphCount();
    m_changeCount = document.ChangeCount();
    m_pages.push_back({0, 0});
    m_cuts.push_back({});
}

bool TPlusPrinter::LayOutMore(const std::function<bool()>& pause)
{
    if (!m_walk || m_walk->Ended)
        return true;
    TWalk& walk = *m_walk;
    // Its pages would be of another text: it stops where it is.
    if (LayoutOutdated()) {
        walk.Ended = true;
        return true;
    }
    auto linesOf = [&] {
        while (NextLine(walk))
            if (pause && pause())
                return false;
        EndParagraph(walk);
        return true;
    };
    if (walk.Open && !linesOf())
        return false;
    // Each part begins a paragraph at least: one whose styled text takes
    // longer to make than a part may run was never begun.
    bool begun = false;
    bool paused = false;
    PlusVisitStyledText(*m_memo, walk.Par, m_memo->ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        if (begun && pause && pause()) {
            paused = true;
            return false;
        }
        begun = true;
        BeginParagraph(walk, paragraph);
        paused = !linesOf();
        return !paused;
    });
    walk.Ended = !paused;
    return walk.Ended;
}

bool TPlusPrinter::LayoutComplete() const
{
    return !m_walk || m_walk->Ended;
}

qint64 TPlusPrinter::LayoutDone() const
{
    if (!m_walk)
        return 0;
    return m_walk->Ended ? m_total : std::min(m_walk->Done + (m_walk->Open ? m_walk->LineStart : 0), m_total);
}

bool TPlusPrinter::LayoutOutdated() const
{
    return !m_memo || m_memo->Document().ChangeCount() != m_changeCount;
}

bool TPlusPrinter::BuildLayout(const TPlusStyledParagraph& paragraph, QTextLayout& layout, qsizetype from,
                               qsizetype to, const bool* anywhere) const
{
    const TMetrics& m = *m_metrics;
    qsizetype length = 0;
    for (const TPlusSpan& span : paragraph.Spans)
        length += span.Text.size();
    from = std::clamp<qsizetype>(from, 0, length);
    to = to < 0 ? length : std::clamp(to, from, length);
    const bool whole = from == 0 && to == length;
    QList<QTextLayout::FormatRange> formats;
    QString text;
    text.reserve(to - from);
    qsizetype at = 0; // where the span starts in the paragraph
    for (const TPlusSpan& span : paragraph.Spans) {
        const qsizetype begin = std::max(at, from);
        const qsizetype end = std::min(at + span.Text.size(), to);
        if (begin < end) {
            if (!(span.Look == TPlusLook{}))
                formats.append({int(text.size()), int(end - begin), FormatOf(span.Look)});
            text += QStringView(span.Text).mid(begin - at, end - begin);
        }
        at += span.Text.size();
        if (at >= to)
            break;
    }
    QTextOption option = m.Option;
    // A paragraph holding a word longer than many lines breaks that word
    // anywhere in any case; said so, it breaks at the same places without
    // Qt looking for the word's end again on every line, which made a line
    // of 200,000 letters take seconds (and one of 400,000 with a word after
    // them four). Its other words may then break anywhere too.
    bool breakAnywhere = false;
    if (anywhere)
        breakAnywhere = *anywhere;
    else if (length > kLongParagraph)
        breakAnywhere = HasLongUnbreakableStretch(whole ? text : paragraph.Text());
    if (breakAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    // Part of it (a page's lines, or those of a part of a page) breaks where
    // the whole does, and runs the way the whole does.
    if (!whole)
        option.setTextDirection(RunsRightToLeft(paragraph) ? Qt::RightToLeft : Qt::LeftToRight);
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(m.DeviceFont);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
    return breakAnywhere;
}

QTextCharFormat TPlusPrinter::FormatOf(const TPlusLook& look) const
{
    const TMetrics& m = *m_metrics;
    QTextCharFormat format;
    if (look.AltFont()) {
        format.setFontFamilies(m.AltFont.families());
        format.setFontPointSize(m.AltFont.pointSizeF());
    }
    if (look.Style & psBold)
        format.setFontWeight(QFont::Bold);
    if (look.Style & psItalic)
        format.setFontItalic(true);
    if (look.Style & psUnderline)
        format.setFontUnderline(true);
    if (const QColor c = ColorToQColor(look.Foreground); c.isValid())
        format.setForeground(c);
    if (const QColor c = ColorToQColor(look.Background); c.isValid())
        format.setBackground(c);
    return format;
}

std::pair<qreal, qreal> TPlusPrinter::LineBand(qsizetype par) const
{
    const TMetrics& m = *m_metrics;
    const TPlusDocument& document = m_memo->Document();
    qreal left = std::max(document.ParLeftIndent(par), 0) * m.IndentUnit;
    qreal right = std::max(document.ParRightIndent(par), 0) * m.IndentUnit;
    // Lines keep four blanks of room, or the page's width where it is
    // narrower: indents that leave less give way, the right one first. A
    // left indent wider than the page put every line past its edge.
    const qreal least = std::min(4 * m.BlankWidth, m.PageWidth);
    right = std::min(right, std::max<qreal>(m.PageWidth - left - least, 0));
    left = std::min(left, m.PageWidth - least - right);
    return {left, m.PageWidth - left - right};
}

bool TPlusPrinter::LayOutLine(QTextLayout& layout, QTextLine& line, qreal left, qreal width, int index) const
{
    const TMetrics& m = *m_metrics;
    line = layout.createLine();
    if (!line.isValid())
        return false;
    line.setLineWidth(width);
    KeepLineWithin(line, layout.text(), width, m.BlankWidth / 2);
    // Every line the same height, the base lines at the same place.
    line.setPosition(QPointF(left, qreal(index) * m_lineHeight + m.BaseLine - line.ascent()));
    return true;
}

void TPlusPrinter::BeginParagraph(TWalk& walk, const TPlusStyledParagraph& paragraph)
{
    walk.Par = paragraph.Par;
    std::tie(walk.Left, walk.Width) = LineBand(paragraph.Par);
    walk.Lines = 0;
    walk.Index = 0;
    walk.LineStart = 0;
    walk.Offset = 0;
    walk.Open = true;
    walk.Length = 0;
    for (const TPlusSpan& span : paragraph.Spans)
        walk.Length += span.Text.size();
    const bool inStretches = !walk.Whole && walk.Length > PageStretch;
    walk.Paragraph.reset();
    if (inStretches)
        walk.Paragraph = paragraph;
    walk.Anywhere = BuildLayout(paragraph, walk.Layout, 0, inStretches ? PageStretch : -1);
    walk.Layout.beginLayout();
}

bool TPlusPrinter::NextLine(TWalk& walk)
{
    QTextLine line;
    bool laidOut = LayOutLine(walk.Layout, line, walk.Left, walk.Width, walk.Index);
    // In stretches, a line breaks where it does in the whole paragraph when
    // the stretch holds BreakLookahead after it; else it is laid out again
    // from a stretch that starts with it, or from all of the rest.
    for (int again = 0; walk.Paragraph && again < 2; ++again) {
        const qsizetype built = walk.Layout.text().size();
        if (walk.Offset + built >= walk.Length ||
            (laidOut && line.textStart() + line.textLength() <= built - BreakLookahead))
            break;
        const qsizetype at = walk.Offset + (laidOut ? line.textStart() : built);
        walk.Layout.endLayout();
        BuildLayout(*walk.Paragraph, walk.Layout, at, again == 0 ? at + PageStretch : -1, &walk.Anywhere);
        walk.Offset = at;
        walk.Index = 0;
        walk.Layout.beginLayout();
        laidOut = LayOutLine(walk.Layout, line, walk.Left, walk.Width, walk.Index);
    }
    if (!laidOut) {
        walk.Layout.endLayout();
        walk.Open = false;
        walk.Paragraph.reset();
        // An empty paragraph takes a line too.
        if (walk.Lines > 0)
            return false;
    }
    walk.LineStart = laidOut ? walk.Offset + line.textStart() : 0;
    if (walk.Used == m_linesPerPage) {
        m_pages.push_back({walk.Par, walk.Lines});
        m_cuts.push_back({walk.LineStart, walk.Anywhere});
        walk.Used = 0;
    }
    ++walk.Used;
    ++walk.Lines;
    ++walk.Index;
    return laidOut;
}

void TPlusPrinter::EndParagraph(TWalk& walk)
{
    if (walk.KeepCounts)
        m_lineCounts.push_back(walk.Lines);
    walk.Done += m_memo->Document().ParagraphLength(walk.Par) + 1;
    ++walk.Par;
}

void TPlusPrinter::PaintLines(QPainter& painter, const TPlusStyledParagraph& paragraph, const QTextLayout& layout,
                              int first, int count, int y) const
{
    const TMetrics& m = *m_metrics;
    QColor textColor = ColorToQColor(m_memo->FontColor());
    if (!textColor.isValid())
        textColor = Qt::black;
    const QRectF band(0, y, m.PageWidth, qreal(count) * m_lineHeight);
    painter.save();
    painter.setClipRect(band, Qt::IntersectClip);
    const bool caretLine = !PlusIsNoColor(CaretLineColor) && paragraph.Background == CaretLineColor;
    if (const QColor c = ColorToQColor(paragraph.Background); c.isValid() && !caretLine)
        painter.fillRect(band, c);
    const QColor foreground = ColorToQColor(paragraph.Foreground);
    painter.setPen(foreground.isValid() ? foreground : textColor);
    // Only the band's own lines, as the whole layout would draw them: a
    // paragraph of many pages was drawn whole, under the clip, on every page
    // it covers (and a page's neighbour lines still are, with a clip given).
    const QPointF origin(0, y - qreal(first) * m_lineHeight);
    for (int line = first; line < first + count && line < layout.lineCount(); ++line)
        layout.lineAt(line).draw(&painter, origin);
    painter.restore();
}

void TPlusPrinter::PaintPage(QPainter& painter, int page)
{
    if (!m_memo || !m_metrics || page < 0 || page >= PageCount())
        return;
    TCustomPlusMemo& memo = *m_memo;
    const TPlusPageStart start = m_pages[size_t(page)];
    const TPageCut cut = m_cuts[size_t(page)];
    int left = m_linesPerPage; // lines still free on the page
    int y = 0;
    QTextLayout layout;
    PlusVisitStyledText(memo, start.Par, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        // Of each paragraph only the lines the page shows, the first one
        // from the page's first line on: a page in a paragraph of many pages
        // costs no more than another. They are laid out from a stretch of the
        // text that holds them and the text after them that decides where
        // the last one breaks; where it does not, from all the rest.
        const qsizetype from = paragraph.Par == start.Par ? cut.Col : 0;
        const bool* anywhere = KnownToBreakAnywhere(page, paragraph.Par);
        const auto [indent, width] = LineBand(paragraph.Par);
        int lines = 0;
        for (const qsizetype to : {from + PageStretch, qsizetype(-1)}) {
            BuildLayout(paragraph, layout, from, to, anywhere);
            const qsizetype built = layout.text().size();
            lines = 0;
            qsizetype end = 0; // of the last line
            layout.beginLayout();
            for (QTextLine line; lines < left && LayOutLine(layout, line, indent, width, lines); ++lines)
                end = line.textStart() + line.textLength();
            layout.endLayout();
            const bool rest = to < 0 || from + built < to; // to the paragraph's end
            if (rest || (lines == left && end <= built - BreakLookahead))
                break;
        }
        const int shown = std::min(std::max(lines, 1), left);
        PaintLines(painter, paragraph, layout, 0, shown, y);
        y += shown * m_lineHeight;
        left -= shown;
        return left > 0;
    });
}

const bool* TPlusPrinter::KnownToBreakAnywhere(int page, qsizetype par) const
{
    // The page's cut, the next page's, or the walk's, where it is in the paragraph.
    for (const int at : {page, page + 1}) {
        if (at < PageCount() && m_pages[size_t(at)].Par == par && m_cuts[size_t(at)].Col > 0)
            return &m_cuts[size_t(at)].Anywhere;
    }
    if (m_walk && m_walk->Open && m_walk->Par == par)
        return &m_walk->Anywhere;
    return nullptr;
}

bool TPlusPrinter::Going(qint64 done)
{
    if (m_cancelled)
        return false;
    if (!CarryOn)
        return true;
    const bool go = CarryOn(std::clamp<qint64>(done, 0, m_total), m_total);
    // The window's events may have run: the memo may be gone, or its text
    // changed under the walk.
    if (!go || LayoutOutdated())
        m_cancelled = true;
    return !m_cancelled;
}

void TPlusPrinter::PrepareDevice(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setPageMargins(Margins, QPageLayout::Millimeter);
}

bool TPlusPrinter::PrintPages(QPrinter& printer)
{
    m_cancelled = false;
    BeginLayout(printer, printer.pageLayout().paintRectPixels(printer.resolution()).size());
    if (!m_memo)
        return false;
    TCustomPlusMemo& memo = *m_memo;
    TWalk& walk = *m_walk;
    walk.KeepCounts = true;
    walk.Whole = true;
    m_lineCounts.reserve(size_t(memo.ParagraphCount()));
    int first = 0;
    int last = std::numeric_limits<int>::max();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(printer.toPage(), printer.fromPage()) - 1;
    }

    // The painter begins with the first page printed: a range past the end
    // prints nothing, not an empty page.
    QPainter painter;
    bool failed = false;
    auto paintOn = [&](int page) {
        if (page < first || page > last || failed)
            return false;
        if (!painter.isActive()) {
            failed = !painter.begin(&printer);
        } else if (!printer.newPage()) {
            failed = true;
        }
        return !failed;
    };

    int page = 0; // the page painted on
    bool painting = paintOn(0);
    if (Going(0) && !failed) {
        // Each paragraph is laid out once, line by line, and its lines then
        // painted on the pages the walk counted them on.
        PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
            int onPage = PageCount() - 1;
            int row = walk.Used;
            if (row == m_linesPerPage) {
                ++onPage;
                row = 0;
            }
            BeginParagraph(walk, paragraph);
            // Progress line by line: a paragraph of one long word costs Qt a
            // scan of the rest of it for every line, so even one paragraph
            // can take seconds.
            while (NextLine(walk))
                if (!Going(walk.Done + walk.LineStart))
                    return false;
            for (int line = 0; line < walk.Lines; ++onPage, row = 0) {
                if (onPage > last)
                    return false;
                if (onPage != page) {
                    page = onPage;
                    painting = paintOn(page);
                    if (failed)
                        return false;
                }
                const int count = std::min(walk.Lines - line, m_linesPerPage - row);
                if (painting)
                    PaintLines(painter, paragraph, walk.Layout, line, count, row * m_lineHeight);
                line += count;
            }
            EndParagraph(walk);
            return Going(walk.Done);
        });
    }
    if (!m_cancelled && !failed)
        Going(m_total);
    // A stopped print is dropped where the printer can drop what it was sent.
    if (m_cancelled && painter.isActive())
        printer.abort();
    const bool ended = !painter.isActive() || painter.end();
    return !m_cancelled && !failed && ended && page >= first;
}

bool TPlusPrinter::Print(QPrinter& printer)
{
    PrepareDevice(printer);
    return PrintPages(printer);
}

bool TPlusPrinter::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    return Print(printer);
}

int TPlusPrinter::Preview(QWidget* parent)
{
    m_cancelled = false;
    QPrinter printer(QPrinter::HighResolution);
    PrepareDevice(printer);
    TPlusPrintPreview dialog(*this, printer, parent);
    dialog.setWindowTitle(Title);
    if (OnPreview)
        OnPreview(dialog);
    return dialog.exec();
}
