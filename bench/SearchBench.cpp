// Search in files over one large file: reading it whole into memory (what the
// search does, so that a file truncated meanwhile cannot crash it), and the
// byte search over it, case-sensitive and folded.
//
// ORVANTA_BENCH_MB sets the file size (default 64); the file is generated once
// into the temporary folder and reused.

#include "core/codec/BrnStreamer.h"
#include "core/search/BufferSearch.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

QString g_path;
qint64 g_size = 0;

void Prepare()
{
    if (!g_path.isEmpty())
        return;
    const qint64 mb = qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") > 0 ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 64;
    g_size = mb << 20;
    g_path = QDir::tempPath() + QStringLiteral("/orvanta-bench-search-%1.txt").arg(mb);
    if (QFile(g_path).size() == g_size)
        return;
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(g_path));
    static const char* const words[] = {"int", "return", "value", "for", "while", "count", "index", "name", "{", "}", ";"};
    QRandomGenerator random(7);
    QByteArray block;
    while (file.size() + block.size() < g_size) {
        block += words[random.bounded(int(std::size(words)))];
        block += random.bounded(12) == 0 ? "\r\n" : " ";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block.left(g_size - file.size()));
}

void BM_ReadWholeFile(benchmark::State& state)
{
    Prepare();
    TBrnStreamer streamer;
    for (auto _ : state) {
        const uint8_t* view = streamer.OpenMappedFile(g_path);
        benchmark::DoNotOptimize(view);
        streamer.CloseMappedFile(view);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

void BM_SearchAllHits(benchmark::State& state)
{
    Prepare();
    TBrnStreamer streamer;
    const uint8_t* view = streamer.OpenMappedFile(g_path);
    const std::span<const uint8_t> buffer(view, size_t(streamer.MappedSize()));
    const QByteArray pattern = "needle";
    const std::span<const uint8_t> needle(reinterpret_cast<const uint8_t*>(pattern.constData()), size_t(pattern.size()));
    for (auto _ : state) {
        int64_t start = 0;
        int hits = 0;
        while (auto hit = SearchBuffer(needle, buffer, state.range(0) != 0, true, start, int64_t(buffer.size()))) {
            start = hit->Offset + 1;
            ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
    streamer.CloseMappedFile(view);
}
BENCHMARK(BM_SearchAllHits)->Arg(0)->Arg(1)->ArgNames({"ignoreCase"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
