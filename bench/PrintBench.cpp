// Printing a memo to a PDF file, as a print lays it out: single lines of one
// long word (50 KB, 100 KB and 204,800 letters; 409,600 with a short word
// after them), a line of 200 KB of words, and a document of ordinary lines
// (ORVANTA_BENCH_MB, default 10 MB). A paragraph is laid out once however
// many pages it covers.
//
// The print preview of a document of short lines (ORVANTA_BENCH_PREVIEW_LINES,
// default 13,100,000, about 100 MB, and a tenth of it) and of one line of
// 4 MB, on A4 as the program shows it: how soon the first page shows, how
// long the screen stands still at most while the rest is laid out
// (Heartbeat.h), how long that takes, and the memory the preview holds at
// its first page and once all is laid out, which stays about the same for
// the longer text. Each run checks its pages: those of a layout made in one
// go, and only those in view painted.
//
// A print from the preview of that line of 4 MB to a PDF file, with a
// progress that lets the events run as the program's does: how long the
// screen stands still at most, and how long the print takes. It checks that
// every page was printed.

#include "Heartbeat.h"
#include "ResidentMemory.h"

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/memo/PlusPrinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <set>

namespace {

enum TKind { kWord50K, kWord100K, kWord200K, kWords200K, kWord400KThenWord, kLines };

QString MakeText(int kind)
{
    switch (kind) {
    case kWord50K: return QString(50 << 10, u'e');
    case kWord100K: return QString(100 << 10, u'e');
    case kWord200K: return QString(200 << 10, u'e');
    case kWord400KThenWord: return QString(400 << 10, u'e') + QStringLiteral(" x");
    case kWords200K: {
        QString text;
        while (text.size() < (200 << 10))
            text += QStringLiteral("lorem ipsum dolor sit amet ");
        return text;
    }
    default: {
        const qint64 mb =
            qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 10;
        QString text;
        text.reserve((mb << 20) + 128);
        for (qint64 line = 0; text.size() < (mb << 20); ++line)
            text += QStringLiteral("line %1 of the text, with some words\r\n").arg(line);
        return text;
    }
    }
}

// The memo printed: the text in 10 points of a fixed font.
void FillMemo(TPlusMemoU& memo, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    memo.SetFont(font);
    memo.SetText(text);
}

void BM_PrintToPdf(benchmark::State& state)
{
    TPlusMemoU memo;
    FillMemo(memo, MakeText(int(state.range(0))));
    TPlusPrinter printer;
    printer.SetMemoToPrint(&memo);
    QTemporaryDir folder;
    for (auto _ : state) {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setOutputFileName(folder.filePath(QStringLiteral("out.pdf")));
        if (!printer.Print(pdf))
            state.SkipWithError("nothing printed");
    }
    state.counters["pages"] = printer.PageCount();
}

qsizetype PreviewLines()
{
    return qEnvironmentVariableIsSet("ORVANTA_BENCH_PREVIEW_LINES")
               ? qEnvironmentVariableIntValue("ORVANTA_BENCH_PREVIEW_LINES")
               : 13100000;
}

// Lets the events run until done() or the heartbeat's clock reaches limitMs.
void RunUntil(const THeartbeat& beat, qint64 limitMs, const std::function<bool()>& done)
{
    while (!done() && beat.Elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The preview's texts: a tenth of the short lines, all of them, and one
// line of 4 MB of words.
enum TPreviewText { kTenthOfTheLines, kAllTheLines, kLineOf4MB };

QString PreviewText(int kind)
{
    QString text;
    if (kind == kLineOf4MB) {
        static const char16_t* const words[] = {u"lorem ", u"ipsum ", u"dolor\t", u"sit ", u"amet "};
        text.reserve(4 << 20);
        for (int i = 0; text.size() < (4 << 20); ++i)
            text += QStringView(words[i % 5]);
        return text;
    }
    const qsizetype lines = kind == kTenthOfTheLines ? PreviewLines() / 10 : PreviewLines();
    text.reserve(lines * 9);
    for (qsizetype line = 0; line < lines; ++line) {
        text += QString::number(line % 10000000).rightJustified(7, u'0');
        if (line + 1 < lines)
            text += QStringLiteral("\r\n");
    }
    return text;
}

// A PDF printer on A4 with the printer's margins, as the preview has it.
void OnA4Pdf(QPrinter& device, const TPlusPrinter& printer)
{
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(printer.Margins, QPageLayout::Millimeter);
}

void BM_Preview(benchmark::State& state)
{
    TPlusMemoU memo;
    FillMemo(memo, PreviewText(int(state.range(0))));
    for (auto _ : state) {
        const long base = ResidentKb();
        TPlusPrinter printer;
        printer.SetMemoToPrint(&memo);
        QPrinter device(QPrinter::HighResolution);
        OnA4Pdf(device, printer);

        THeartbeat beat;
        qint64 firstPageMs = -1;
        std::set<int> painted;
        TPlusPrintPreview preview(printer, device);
        QObject::connect(&preview, &TPlusPrintPreview::PagePainted, [&](int page) {
            if (firstPageMs < 0)
                firstPageMs = beat.Elapsed();
            painted.insert(page);
        });
        preview.resize(820, 1000);
        preview.show();
        RunUntil(beat, 60000, [&] { return firstPageMs >= 0; });
        const long atFirstPage = ResidentKb();
        RunUntil(beat, 1200000, [&] { return preview.LayoutComplete(); });
        beat.End();
        const long laidOut = ResidentKb();
        const int last = preview.PageCount() - 1;
        preview.SetCurrentPage(last);
        THeartbeat toLast;
        RunUntil(toLast, 10000, [&] { return painted.count(last) > 0; });
        toLast.End();

        if (firstPageMs < 0 || !preview.LayoutComplete()) {
            state.SkipWithError("the preview showed no page, or did not lay the text out");
            break;
        }
        // The pages are those of a layout in one go.
        state.PauseTiming();
        TPlusPrinter whole;
        whole.SetMemoToPrint(&memo);
        const int pages = whole.Layout(device, device.pageLayout().paintRectPixels(device.resolution()).size());
        state.ResumeTiming();
        if (preview.PageCount() != pages || !painted.count(last)) {
            state.SkipWithError("the preview's pages are not those of the text");
            break;
        }
        if (painted.size() > 6) {
            state.SkipWithError("the preview painted pages out of view");
            break;
        }
        state.counters["pages"] = preview.PageCount();
        state.counters["first_page_ms"] = double(firstPageMs);
        state.counters["layout_s"] = double(beat.Total()) / 1000;
        state.counters["longest_still_ms"] = double(beat.Longest());
        state.counters["last_page_ms"] = double(toLast.Total());
        state.counters["preview_MB_first_page"] = double(atFirstPage - base) / 1024;
        state.counters["preview_MB_laid_out"] = double(laidOut - base) / 1024;
    }
}

void BM_PrintFromPreview(benchmark::State& state)
{
    TPlusMemoU memo;
    FillMemo(memo, PreviewText(kLineOf4MB));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        TPlusPrinter printer;
        printer.SetMemoToPrint(&memo);
        QPrinter device(QPrinter::HighResolution);
        OnA4Pdf(device, printer);
        TPlusPrintPreview preview(printer, device);
        preview.resize(820, 1000);
        preview.show();
        THeartbeat shown;
        RunUntil(shown, 10000, [&] { return preview.PageCount() > 1; });
        shown.End();
        preview.OnChoosePrinter = [&](QPrinter& chosen) {
            chosen.setOutputFileName(path);
            return true;
        };
        state.ResumeTiming();

        THeartbeat beat;
        printer.CarryOn = ProgressLike(beat);
        const bool printed = preview.Print();
        beat.End();

        state.PauseTiming();
        TPlusPrinter whole;
        whole.SetMemoToPrint(&memo);
        const int pages = whole.Layout(device, device.pageLayout().paintRectPixels(device.resolution()).size());
        QFile pdf(path);
        const QByteArray written = pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
        const qsizetype pagesWritten = written.count("/Type /Page\n") + written.count("/Type /Page\r");
        state.ResumeTiming();
        if (!printed || !written.startsWith("%PDF") || pagesWritten != pages) {
            state.SkipWithError("the print did not write every page");
            break;
        }
        state.counters["pages"] = pages;
        state.counters["print_s"] = double(beat.Total()) / 1000;
        state.counters["longest_still_ms"] = double(beat.Longest());
    }
}

} // namespace

BENCHMARK(BM_Preview)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"text"})
    ->Arg(kTenthOfTheLines)
    ->Arg(kAllTheLines)
    ->Arg(kLineOf4MB)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_PrintFromPreview)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PrintToPdf)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"text"})
    ->Arg(kWord50K)
    ->Arg(kWord100K)
    ->Arg(kWord200K)
    ->Arg(kWords200K)
    ->Arg(kWord400KThenWord)
    ->Iterations(3);
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->ArgNames({"text"})->Arg(kLines)->Iterations(1);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
