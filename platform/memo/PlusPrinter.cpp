#include "platform/memo/PlusPrinter.h"

#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>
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

} // namespace

int TPlusPrinter::Layout(QPaintDevice& device, const QSizeF& pageSize)
{
    m_lineCounts.clear();
    m_pages.clear();
    if (!m_memo)
        return 0;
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
    layout.clearLayout();
    layout.setText(text);
    // The font resolved for the device: a layout sizes its glyphs for the
    // screen otherwise, while the lines are as far apart as the device's
    // metrics say, and the text came out a tenth of its size on a printer.
    layout.setFont(device ? QFont(m.Font, device) : m.Font);
    layout.setTextOption(m.Option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
}

int TPlusPrinter::LayOutLines(QTextLayout& layout, qsizetype par) const
{
    const TMetrics& m = *m_metrics;
    const TPlusDocument& document = m_memo->Document();
    const qreal left = std::max(document.ParLeftIndent(par), 0) * m.IndentUnit;
    const qreal right = std::max(document.ParRightIndent(par), 0) * m.IndentUnit;
    const qreal width = std::max(m.PageWidth - left - right, 4 * m.BlankWidth);
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Every line the same height, the base lines at the same place.
        line.setPosition(QPointF(left, qreal(lines) * m_lineHeight + m.BaseLine - line.ascent()));
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

void TPlusPrinter::PaintPage(QPainter& painter, int page)
{
    if (!m_memo || !m_metrics || page < 0 || page >= PageCount())
        return;
    TCustomPlusMemo& memo = *m_memo;
    const TMetrics& m = *m_metrics;
    const TPlusPageStart start = m_pages[size_t(page)];
    QColor textColor = ColorToQColor(memo.FontColor());
    if (!textColor.isValid())
        textColor = Qt::black;
    int left = m_linesPerPage; // lines still free on the page
    int y = 0;
    QTextLayout layout;
    PlusVisitStyledText(memo, start.Par, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        BuildLayout(paragraph, layout, painter.device());
        const int lines = LayOutLines(layout, paragraph.Par);
        const int first = paragraph.Par == start.Par ? std::min(start.Line, lines - 1) : 0;
        const int shown = std::min(lines - first, left);
        const QRectF band(0, y, m.PageWidth, qreal(shown) * m_lineHeight);
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        const bool caretLine = !PlusIsNoColor(CaretLineColor) && paragraph.Background == CaretLineColor;
        if (const QColor c = ColorToQColor(paragraph.Background); c.isValid() && !caretLine)
            painter.fillRect(band, c);
        const QColor foreground = ColorToQColor(paragraph.Foreground);
        painter.setPen(foreground.isValid() ? foreground : textColor);
        layout.draw(&painter, QPointF(0, y - qreal(first) * m_lineHeight));
        painter.restore();
        y += shown * m_lineHeight;
        left -= shown;
        return left > 0;
    });
}

void TPlusPrinter::PrepareDevice(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setPageMargins(Margins, QPageLayout::Millimeter);
}

bool TPlusPrinter::PrintPages(QPrinter& printer)
{
    const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
    if (Layout(printer, paintRect.size()) == 0)
        return false;
    int first = 0;
    int last = PageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, std::max(printer.toPage(), printer.fromPage()) - 1);
    }
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage())
            return false;
        PaintPage(painter, page);
    }
    return painter.end();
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
    QPrinter printer(QPrinter::HighResolution);
    PrepareDevice(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(Title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* target) {
        try {
            PrintPages(*target);
        } catch (const std::exception& e) {
            qWarning("print preview: painting the pages failed: %s", e.what());
        }
    });
    if (OnPreview)
        OnPreview(dialog);
    return dialog.exec();
}
