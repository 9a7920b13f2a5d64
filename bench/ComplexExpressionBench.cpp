// The complex-expression engine of the search in files over one large
// buffer of program-like words: a phrase that never occurs (the pure scanning
// speed), common words joined by AND, a wildcard with NEAR, and an expression
// made fresh for every run, as the search makes one per run over many files.
//
// ORVANTA_BENCH_MB sets the buffer size (default 64).

#include "tools/search/ComplexExpression.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

const QByteArray& Buffer()
{
    static const QByteArray buffer = [] {
        const qint64 mb = qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") > 0 ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 64;
        static const char* const words[] = {"int", "return", "value", "for", "while", "count", "index", "name", "{", "}", ";"};
        QRandomGenerator random(7);
        QByteArray text;
        text.reserve(mb << 20);
        while (text.size() < (mb << 20)) {
            text += words[random.bounded(int(std::size(words)))];
            text += random.bounded(12) == 0 ? "\r\n" : " ";
        }
        return text;
    }();
    return buffer;
}

std::optional<QByteArray> Utf8(const QString& text)
{
    return text.toUtf8();
}

void Run(benchmark::State& state, const char* expression)
{
    const QByteArray& buffer = Buffer();
    const TComplexExpression e{QString::fromUtf8(expression)};
    for (auto _ : state) {
        auto positions = e.Match(buffer, &Utf8, FoldAscii());
        benchmark::DoNotOptimize(positions);
    }
    state.SetBytesProcessed(state.iterations() * buffer.size());
}

void BM_AbsentWord(benchmark::State& state) { Run(state, "needle"); }
BENCHMARK(BM_AbsentWord)->Unit(benchmark::kMillisecond);

void BM_CommonWordsAnd(benchmark::State& state) { Run(state, "count AND index"); }
BENCHMARK(BM_CommonWordsAnd)->Unit(benchmark::kMillisecond);

void BM_QuotedPhrase(benchmark::State& state) { Run(state, "\"return value\""); }
BENCHMARK(BM_QuotedPhrase)->Unit(benchmark::kMillisecond);

void BM_WildcardNear(benchmark::State& state) { Run(state, "val* NEAR name"); }
BENCHMARK(BM_WildcardNear)->Unit(benchmark::kMillisecond);

// Many small files: parsing and the per-file lookup of compiled phrases.
void BM_ManySmallBuffers(benchmark::State& state)
{
    const QByteArray small = Buffer().left(4096);
    const TComplexExpression e{QStringLiteral("(count OR name) AND NOT needle")};
    for (auto _ : state) {
        auto positions = e.Match(small, &Utf8, FoldAscii());
        benchmark::DoNotOptimize(positions);
    }
    state.SetBytesProcessed(state.iterations() * small.size());
}
BENCHMARK(BM_ManySmallBuffers);

} // namespace

BENCHMARK_MAIN();
