// "Highlight Results" on a large document: finding and marking every hit of a
// search (plain, any case, a regular expression), then, with all of them
// marked, a paint of the window, a character typed and an Enter typed at the
// top (which moves every mark below it) each with a paint, and a replace-all
// of the marked hits beside the same replace-all with nothing marked.
//
// The document: ORVANTA_BENCH_LINES lines (default 2,000,000) of about 50
// characters, every 20th holding the one hit, so 100 MB and 100,000 hits.

#include "NeedleText.h"

#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "tools/search/SearchHits.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <limits>
#include <memory>

namespace {

QString g_text;
qsizetype g_hits = 0;
QImage g_image;

void Prepare()
{
    if (!g_text.isEmpty())
        return;
    MakeNeedleText(g_text, g_hits);
}

std::unique_ptr<TBrnMemo> LoadedEditor()
{
    Prepare();
    auto editor = std::make_unique<TBrnMemo>();
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetLineBreak(pbLF);
    memo.SetText(g_text);
    memo.ClearUndo();
    memo.resize(1200, 900);
    memo.show();
    memo.setFocus();
    g_image = QImage(memo.viewport()->size(), QImage::Format_RGB32);
    return editor;
}

void Draw(TCustomPlusMemo& memo)
{
    memo.viewport()->render(&g_image);
}

const TSearchHitsRequest kSearches[] = {
    {QStringLiteral("needle"), true},
    {QStringLiteral("NEEDLE")},
    {QStringLiteral("ne+dle"), false, false, true},
};

// Argument: the search (0 plain, 1 any case, 2 a regular expression).
void BM_MarkEveryHit(benchmark::State& state)
{
    auto editor = LoadedEditor();
    const TSearchHitsRequest& request = kSearches[state.range(0)];
    for (auto _ : state) {
        ClearSearchHits();
        MarkSearchHits(*editor, request);
    }
    const size_t marked = editor->Memo().SearchMarks().Marks().size();
    if (qsizetype(marked) != g_hits)
        state.SkipWithError("not every hit was marked");
    state.counters["hits"] = double(marked);
}

// Argument: 0 a paint at the middle, 1 a character typed at the top and a
// paint, 2 an Enter typed at the top and a paint (every mark moves a line).
void BM_WithEveryHitMarked(benchmark::State& state)
{
    auto editor = LoadedEditor();
    TCustomPlusMemo& memo = editor->Memo();
    MarkSearchHits(*editor, kSearches[0]);
    if (state.range(0) == 0) {
        memo.SetSelStart(memo.Document().OffsetOf({memo.ParagraphCount() / 2 + 7, 0}));
        memo.ScrollCaretToMiddle();
    }
    Draw(memo);
    const int key = state.range(0) == 2 ? Qt::Key_Return : Qt::Key_X;
    const QString typed = state.range(0) == 2 ? QStringLiteral("\r") : QStringLiteral("x");
    for (auto _ : state) {
        if (state.range(0) != 0) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QApplication::sendEvent(&memo, &press);
        }
        Draw(memo);
    }
    if (qsizetype(memo.SearchMarks().Marks().size()) != g_hits)
        state.SkipWithError("the marks did not follow the edits");
}

// Argument: 1 with every hit marked, 0 with none.
void BM_ReplaceAllTheMarkedHits(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        if (state.range(0))
            MarkSearchHits(*editor, kSearches[0]);
        state.ResumeTiming();
        TPlusMemoCore::TReplaceAll run;
        const qsizetype replaced =
            editor->Memo().ReplaceAllTxt(u"needle", u"pin", true, true, false, true, run);
        state.PauseTiming();
        if (replaced != g_hits || !editor->Memo().SearchMarks().Empty()) {
            state.SkipWithError("the replace-all missed hits, or left marks on replaced text");
            break;
        }
        editor.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_MarkEveryHit)->Unit(benchmark::kMillisecond)->DenseRange(0, 2)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WithEveryHitMarked)->Unit(benchmark::kMillisecond)->DenseRange(0, 2)->Iterations(50)->UseRealTime();
BENCHMARK(BM_ReplaceAllTheMarkedHits)->Unit(benchmark::kMillisecond)->DenseRange(0, 1)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
