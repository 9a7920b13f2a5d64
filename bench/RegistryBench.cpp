// Reading and writing a settings file's text: a key with many keys and values
// beside each other, and many keys nested as deep as a file may nest them.
// Both should grow with the file, not with its square.

#include "platform/registry/RegistryFile.h"

#include <benchmark/benchmark.h>

namespace {

// One key with count keys below it, each with a value, and count values of its own.
QByteArray WideText(qsizetype count)
{
    QByteArray text = "[Software\\Wide]\n";
    for (qsizetype i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) + "\"=dword:00000001\n";
    for (qsizetype i = 0; i < count; ++i)
        text += "[Software\\Wide\\Key" + QByteArray::number(i) + "]\n\"v\"=\"x\"\n";
    return text;
}

// count chains of keys nested as deep as a file may nest them, a value at the end of each.
QByteArray DeepText(qsizetype count)
{
    QByteArray text;
    for (qsizetype i = 0; i < count; ++i) {
        text += "[Chain" + QByteArray::number(i);
        for (qsizetype level = 1; level < kMaxRegKeyDepth; ++level)
            text += "\\k";
        text += "]\n\"v\"=\"x\"\n";
    }
    return text;
}

template <QByteArray (*Make)(qsizetype)>
void BM_ReadAndWrite(benchmark::State& state)
{
    const QByteArray text = Make(state.range(0));
    for (auto _ : state) {
        QStringList problems;
        const auto tree = ReadRegistryText(text, problems);
        benchmark::DoNotOptimize(WriteRegistryText(*tree));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_ReadAndWrite<WideText>)->Name("RegistryWide")->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWrite<DeepText>)->Name("RegistryDeep")->Arg(10)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
