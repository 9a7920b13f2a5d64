#pragma once
// Printing a memo: its paragraphs laid out on pages of a paint device with
// their final runs, static formats, paragraph colours, the alternative font,
// the memo's alignment, paragraph indents and tab stops. Lines longer than
// the page is wide wrap at its width, and every character of a line lands
// within it; every line has the same height, so a page holds a fixed number
// of lines and a paragraph may continue on the next page.
//
// A layout walks the text once, a paragraph and a line at a time, and keeps
// where each page starts and where each line that goes on a paragraph
// starts. A line is drawn from a layout of its own text, the one it was
// measured on, so that what is drawn is what was measured; a print draws
// each line as the walk lays it out, and the preview paints a page's lines
// from the starts the walk kept, so that its pages are the printed ones.
// Only the paragraph laid out is held at a time (a long one a stretch of
// its text at a time); the preview lays the text out in parts while it
// shows, and paints only the pages in view. One printer serves both memo
// kinds.

#include "platform/memo/PlusStyledText.h"

#include <QFont>
#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;
class QPrinter;
class QTextCharFormat;
class QTextLayout;
class QTextLine;
class QWidget;
class TCustomPlusMemo;
class TPlusPrintPreview;
struct TPlusLaidText;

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
    QString Error; // out: why a print failed, for the user, where it is known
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

    // Called on the calling thread while a print run lays the text out (a
    // print, or a print from the preview), line by line, with the text laid
    // out so far and the text in all (in characters, the paragraph ends
    // counting one each), and once more with both equal at the end (also of
    // a print that failed on its way, so that its progress goes). False
    // stops the run: no further page is painted, Cancelled() says so, and a
    // print is aborted where the printer can abort it. It may let the
    // window's events run: the run also stops when the memo goes or its text
    // changes meanwhile.
    std::function<bool(qint64 done, qint64 total)> CarryOn;
    // Whether the last run was stopped that way.
    bool Cancelled() const { return m_cancelled; }
    // Why the last print failed, as a sentence for the user, where it is
    // known (a print to a file that could not start or be completed, and
    // why); "" otherwise.
    const QString& ErrorText() const { return m_error; }

    // Lays the memo out for pages of pageSize device pixels on device; returns
    // the page count (0 without a memo).
    int Layout(QPaintDevice& device, const QSizeF& pageSize);
    // The same in parts, as the preview lays the text out while it shows:
    // BeginLayout starts it, and LayOutMore goes on with it until it is
    // complete (true) or pause() says to stop for now, between two lines.
    // The pages grow as it goes; no line counts are kept.
    void BeginLayout(const QPaintDevice& device, const QSizeF& pageSize);
    bool LayOutMore(const std::function<bool()>& pause);
    bool LayoutComplete() const;
    // How far it got: the text laid out and the text in all, counted as
    // CarryOn counts them.
    qint64 LayoutDone() const;
    qint64 LayoutTotal() const { return m_total; }
    // Whether the memo went or its text changed since the layout began: its
    // pages are of a text that is no more.
    bool LayoutOutdated() const;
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
    // painter's origin, in the device pixels it was laid out for (on that
    // device, or on another one through the painter's scale): the lines the
    // layout put on it, each as a print draws it. Of a layout still going
    // on, the lines laid out so far.
    void PaintPage(QPainter& painter, int page);
    // The lines of a paragraph longer than this are laid out from a stretch
    // of its text this long: a line laid out from one breaks where it does
    // in the whole paragraph when the stretch holds BreakLookahead after it,
    // and is laid out again from all of the rest where it does not. Where a
    // line breaks depends on the text up to the next place it may break,
    // and a paragraph with no such place for 1,024 characters breaks
    // anywhere.
    qsizetype PageStretch = 64 * 1024;
    qsizetype BreakLookahead = 4 * 1024;

    // Lays out for the printer's page and prints its page range (all pages
    // unless the printer asks for a range); false when nothing could be
    // printed or the run was stopped. A print to a file writes its pages
    // elsewhere first, and does not start where they can go nowhere else;
    // a file is replaced only by a print that completed.
    bool Print(QPrinter& printer);
    // On the system's default printer.
    bool Print();
    // The print preview, modal; its result code.
    int Preview(QWidget* parent = nullptr);
    // Called with the preview dialog before it is shown.
    std::function<void(TPlusPrintPreview& dialog)> OnPreview;

    // For tests, which run as root, who may make a file in any folder: from
    // now on a print to a file takes the folders given for ones that refuse
    // new files, as a folder of someone else's or one made immutable does;
    // and with room >= 0, the disk of the file chosen for one with room
    // bytes left.
    static void SetFileFaultsForTesting(const QStringList& refusingFolders, qint64 room = -1);

