// Bracket matching on a large document: the snapshot a match starts from,
// the forward and backward scans across the whole text (an opening bracket on
// the first line whose partner is on the last), and a whole match with its
// two threads, far and near (the cost of the threads for every arrow key).
//
// ORVANTA_BENCH_MB sets the text size (default 100, about 2 million lines of
// code-like text with balanced brackets of every kind on them).

#include "editor/BracketMatch.h"

#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusDocument.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TPlusDocument> g_document;

TPlusDocument& Document()
{
    if (g_document)
        return *g_document;
    const qint64 megabytes = qEnvironmentVariableIsSet("ORVANTA_BENCH_MB")
                                 ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB")
                                 : 100;
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    static const char16_t* const shapes[] = {
        u"    if (values[index] > limit(%1)) {",
        u"        total += compute<int>(values[index], {%1, 2});",
        u"    }",
        u"",
        u"    // (remark %1) with [brackets] and <angles>",
    };
    QString text;
    text.reserve(target + 256);
    text += u"(\r\n";
    for (qint64 line = 0; text.size() < target; ++line)
        text += QString::fromUtf16(shapes[line % 5]).replace(QStringLiteral("%1"), QString::number(line)) + u"\r\n";
    text += u")";
    g_document = std::make_unique<TPlusDocument>();
    g_document->AdoptParagraphs(TParagraphBuilder::Build(text));
    return *g_document;
}

void BM_Snapshot(benchmark::State& state)
{
    TPlusDocument& document = Document();
    for (auto _ : state)
        benchmark::DoNotOptimize(document.Snapshot());
    state.counters["paragraphs"] = double(document.ParagraphCount());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void BM_FindClosingAcrossTheText(benchmark::State& state)
{
    const TPlusSnapshot text = Document().Snapshot();
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        qsizetype position = 1;
        if (!FindClosingBracket(text, text.TextLength(), u'(', u')', position, stop) || position != text.TextLength())
            state.SkipWithError("the closing bracket was not found at the end");
    }
    state.SetBytesProcessed(state.iterations() * text.TextLength() * 2);
}
BENCHMARK(BM_FindClosingAcrossTheText)->Unit(benchmark::kMillisecond);

void BM_FindOpeningAcrossTheText(benchmark::State& state)
{
    const TPlusSnapshot text = Document().Snapshot();
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        qsizetype position = text.TextLength();
        if (!FindOpeningBracket(text, u'(', u')', position, stop) || position != 1)
            state.SkipWithError("the opening bracket was not found at the start");
    }
    state.SetBytesProcessed(state.iterations() * text.TextLength() * 2);
}
BENCHMARK(BM_FindOpeningAcrossTheText)->Unit(benchmark::kMillisecond);

// A match as the editor runs it: snapshot, match thread, watch; far: the
// whole text, near: a pair on one line.
void BM_MatchWithThreads(benchmark::State& state)
{
    const bool far = state.range(0) != 0;
    TPlusDocument& document = Document();
    const qsizetype start = far ? 1 : document.OffsetOf({1, 7}) + 1; // the "(" of "if ("
    for (auto _ : state) {
        TMatchBracketThread match(document.Snapshot(), start, *BracketPairOf(u'('));
        TTimeOutThread watch(match, 2000);
        watch.Start({});
        watch.WaitFor();
        match.WaitFor();
        if (!match.Found)
            state.SkipWithError("no partner");
    }
    state.SetLabel(far ? "across the text" : "on one line");
}
BENCHMARK(BM_MatchWithThreads)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
