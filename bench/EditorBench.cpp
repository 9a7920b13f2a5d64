// Loading a large UTF-8 file into the Unicode editor end to end: open, detect,
// decode and split on the worker, wait in the local event loop, swap the
// buffer in. Also the peak memory of such a load against the file's size,
// measured in a child process forked before this one holds anything large,
// and the save of the loaded document.
//
// ORVANTA_BENCH_MB sets the file size (default 100); the file is generated
// once into the temporary folder and reused.

#include "editor/BrnMemo.h"

#include "core/codec/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

QString g_path;
qint64 g_size = 0;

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

long ResidentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct TMemoryFigures
{
    long BaseKb = 0;
    long AfterKb = 0;
    long PeakKb = 0;
    qint64 Paragraphs = 0;
};
TMemoryFigures g_memory;

void MeasureMemory(int argc, char** argv)
{
    int channel[2];
    if (pipe(channel) != 0)
        qFatal("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        QApplication app(argc, argv);
        TMemoryFigures f;
        {
            TBrnMemo editor;
            f.BaseKb = ResidentKb();
            if (!editor.LoadFile(g_path, ekDetect))
                _exit(2);
            f.AfterKb = ResidentKb();
            f.Paragraphs = editor.Memo().ParagraphCount();
        }
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        f.PeakKb = usage.ru_maxrss;
        _exit(write(channel[1], &f, sizeof f) == sizeof f ? 0 : 1);
    }
    close(channel[1]);
    if (read(channel[0], &g_memory, sizeof g_memory) != sizeof g_memory)
        qFatal("the memory child reported nothing");
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_LoadUtf8FileIntoTBrnMemo(benchmark::State& state)
{
    qint64 paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TBrnMemo>();
        state.ResumeTiming();
        if (!editor->LoadFile(g_path, ekDetect))
            state.SkipWithError("the load failed");
        state.PauseTiming();
        paragraphs = editor->Memo().ParagraphCount();
        editor.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_size);
    state.counters["paragraphs"] = double(paragraphs);
}

void BM_LoadedMemoryAgainstFileSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_memory);
    const TMemoryFigures& f = g_memory;
    const double fileMb = double(g_size) / (1 << 20);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB_over_base"] = double(f.PeakKb - f.BaseKb) / 1024;
    state.counters["peak_per_file_size"] = double(f.PeakKb - f.BaseKb) / 1024 / fileMb;
    state.counters["resident_per_file_size"] = double(f.AfterKb - f.BaseKb) / 1024 / fileMb;
    state.counters["paragraphs"] = double(f.Paragraphs);
}

void BM_SaveLoadedDocumentAsUtf8(benchmark::State& state)
{
    TBrnMemo editor;
    if (!editor.LoadFile(g_path, ekDetect)) {
        state.SkipWithError("the load failed");
        return;
    }
    const QString target = g_path + QStringLiteral(".saved");
    for (auto _ : state) {
        QString message;
        if (!editor.SaveFile(target, message, eiUTF8, lbUnix))
            state.SkipWithError("the save failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * g_size);
}

} // namespace

BENCHMARK(BM_LoadedMemoryAgainstFileSize)->Iterations(1);
BENCHMARK(BM_LoadUtf8FileIntoTBrnMemo)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SaveLoadedDocumentAsUtf8)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int main(int argc, char** argv)
{
    // The editor reads its preferences: never the user's.
    const QTemporaryDir folders;
    qputenv("ORVANTA_CONFIG_DIR", QFile::encodeName(folders.filePath(QStringLiteral("config"))));
    qputenv("ORVANTA_DATA_DIR", QFile::encodeName(folders.filePath(QStringLiteral("data"))));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const qint64 mb =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    g_size = mb << 20;
    g_path = QDir::temp().filePath(QStringLiteral("orvanta-bench-editor-%1mb.txt").arg(mb));
    if (QFileInfo(g_path).size() != g_size)
        Generate(g_path, g_size);
    MeasureMemory(argc, argv);

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