private:
    friend class TPlusPrintPreview;
    struct TMetrics;
    struct TWalk;

    // Where a line that goes on a paragraph starts in its text.
    struct TWrap {
        qsizetype Par = 0;
        qsizetype Col = 0;
    };

    // The measures of a layout for pages of pageSize on device.
    void PrepareLayout(const QPaintDevice& device, const QSizeF& pageSize);
    QTextCharFormat FormatOf(const TPlusLook& look) const;
    // The paragraph's columns from..to (to < 0: to its end) with their
    // formats, running the way given.
    TPlusLaidText LaidText(const TPlusStyledParagraph& paragraph, Qt::LayoutDirection direction, qsizetype from = 0,
                           qsizetype to = -1) const;
    // The layout the walk breaks the paragraph's lines on: text of the
    // paragraph, in the fonts as the layout's device draws them, breaking
    // anywhere or not.
    void SetUpLayout(QTextLayout& layout, const TPlusLaidText& text, bool anywhere) const;
    // The layout one line is drawn from: columns from..to of text, on one
    // line within the band, its base line at the line's place; the width of
    // its ink (its blanks at the end left out, as they may hang over the edge).
    qreal SetUpLine(QTextLayout& layout, const TPlusLaidText& text, qsizetype from, qsizetype to, qreal left,
                    qreal width) const;
    // Where the paragraph's lines start and how wide they are.
    std::pair<qreal, qreal> LineBand(qsizetype par) const;
    // Begins the walk's next paragraph, and lays out its next line, counted
    // on the pages and measured as it is drawn; false once the paragraph has
    // no more.
    void BeginParagraph(TWalk& walk, const TPlusStyledParagraph& paragraph);
    bool NextLine(TWalk& walk);
    // Breaks the walk's line narrower until the text drawn on it keeps
    // within the band.
    void FitLine(TWalk& walk, QTextLine& line);
    // The walk is past the paragraph it laid out.
    void EndParagraph(TWalk& walk);
    // Paints a line's band at height y: its paragraph's colour, and the
    // line's text drawn from layout, when given.
    void PaintLine(QPainter& painter, TPlusColor background, TPlusColor foreground, const QTextLayout* layout,
                   int y) const;
    // Whether the run goes on after reporting done of m_total; false once
    // CarryOn says stop, or once the memo went or its text changed.
    bool Going(qint64 done);
    void PrepareDevice(QPrinter& printer) const;
    // The run itself, on a printer made ready.
    bool PrintPages(QPrinter& printer);
    // deviceFailed: the printer took no further page, as a file it could
    // not write reports.
    bool PaintRun(QPrinter& printer, bool& deviceFailed);
    // The same by a printer of its own with this one's settings, which
    // keeps this one's layout (the preview's pages) as it is.
    bool PrintApart(QPrinter& printer);

    QPointer<TCustomPlusMemo> m_memo;
    std::unique_ptr<TMetrics> m_metrics;
    std::unique_ptr<TWalk> m_walk;
    std::vector<int> m_lineCounts;
    std::vector<TPlusPageStart> m_pages;
    // Every line that goes on a paragraph, in order, and of each page the
    // first of them on or after its first line.
    std::vector<TWrap> m_wraps;
    std::vector<size_t> m_pageWraps;
    int m_lineHeight = 1;
    int m_linesPerPage = 1;
    // The run going on: its size, the text it started on, and whether it
    // was stopped.
    qint64 m_total = 0;
    qint64 m_changeCount = 0;
    bool m_cancelled = false;
    QString m_error;
};
