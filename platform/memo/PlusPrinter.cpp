#include "platform/memo/PlusPrinter.h"

#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <exception>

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
    qreal PageWidth = 0;
    qreal PageHeight = 0;
    qreal BlankWidth = 1;
    qreal IndentUnit = 1; // the width of "W"
    int BaseLine = 0;
    QTextOption Option;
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
    m_lineCounts.clear();
    m_pages.clear();
    if (!m_memo)
        return 0;
    TCustomPlusMemo& memo = *m_memo;
    PrepareLayout(device, pageSize);
    m_lineCounts.reserve(size_t(memo.ParagraphCount()));
    QTextLayout layout;
    PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        BuildLayout(paragraph, layout, &device);
        m_lineCounts.push_back(LayOutLines(layout, paragraph.Par));
        return true;
    });
    m_pages = PlusPaginate(m_lineCounts, m_linesPerPage);
    return PageCount();
}

void TPlusPrinter::BuildLayout(const TPlusStyledParagraph& paragraph, QTextLayout& layout,
                               const QPaintDevice* device) const
{
    const TMetrics& m = *m_metrics;
    QList<QTextLayout::FormatRange> formats;
    QString text;
    for (const TPlusSpan& span : paragraph.Spans) {
        const TPlusLook& look = span.Look;
        if (!(look == TPlusLook{})) {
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
            formats.append({int(text.size()), int(span.Text.size()), format});
        }
        text += span.Text;
    }
    QTextOption option = m.Option;
    // A paragraph holding a word longer than many lines breaks that word
    // anywhere in any case; said so, it breaks at the same places without
    // Qt looking for the word's end again on every line, which made a line
    // of 200,000 letters take seconds (and one of 400,000 with a word after
    // them four). Its other words may then break anywhere too.
    if (text.size() > kLongParagraph && HasLongUnbreakableStretch(text))
        option.setWrapMode(QTextOption::WrapAnywhere);
    layout.clearLayout();
    layout.setText(text);
    // The font resolved for the device: a layout sizes its glyphs for the
    // screen otherwise, while the lines are as far apart as the device's
    // metrics say, and the text came out a tenth of its size on a printer.
    layout.setFont(device ? QFont(m.Font, device) : m.Font);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
}

int TPlusPrinter::LayOutLines(QTextLayout& layout, qsizetype par, qint64 done)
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
    const qreal width = m.PageWidth - left - right;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        KeepLineWithin(line, layout.text(), width, m.BlankWidth / 2);
        // Every line the same height, the base lines at the same place.
        line.setPosition(QPointF(left, qreal(lines) * m_lineHeight + m.BaseLine - line.ascent()));
        ++lines;
        // A paragraph of one long word costs Qt a scan of the rest of it for
        // every line, so even one paragraph can take seconds.
        if (done >= 0 && !Going(done + line.textStart()))
            break;
    }
    layout.endLayout();
    return std::max(lines, 1);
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
    int left = m_linesPerPage; // lines still free on the page
    int y = 0;
    QTextLayout layout;
    PlusVisitStyledText(memo, start.Par, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        BuildLayout(paragraph, layout, painter.device());
        const int lines = LayOutLines(layout, paragraph.Par);
        const int first = paragraph.Par == start.Par ? std::min(start.Line, lines - 1) : 0;
        const int shown = std::min(lines - first, left);
        PaintLines(painter, paragraph, layout, first, shown, y);
        y += shown * m_lineHeight;
        left -= shown;
        return left > 0;
    });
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
    if (!go || !m_memo || m_memo->Document().ChangeCount() != m_changeCount)
        m_cancelled = true;
    return !m_cancelled;
}

void TPlusPrinter::PrepareDevice(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setPageMargins(Margins, QPageLayout::Millimeter);
}

bool TPlusPrinter::PrintPages(QPrinter& printer, bool preview)
{
    m_cancelled = false;
    m_lineCounts.clear();
    m_pages.clear();
    if (!m_memo)
        return false;
    TCustomPlusMemo& memo = *m_memo;
    const TPlusDocument& document = memo.Document();
    PrepareLayout(printer, printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int first = 0;
    int last = std::numeric_limits<int>::max();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(printer.toPage(), printer.fromPage()) - 1;
    }
    m_total = qint64(document.TextLength()) + document.ParagraphCount();
    m_changeCount = document.ChangeCount();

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

    qint64 done = 0;
    int page = 0;
    int used = 0; // lines on the page
    bool painting = paintOn(0);
    if (Going(0) && !failed) {
        m_lineCounts.reserve(size_t(memo.ParagraphCount()));
        m_pages.push_back({0, 0});
        QTextLayout layout;
        // The pages break where PlusPaginate breaks them for these line counts.
        PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
            BuildLayout(paragraph, layout, &printer);
            const int lines = LayOutLines(layout, paragraph.Par, done);
            if (m_cancelled)
                return false;
            m_lineCounts.push_back(lines);
            for (int line = 0; line < lines;) {
                if (used == m_linesPerPage) {
                    if (++page > last)
                        return false;
                    m_pages.push_back({paragraph.Par, line});
                    used = 0;
                    painting = paintOn(page);
                    if (failed)
                        return false;
                }
                const int count = std::min(lines - line, m_linesPerPage - used);
                if (painting)
                    PaintLines(painter, paragraph, layout, line, count, used * m_lineHeight);
                used += count;
                line += count;
            }
            done += document.ParagraphLength(paragraph.Par) + 1;
            return Going(done);
        });
    }
    if (!m_cancelled && !failed)
        Going(m_total);
    // A stopped print is dropped where the printer can drop what it was sent.
    if (m_cancelled && painter.isActive() && !preview)
        printer.abort();
    const bool ended = !painter.isActive() || painter.end();
    return !m_cancelled && !failed && ended && page >= first;
}

bool TPlusPrinter::Print(QPrinter& printer)
{
    PrepareDevice(printer);
    return PrintPages(printer, false);
}

bool TPlusPrinter::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    return Print(printer);
}

int TPlusPrinter::Preview(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    PrepareDevice(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(Title);
    // While the dialog paints its pages the printer draws through an engine
    // of the preview's own; printing from the dialog draws through the real one.
    const QPrintEngine* const realEngine = printer.printEngine();
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&, this](QPrinter* target) {
        const bool previewing = target->printEngine() != realEngine;
        try {
            PrintPages(*target, previewing);
        } catch (const std::exception& e) {
            qWarning("print preview: painting the pages failed: %s", e.what());
        }
        if (m_cancelled && previewing) {
            // The first pages are painted while the dialog opens: stopped
            // then, it never shows, and goes as soon as its loop runs.
            if (!dialog.isVisible())
                dialog.setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    if (OnPreview)
        OnPreview(dialog);
    return dialog.exec();
}
