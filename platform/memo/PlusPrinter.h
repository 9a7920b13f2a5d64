#pragma once
// Printing a memo: its paragraphs laid out on pages of a paint device with
// their final runs, static formats, paragraph colours, the alternative font,
// the memo's alignment, paragraph indents and tab stops. Lines longer than
// the page is wide wrap at its width, and every character of a line lands
// within it; every line has the same height, so a page holds a fixed number
// of lines and a paragraph may continue on the next page.
//
// A print or preview run walks the text once: each paragraph is laid out
// once and its lines painted on the pages they fall on, however many pages
// it covers, and only that one paragraph's layout is held at a time.
// Layout() alone keeps only each paragraph's line count and where each page
// starts, for PaintPage(), which lays a page's paragraphs out again. One
// printer serves both memo kinds.

#include "platform/memo/PlusStyledText.h"

#include <QFont>
#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QPaintDevice;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QTextLayout;
class QWidget;
class TCustomPlusMemo;

// Where a printed page starts: a paragraph and the line within it.
struct TPlusPageStart {
    qsizetype Par = 0;
    int Line = 0;

    friend bool operator==(const TPlusPageStart&, const TPlusPageStart&) = default;
};

// The page breaks of paragraphs of lineCounts lines each (at least one line a
// paragraph) at linesPerPage lines a page (at least one): where each page
// starts. A text of no paragraphs is one empty page.
std::vector<TPlusPageStart> PlusPaginate(const std::vector<int>& lineCounts, int linesPerPage);

// A caller's part in a print or preview run: what goes on while it lays the
// text out (TPlusPrinter::CarryOn), and what it learns at the end.
struct TPlusPrintRun {
    std::function<bool(qint64 done, qint64 total)> CarryOn;
    bool Cancelled = false; // out: stopped by CarryOn, nothing more printed
    QString PrinterName; // out: the printer a print went to, "" for none
};

class TPlusPrinter
{
public:
    TPlusPrinter();
    ~TPlusPrinter();
    TPlusPrinter(const TPlusPrinter&) = delete;
    TPlusPrinter& operator=(const TPlusPrinter&) = delete;

    TCustomPlusMemo* MemoToPrint() const { return m_memo; }
    void SetMemoToPrint(TCustomPlusMemo* memo) { m_memo = memo; }

    // The print job's name.
    QString Title;
    // Page margins in millimetres, set on the printer before printing.
    QMarginsF Margins{15, 15, 15, 15};
    // The paragraph colour that marks the caret's line on screen: no part of
    // the text, so a paragraph of that colour prints without it. No colour
    // (the default) prints every paragraph's colour.
    TPlusColor CaretLineColor = pcNoColor;

    // Called on the calling thread while a print or preview run lays the text
    // out, line by line, with the text laid out so far and the text in all
    // (in characters, the paragraph ends counting one each), and once more
    // with both equal at the end. False stops the run: no further page is
    // painted, Cancelled() says so, a print is aborted where the printer can
    // abort it, and a preview closes. It may let the window's events run: the
    // run also stops when the memo goes or its text changes meanwhile.
    std::function<bool(qint64 done, qint64 total)> CarryOn;
    // Whether the last run was stopped that way.
    bool Cancelled() const { return m_cancelled; }

    // Lays the memo out for pages of pageSize device pixels on device; returns
    // the page count (0 without a memo).
    int Layout(QPaintDevice& device, const QSizeF& pageSize);
    // Of the last layout or print run; a run that stopped early (at the end of
    // the page range it printed, or cancelled) has the pages it reached.
    int PageCount() const { return int(m_pages.size()); }
    const std::vector<TPlusPageStart>& Pages() const { return m_pages; }
    // Of the last layout, in device pixels.
    int LineHeight() const { return m_lineHeight; }
    int LinesPerPage() const { return m_linesPerPage; }
    // Display lines of each paragraph in the last layout.
    const std::vector<int>& LineCounts() const { return m_lineCounts; }

    // Paints page (0-based) of the last layout with its top-left at the
    // painter's origin, on a device of the resolution it was laid out for.
    void PaintPage(QPainter& painter, int page);

    // Lays out for the printer's page and prints its page range (all pages
    // unless the printer asks for a range); false when nothing could be
    // printed or the run was stopped.
    bool Print(QPrinter& printer);
    // On the system's default printer.
    bool Print();
    // The print preview, modal; its result code.
    int Preview(QWidget* parent = nullptr);
    // Called with the preview dialog before it is shown.
    std::function<void(QPrintPreviewDialog& dialog)> OnPreview;

private:
    struct TMetrics;

    // The measures of a layout for pages of pageSize on device.
    void PrepareLayout(const QPaintDevice& device, const QSizeF& pageSize);
    // The paragraph's text and formats, in the fonts as the device draws them.
    void BuildLayout(const TPlusStyledParagraph& paragraph, QTextLayout& layout, const QPaintDevice* device) const;
    // Breaks the layout into lines of the page's width; reports progress
    // from done (the characters before the paragraph) when a run goes on.
    int LayOutLines(QTextLayout& layout, qsizetype par, qint64 done = -1);
    // Paints lines first..first+count-1 of the paragraph's layout at height y.
    void PaintLines(QPainter& painter, const TPlusStyledParagraph& paragraph, const QTextLayout& layout, int first,
                    int count, int y) const;
    // Whether the run goes on after reporting done of m_total; false once
    // CarryOn says stop, or once the memo went or its text changed.
    bool Going(qint64 done);
    void PrepareDevice(QPrinter& printer) const;
    // The run itself; a preview's printer is never aborted.
    bool PrintPages(QPrinter& printer, bool preview);

    QPointer<TCustomPlusMemo> m_memo;
    std::unique_ptr<TMetrics> m_metrics;
    std::vector<int> m_lineCounts;
    std::vector<TPlusPageStart> m_pages;
    int m_lineHeight = 1;
    int m_linesPerPage = 1;
    // The run going on: its size, the text it started on, and whether it
    // was stopped.
    qint64 m_total = 0;
    qint64 m_changeCount = 0;
    bool m_cancelled = false;
};
