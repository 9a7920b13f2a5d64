// Sorting lines and removing duplicate lines on a large document, as the
// editor's sort and duplicate commands run them (selection-less: the whole
// text), beside GNU sort -f and sort -f -u on the same lines in the same run
// and locale (the yardstick).
//
// The document: ORVANTA_BENCH_LINES lines (default 1,000,000) of one to three
// words drawn from half as many distinct lines, in mixed case, so that about
// half of the lines are duplicates (without regard to case).

#include "BenchFolders.h"

#include "app/commands/SmallCommandRoutines.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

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

void RunCommand(benchmark::State& state, TLineOperation operation)
{
    const QCollator collator{QLocale::system()};
    qsizetype removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        state.ResumeTiming();
        removed = ProcessEditorLines(*editor, operation, collator);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(g_lines.size());
    state.counters["removed"] = double(removed);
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
