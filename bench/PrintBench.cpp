// Printing a memo to a PDF file, as a print or the print preview lays it out:
// single lines of one long word (50 KB, 100 KB and 204,800 letters; 409,600
// with a short word after them), a line of 200 KB of words, and a document
// of ordinary lines (ORVANTA_BENCH_MB, default 10 MB). A paragraph is laid
// out once however many pages it covers.

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusPrinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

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

void BM_PrintToPdf(benchmark::State& state)
{
    TPlusMemoU memo;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    memo.SetFont(font);
    memo.SetText(MakeText(int(state.range(0))));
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

} // namespace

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
