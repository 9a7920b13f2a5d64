// The program's highlighters filled from the shipped syntax definitions of
// C++ and HTML, over a large generated text: every paragraph's runs, as print
// and export walk them, and the first screen after a load.
//
// ORVANTA_BENCH_MB sets the text size (default 10).

#include "syntax/hilite/BrnHTMLHilit.h"
#include "syntax/hilite/BrnHilit.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

qint64 TargetBytes()
{
    // An unset or non-numeric variable reads as 0, so zero, negative and unusable values all fall
    // back to 10, giving 10 << 20 = 10485760. The cast to qint64 comes before the shift because
    // 2048 << 20 would already overflow an int.
    const int mb = qEnvironmentVariableIntValue("ORVANTA_BENCH_MB");
    return qint64(mb > 0 ? mb : 10) << 20;
}

QString Text(const char* unit)
{
    QString text;
    const qint64 target = TargetBytes();
    text.reserve(target);
    // The target counts UTF-16 units, not bytes. Only whole units are appended, so the text may
    // run a little past the target but never ends inside an open comment or tag.
    for (int i = 0; text.size() < target; ++i)
        text += QString::fromLatin1(unit).arg(i);
    return text;
}

// QString::arg replaces every %1 with the function's number, while the %d in the printf line stays
// as it is, since only a digit marks a place.
const char* const kCpp = "/* Function %1: the total\n * of its values. */\n"
                         "static int function_%1(int value, const char* name)\n{\n"
                         "    // the limit 0x1F\n    if (value > 31 && name != NULL)\n"
                         "        return printf(\"value %d\", value) + 'x';\n    return 0;\n}\n\n";
const char* const kHtml = "<div class=\"item\" id=\"i%1\">\n  <!-- item %1 -->\n"
                          "  <a href=\"http://example.org/%1\">Item &amp; more %1</a>\n"
                          "  <script type=\"text/javascript\">var x = %1;</script>\n</div>\n";

template <class Hilit>
struct TSetup {
    TSetup(const char* unit, const char* definition)
    {
        memo.SetText(Text(unit));
        const TXMLSyntaxDoc doc = LoadSyntaxDoc(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/") +
                                                QString::fromLatin1(definition));
        hilit.LoadFromSyntaxDoc(doc.SyntaxName(), doc, 3, nullptr);
        // Idle requests do nothing, so highlighting work happens only inside the calls being
        // timed.
        engine.RequestIdle = [] {};
        engine.SetHighlighter(&hilit);
    }
    // Must stay declared before engine, whose initialiser takes it.
    TPlusMemoCore memo;
    TPlusHighlightEngine engine{memo};
    Hilit hilit;
};

template <class Hilit>
void WholeText(benchmark::State& state, const char* unit, const char* definition)
{
    TSetup<Hilit> setup(unit, definition);
    qint64 runs = 0;
    for (auto _ : state) {
        // Dropping the states inside the timed loop makes each pass pay for the scan again, not
        // just the walk over the runs.
        setup.engine.ReHighlightAll();
        setup.engine.EnsureHighlighted();
        setup.engine.VisitRuns(0, setup.memo.ParagraphCount() - 1, [&](qsizetype, const std::vector<TPlusRun>& r) {
            runs += qint64(r.size());
            return true;
        });
    }
    benchmark::DoNotOptimize(runs);
    // Counts two bytes per character, so a text of 10 MB is reported as about 20 MB per pass.
    state.SetBytesProcessed(state.iterations() * setup.memo.TextLength() * 2);
}

template <class Hilit>
void FirstScreen(benchmark::State& state, const char* unit, const char* definition)
{
    TSetup<Hilit> setup(unit, definition);
    std::vector<TPlusStyleRun> runs;
    for (auto _ : state) {
        setup.engine.ReHighlightAll();
        // No clamp on the paragraph count is needed: the text is at least 1 MB of short lines, far
        // more than 60.
        for (qsizetype p = 0; p < 60; ++p)
            setup.engine.StyleRuns(p, runs);
    }
    benchmark::DoNotOptimize(runs);
}

void BM_CppWholeText(benchmark::State& state) { WholeText<TBrnHilit>(state, kCpp, "C++_Syntax.xml"); }
void BM_HtmlWholeText(benchmark::State& state) { WholeText<TBrn_HTMLHilit>(state, kHtml, "HTML_Syntax.xml"); }
void BM_CppFirstScreen(benchmark::State& state) { FirstScreen<TBrnHilit>(state, kCpp, "C++_Syntax.xml"); }
void BM_HtmlFirstScreen(benchmark::State& state) { FirstScreen<TBrn_HTMLHilit>(state, kHtml, "HTML_Syntax.xml"); }

} // namespace

// Three passes are fixed for the whole-text runs; the first-screen runs leave the count to the
// library, which may call them repeatedly and rebuild the setup outside the timing.
BENCHMARK(BM_CppWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CppFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HtmlFirstScreen)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
