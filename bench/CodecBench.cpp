// Loading a large UTF-8 file: detect the encoding and the line break, decode
// and split into paragraphs, against iconv decoding the same bytes to UTF-16
// in memory. Also the peak memory of one load, measured in a child process.
//
// ORVANTA_BENCH_MB sets the file size (default 100); the file is generated once
// into the temporary folder and reused.

#include "BuilderTarget.h"
#include "core/codec/BrnStreamer.h"
#include "core/codec/ParagraphList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <iconv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

QString g_path;
qint64 g_size = 0;

// Source-like lines of 0 to 100 characters, mostly ASCII with accented
// letters, some CJK and an emoji now and then; CR LF breaks.
void Generate(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QRandomGenerator random(42);
    static const char* const words[] = {"int", "return", "value", "for", "while", "if", "{", "}", "(", ")",
                                        ";", "=", "+", "count", "index", "caf\xC3\xA9", "gr\xC3\xBC\xC3\x9F" "e",
                                        "\xE6\x97\xA5\xE6\x9C\xAC", "//", "\xF0\x9F\x98\x80", "0x1F", "name"};
    QByteArray chunk;
    qint64 written = 0;
    while (written < size) {
        chunk.clear();
        while (chunk.size() < (1 << 20)) {
            const int indent = int(random.bounded(4)) * 4;
            chunk.append(QByteArray(indent, ' '));
            const int count = int(random.bounded(14));
            for (int i = 0; i < count; ++i) {
                chunk.append(words[random.bounded(int(std::size(words)))]);
                chunk.append(' ');
            }
            chunk.append("\r\n");
        }
        const qint64 take = std::min<qint64>(chunk.size(), size - written);
        file.write(chunk.constData(), take);
        written += take;
    }
}

// Cut at the last complete line so the generated file stays valid UTF-8.
void Prepare()
{
    const qint64 mb = qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    g_size = mb << 20;
    g_path = QDir::temp().filePath(QStringLiteral("orvanta-bench-utf8-%1mb.txt").arg(mb));
    if (QFileInfo(g_path).size() >= g_size - 200)
        return;
    Generate(g_path, g_size + 200);
    QFile file(g_path);
    file.open(QIODevice::ReadWrite);
    QByteArray tail = (file.seek(g_size - 200), file.read(400));
    file.resize(g_size - 200 + tail.lastIndexOf('\n') + 1);
}

qint64 LoadOurs(TParagraphList& list)
{
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(g_path));
    const int encoding = TBrnStreamer::DetectEncoding(file);
    const int breakType = TBrnStreamer::GetBreakType(file, encoding, 5120);
    list.SetLineBreak(LineBreakKindFromBreakType(breakType, lbWindows));
    if (!TBrnStreamer::LoadMemo(list, file, encoding))
        qFatal("the generated file did not decode");
    return file.size();
}

void BM_DetectDecodeSplit(benchmark::State& state)
{
    qint64 bytes = 0;
    qsizetype paragraphs = 0;
    for (auto _ : state) {
        TParagraphList list;
        bytes = LoadOurs(list);
        paragraphs = list.Count();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["paragraphs"] = double(paragraphs);
}

// The same load as the program runs it: the paragraphs go into the editor's
// block buffer, which takes its memory in large pieces, instead of into the
// plain list, whose one string the system must hand out page by page.
void BM_DetectDecodeSplitIntoEditorBuffer(benchmark::State& state)
{
    qint64 bytes = 0;
    qsizetype paragraphs = 0;
    for (auto _ : state) {
        QFile file(g_path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(g_path));
        const int encoding = TBrnStreamer::DetectEncoding(file);
        TBrnStreamer::GetBreakType(file, encoding, 5120);
        TBuilderTarget target;
        if (!TBrnStreamer::LoadMemo(target, file, encoding))
            qFatal("the generated file did not decode");
        TParagraphBuffer buffer = target.Builder.Take();
        bytes = file.size();
        paragraphs = buffer.ParagraphCount();
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["paragraphs"] = double(paragraphs);
}

void BM_IconvDecodeOnly(benchmark::State& state)
{
    QFile file(g_path);
    file.open(QIODevice::ReadOnly);
    QByteArray in = file.readAll();
    std::vector<char16_t> out(size_t(in.size()) + 16);
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
        char* src = in.data();
        size_t srcLeft = size_t(in.size());
        char* dst = reinterpret_cast<char*>(out.data());
        size_t dstLeft = out.size() * 2;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
            state.SkipWithError("iconv failed");
        iconv_close(cd);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
}

// The peak resident memory of a fresh process that loads the file once, and
// of one that does nothing, so that the load's own share shows.
long ChildPeakKb(bool load)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (load) {
            TParagraphList list;
            LoadOurs(list);
        }
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void BM_PeakMemory(benchmark::State& state)
{
    long peak = 0;
    long base = 0;
    for (auto _ : state) {
        base = ChildPeakKb(false);
        peak = ChildPeakKb(true);
    }
    state.counters["peak_MB"] = double(peak) / 1024;
    state.counters["base_MB"] = double(base) / 1024;
    const double size = double(QFileInfo(g_path).size());
    state.counters["peak_per_file_byte"] = double(peak) * 1024 / size;
    // The load's own share: what the process needs without it is taken off.
    // (On a small file a forked child may reuse heap the parent already holds,
    // so this share can read low there; at 100 MB the buffers are fresh maps.)
    state.counters["load_per_file_byte"] = double(peak - base) * 1024 / size;
}

} // namespace

BENCHMARK(BM_DetectDecodeSplit)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DetectDecodeSplitIntoEditorBuffer)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_IconvDecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
