// Sorting lines and removing duplicate lines on a large document, as the
// editor's sort and duplicate commands run them (selection-less: the whole
// text), beside GNU sort -f and sort -f -u on the same lines in the same run
// and locale (the yardstick); the collation alone with the memory its keys
// take beside the text's; and a change of case of the whole text.
//
// The document: ORVANTA_BENCH_LINES lines (default 1,000,000) of one to three
// words drawn from half as many distinct lines, in mixed case, so that about
// half of the lines are duplicates (without regard to case); or the lines of
// the UTF-8 file ORVANTA_BENCH_SORT_FILE names.

#include "BenchFolders.h"

#include "app/commands/SmallCommandRoutines.h"
#include "core/text/LineCollate.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

QStringList g_lines;
QString g_text;
QString g_file;

QString Word(QRandomGenerator& random)
{
    static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzàéöABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int length = 3 + int(random.bounded(8));
    QString word;
    for (int i = 0; i < length; ++i)
        word += QChar(letters[random.bounded(int(std::size(letters) - 1))]);
    return word;
}

void Prepare(const QTemporaryDir& folders)
{
    if (!g_lines.isEmpty())
        return;
    // A file of one's own (a large one, say) in place of the drawn lines.
    if (qEnvironmentVariableIsSet("ORVANTA_BENCH_SORT_FILE")) {
        g_file = qEnvironmentVariable("ORVANTA_BENCH_SORT_FILE");
        QFile file(g_file);
        if (file.open(QIODevice::ReadOnly))
            g_text = QString::fromUtf8(file.readAll());
        if (g_text.endsWith(QLatin1Char('\n')))
            g_text.chop(1);
        g_lines = g_text.split(QLatin1Char('\n'));
        return;
    }
    const qsizetype count =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_LINES") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_LINES") : 1000000;
    QRandomGenerator random(42);
    QStringList distinct;
    for (qsizetype i = 0; i < count / 2; ++i) {
        QString line = Word(random);
        for (int w = int(random.bounded(3)); w > 0; --w)
            line += QLatin1Char(' ') + Word(random);
        distinct << line;
    }
    g_lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // The first half once each, the second half repeats, some in another case.
        QString line = i < distinct.size() ? distinct[i] : distinct[random.bounded(int(distinct.size()))];
        if (i >= distinct.size() && random.bounded(2))
            line = line.toUpper();
        g_lines << line;
    }
    g_text = g_lines.join(QLatin1Char('\n'));
    g_file = folders.filePath(QStringLiteral("lines.txt"));
    QFile file(g_file);
    if (file.open(QIODevice::WriteOnly))
        file.write((g_text + QLatin1Char('\n')).toUtf8());
}

std::unique_ptr<TBrnMemo> LoadedEditor()
{
    auto editor = std::make_unique<TBrnMemo>();
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetLineBreak(pbLF);
    memo.SetText(g_text);
    memo.ClearUndo();
    return editor;
}

// The process's peak resident memory so far, in bytes.
double PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

void RunCommand(benchmark::State& state, TLineOperation operation)
{
    const QByteArray locale = UserCollationLocale();
    qsizetype removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        state.ResumeTiming();
        removed = ProcessEditorLines(*editor, operation, locale);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(g_lines.size());
    state.counters["removed"] = double(removed);
    state.counters["peak_rss"] = PeakResidentBytes();
}

// The collation alone: keys, sort and merges, and the bytes the keys take
// for each byte of the text in memory (UTF-16).
void BM_CollatedOrder(benchmark::State& state)
{
    const std::vector<QStringView> views(g_lines.cbegin(), g_lines.cend());
    qint64 keyBytes = 0;
    for (auto _ : state) {
        const auto order = CollatedOrder(views, false, {.Locale = UserCollationLocale(), .KeyBytes = &keyBytes});
        if (!order || order->size() != views.size())
            state.SkipWithError("the order is not complete");
        benchmark::DoNotOptimize(order);
    }
    qint64 textBytes = 0;
    for (const QString& line : std::as_const(g_lines))
        textBytes += line.size() * qint64(sizeof(QChar));
    state.counters["key_bytes_per_text_byte"] = double(keyBytes) / double(std::max<qint64>(textBytes, 1));
}

void BM_UpperCaseAll(benchmark::State& state)
{
    const QByteArray locale = UserCaseLocale();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        editor->Memo().SelectAll();
        state.ResumeTiming();
        ChangeEditorCase(*editor, TCaseChange::Upper, locale);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss"] = PeakResidentBytes();
}

void BM_SortAscending(benchmark::State& state)
{
    RunCommand(state, TLineOperation::SortAscending);
}
void BM_SortDescending(benchmark::State& state)
{
    RunCommand(state, TLineOperation::SortDescending);
}
void BM_RemoveDuplicates(benchmark::State& state)
{
    RunCommand(state, TLineOperation::RemoveDuplicates);
}

void RunGnuSort(benchmark::State& state, const QStringList& options)
{
    for (auto _ : state) {
        QProcess sort;
        sort.setStandardOutputFile(QProcess::nullDevice());
        sort.start(QStringLiteral("sort"), options + QStringList{g_file});
        if (!sort.waitForFinished(-1) || sort.exitCode() != 0)
            state.SkipWithError("sort failed");
    }
}

void BM_GnuSortF(benchmark::State& state)
{
    RunGnuSort(state, {QStringLiteral("-f")});
}
void BM_GnuSortFU(benchmark::State& state)
{
    RunGnuSort(state, {QStringLiteral("-f"), QStringLiteral("-u")});
}

} // namespace

BENCHMARK(BM_SortAscending)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SortDescending)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RemoveDuplicates)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CollatedOrder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_UpperCaseAll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GnuSortF)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GnuSortFU)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    QApplication app(argc, argv);
    Prepare(folders);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
