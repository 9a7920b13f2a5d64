#pragma once
// Printing a memo: its paragraphs laid out on pages of a paint device with
// their final runs, static formats, paragraph colours, the alternative font,
// the memo's alignment, paragraph indents and tab stops. Lines longer than
// the page is wide wrap at its width; every line has the same height, so a page
// holds a fixed number of lines and a paragraph may continue on the next page.
//
// Layout keeps only each paragraph's line count and where each page starts;
// a page is laid out again when it is painted. One printer serves both memo
// kinds.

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

    // Lays the memo out for pages of pageSize device pixels on device; returns
    // the page count (0 without a memo).
    int Layout(QPaintDevice& device, const QSizeF& pageSize);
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
    // unless the printer asks for a range); false when nothing could be printed.
    bool Print(QPrinter& printer);
    // On the system's default printer.
    bool Print();
    // The print preview, modal; its result code.
    int Preview(QWidget* parent = nullptr);
    // Called with the preview dialog before it is shown.
    std::function<void(QPrintPreviewDialog& dialog)> OnPreview;

private:
    struct TMetrics;

    // The paragraph's text and formats, in the fonts as the device draws them.
    void BuildLayout(const TPlusStyledParagraph& paragraph, QTextLayout& layout, const QPaintDevice* device) const;
    int LayOutLines(QTextLayout& layout, qsizetype par) const;
    void PrepareDevice(QPrinter& printer) const;
    bool PrintPages(QPrinter& printer);

    QPointer<TCustomPlusMemo> m_memo;
    std::unique_ptr<TMetrics> m_metrics;
    std::vector<int> m_lineCounts;
    std::vector<TPlusPageStart> m_pages;
    int m_lineHeight = 1;
    int m_linesPerPage = 1;
};
