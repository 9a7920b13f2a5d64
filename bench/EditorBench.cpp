// Loading a large UTF-8 file into the Unicode editor end to end: open, detect,
// decode and split on the worker, wait in the local event loop, swap the
// buffer in. Also the peak memory of such a load against the file's size,
// and the save of the loaded document.
//
// ORVANTA_BENCH_MB sets the file size (default 100); the file is generated
// once into the temporary folder and reused. ORVANTA_BENCH_FILE names a file
// to load instead (bench/open-time.py passes the file it opens in the
// program, so that the two figures compare).

#include "BenchFolders.h"

#include "editor/BrnMemo.h"

#include "core/codec/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <regex.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

QString g_file;
qint64 g_fileBytes = 0;

// Lines of about 60 bytes; every fifth has accented letters and every
// seventh a CJK word, so the decoder meets multi-byte sequences throughout.
void Generate(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 line = 0; written < size; ++line) {
        chunk.append("    entry_").append(QByteArray::number(line)).append(" = lookup(table, ");
        chunk.append(line % 5 == 0 ? "\"d\xC3\xA9j\xC3\xA0 vu\"" : "\"plain\"");
        chunk.append(line % 7 == 0 ? ", \xE6\x96\x87\xE5\xAD\x97" : ", x").append(");\n");
        if (chunk.size() >= (1 << 20) || written + chunk.size() >= size) {
            const qint64 take = std::min<qint64>(chunk.size(), size - written);
            file.write(chunk.constData(), take);
            written += take;
            chunk.clear();
        }
    }
}

// The peak resident size of a child forked before this process holds
// anything large: it makes the application and an editor, and loads the
// file when asked. The difference of two such children is the load's peak.
long ChildPeakKb(bool load, int argc, char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        QApplication app(argc, argv);
        TBrnMemo editor;
        _exit(!load || editor.LoadFile(g_file, ekDetect) ? 0 : 2);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the measuring child failed");
    return usage.ru_maxrss;
}

long g_loadPeakKb = 0;

// Whether the benchmark filter selects the named benchmark, as the library
// reads it: an extended regular expression, negated by a leading minus.
bool Selected(const char* name)
{
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all")
        return true;
    const bool negated = filter[0] == '-';
    if (negated)
        filter.erase(0, 1);
    regex_t pattern;
    if (regcomp(&pattern, filter.c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        return true; // the library reports a bad filter itself
    const bool matches = regexec(&pattern, name, 0, nullptr, 0) == 0;
    regfree(&pattern);
    return matches != negated;
}

// A fresh editor of the kind loads the file each round; making and freeing
// it is not timed.
template <class TEditor>
void LoadIntoFreshEditor(benchmark::State& state, int encoding)
{
    qint64 paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TEditor>();
        state.ResumeTiming();
        if (!editor->LoadFile(g_file, encoding)) {
            state.SkipWithError("the load failed");
            break; // no timing call after a failed check
        }
        state.PauseTiming();
        paragraphs = editor->Memo().ParagraphCount();
        editor.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_fileBytes);
    state.counters["paragraphs"] = double(paragraphs);
}

void BM_LoadUtf8FileIntoTBrnMemo(benchmark::State& state)
{
    LoadIntoFreshEditor<TBrnMemo>(state, ekDetect);
}

// The ANSI editor: every byte is one character of the code page.
void BM_LoadFileIntoTBrnMemoAnsi(benchmark::State& state)
{
    LoadIntoFreshEditor<TBrnMemoAnsi>(state, ekAnsi);
}

void BM_LoadPeakMemoryAgainstFileSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_loadPeakKb);
    const double fileMb = double(g_fileBytes) / (1 << 20);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = double(g_loadPeakKb) / 1024;
    state.counters["peak_per_file_size"] = double(g_loadPeakKb) / 1024 / fileMb;
}

void BM_SaveLoadedDocumentAsUtf8(benchmark::State& state)
{
    TBrnMemo editor;
    if (!editor.LoadFile(g_file, ekDetect)) {
        state.SkipWithError("the load failed");
        return;
    }
    const QString target = g_file + QStringLiteral(".saved");
    for (auto _ : state) {
        QString message;
        if (!editor.SaveFile(target, message, eiUTF8, lbUnix))
            state.SkipWithError("the save failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * g_fileBytes);
}

} // namespace

BENCHMARK(BM_LoadPeakMemoryAgainstFileSize)->Iterations(1);
BENCHMARK(BM_LoadUtf8FileIntoTBrnMemo)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_LoadFileIntoTBrnMemoAnsi)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
// The first load of a fresh process: its memory is new to the process, and
// the system's zeroing of it is part of what a user waits for when opening a
// large file. Run these alone (--benchmark_filter) for that to hold.
BENCHMARK(BM_LoadUtf8FileIntoTBrnMemo)
    ->Name("BM_FirstLoadUtf8FileIntoTBrnMemo")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_LoadFileIntoTBrnMemoAnsi)
    ->Name("BM_FirstLoadFileIntoTBrnMemoAnsi")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_SaveLoadedDocumentAsUtf8)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);

    const qint64 mb =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    g_fileBytes = mb << 20;
    g_file = QDir::temp().filePath(QStringLiteral("orvanta-bench-editor-%1mb.txt").arg(mb));
    if (qEnvironmentVariableIsSet("ORVANTA_BENCH_FILE")) {
        g_file = qEnvironmentVariable("ORVANTA_BENCH_FILE");
        g_fileBytes = QFileInfo(g_file).size();
    } else if (QFileInfo(g_file).size() != g_fileBytes) {
        Generate(g_file, g_fileBytes);
    }
    benchmark::Initialize(&argc, argv);
    // The peak is measured in children that load the file before the
    // benchmarks start; only when asked for, as their memory, just freed,
    // would spare a first load below the cost of memory new to the process.
    if (Selected("BM_LoadPeakMemoryAgainstFileSize"))
        g_loadPeakKb = ChildPeakKb(true, argc, argv) - ChildPeakKb(false, argc, argv);

    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
