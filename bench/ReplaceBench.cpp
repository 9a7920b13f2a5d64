// Find and replace on a large document: a replace-all run through the search
// manager (no prompt), 100,000 regular-expression finds each replacing its
// selection, and undoing both; the cost of a replace run's undo step, with
// and without prompts, beside PCRE2's own global substitution of the
// same UTF-16 text (the yardstick); and a find-next to a hit on the screen.
//
// The document: ORVANTA_BENCH_LINES lines (default 2,000,000) of about 50
// characters, every 20th holding the one hit, so 100 MB and 100,000 hits.

#define PCRE2_CODE_UNIT_WIDTH 16
#include "BenchFolders.h"
#include "NeedleText.h"
#include "QuietSearchHost.h"

#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/RegExprFind.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString g_text;
qsizetype g_hits = 0;

void Prepare()
{
    if (!g_text.isEmpty())
        return;
    MakeNeedleText(g_text, g_hits);
}

// Every hit's line reads as the same line with "pin", and no other line
// changed: checked paragraph by paragraph, not by the length alone.
bool ReplacedEveryHit(const TCustomPlusMemo& memo)
{
    const TPlusDocument& document = memo.Document();
    QStringView rest(g_text);
    for (qsizetype par = 0; par < document.ParagraphCount(); ++par) {
        const qsizetype end = rest.indexOf(u'\n');
        const QStringView line = end < 0 ? rest : rest.left(end);
        const QStringView now = document.ParagraphView(par);
        const qsizetype at = line.indexOf(u"needle");
        if (at < 0 ? now != line
                   : now.size() != line.size() - 3 || now.left(at) != line.left(at) || now.mid(at, 3) != u"pin" ||
                         now.mid(at + 3) != line.mid(at + 6))
            return false;
        if (end < 0)
            return par + 1 == document.ParagraphCount();
        rest = rest.mid(end + 1);
    }
    return false;
}

std::unique_ptr<TBrnMemo> LoadedEditor()
{
    auto editor = std::make_unique<TBrnMemo>();
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetLineBreak(pbLF);
    memo.SetUndoMaxLevel(std::numeric_limits<int>::max());
    memo.SetUndoMaxSpace(std::numeric_limits<qint64>::max());
    memo.SetText(g_text);
    memo.ClearUndo();
    return editor;
}

// PCRE2's global substitution of the whole text held at once.
void Substitute(benchmark::State& state, const char16_t* pattern, uint32_t options)
{
    Prepare();
    for (auto _ : state) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                         options | PCRE2_UTF, &error, &offset, nullptr);
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        std::vector<char16_t> out(size_t(g_text.size()));
        PCRE2_SIZE outLength = out.size();
        const int count = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(g_text.utf16()), PCRE2_SIZE(g_text.size()),
                                           0, PCRE2_SUBSTITUTE_GLOBAL, data, nullptr,
                                           reinterpret_cast<PCRE2_SPTR>(u"pin"), 3,
                                           reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
        if (count != g_hits) {
            state.SkipWithError("the substitution missed hits");
            break;
        }
    }
    state.counters["hits"] = double(g_hits);
}

void BM_Pcre2SubstituteLiteral(benchmark::State& state)
{
    Substitute(state, u"needle", PCRE2_LITERAL);
}

void BM_Pcre2SubstituteExpression(benchmark::State& state)
{
    Substitute(state, u"ne+dle", 0);
}

void BM_ReplaceAllInMemoAndUndo(benchmark::State& state)
{
    Prepare();
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);
    TQuietHost host;
    TBrnSearchManager manager(host);
    double undoMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        state.ResumeTiming();
        TReplaceOptions options;
        options.FindText = QStringLiteral("needle");
        options.ReplaceText = QStringLiteral("pin");
        options.MatchCase = true;
        manager.ReplaceAllInMemo(*editor, options, false);
        state.PauseTiming();
        // A failed check ends the benchmark: no timing call may follow it.
        if (!ReplacedEveryHit(editor->Memo())) {
            state.SkipWithError("the run missed hits or changed other text");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        editor->Memo().Undo();
        undoMs = double(clock.nsecsElapsed()) / 1e6;
        if (editor->Memo().TextLength() != g_text.size()) {
            state.SkipWithError("undo did not restore the text");
            break;
        }
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["undo_ms"] = undoMs;
}

void BM_FindRegExprReplacingEachAndUndo(benchmark::State& state)
{
    Prepare();
    double undoMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetSelStart(0);
        state.ResumeTiming();
        qsizetype replaced = 0;
        const QString pattern = QStringLiteral("ne+dle");
        while (FindRegExpr(*editor, pattern, pattern, true, true, false, false)) {
            memo.SetSelText(u"pin");
            ++replaced;
        }
        state.PauseTiming();
        if (replaced != g_hits || !ReplacedEveryHit(memo)) {
            state.SkipWithError("the finds missed hits");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        for (qsizetype i = 0; i < replaced; ++i)
            memo.Undo();
        undoMs = double(clock.nsecsElapsed()) / 1e6;
        if (memo.TextLength() != g_text.size()) {
            state.SkipWithError("undo did not restore the text");
            break;
        }
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["undo_ms"] = undoMs;
}

// What keeping a replace run undoable costs: the same run through the
// search manager with the undo history recording (range(1) 1) and not
// (range(1) 0), without prompts (range(0) 0: the one-change run) and with
// every prompt answered Yes (range(0) 1: a find and a replacement a hit, all
// one undo step). Timed: the run; undo_ms: undoing it, when recorded.
class TAlwaysYes : public TFakeDialogService
{
public:
    int MessageDlg(const TMessageRequest&) override { return mrYes; }
};

void BM_ReplaceRunUndoCost(benchmark::State& state)
{
    Prepare();
    const bool prompt = state.range(0) != 0;
    const bool record = state.range(1) != 0;
    TAlwaysYes dialogs;
    TScopedDialogService use(&dialogs);
    TQuietHost host;
    TBrnSearchManager manager(host);
    double undoMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = LoadedEditor();
        if (!record)
            editor->Memo().SetUndoMaxLevel(0);
        state.ResumeTiming();
        TReplaceOptions options;
        options.FindText = QStringLiteral("needle");
        options.ReplaceText = QStringLiteral("pin");
        options.MatchCase = true;
        options.Prompt = prompt;
        manager.ReplaceAllInMemo(*editor, options, false);
        state.PauseTiming();
        TCustomPlusMemo& memo = editor->Memo();
        const bool missed = memo.TextLength() != g_text.size() - 3 * g_hits;
        const int steps = memo.Document().UndoHistory().Levels();
        QElapsedTimer clock;
        clock.start();
        memo.Undo();
        undoMs = double(clock.nsecsElapsed()) / 1e6;
        const bool restored = memo.TextLength() == g_text.size();
        editor.reset();
        state.ResumeTiming();
        if (missed) {
            state.SkipWithError("the run missed hits");
            break;
        }
        if (record && (steps != 1 || !restored)) {
            state.SkipWithError("the run is not one undo step");
            break;
        }
    }
    state.counters["undo_ms"] = undoMs;
    state.counters["hits"] = double(g_hits);
}

// Find-next as the find worker does it on a hit: the plain find, scrolling
// the caret to the middle and marking its line; the hit is 20 lines on.
void BM_FindNextToAHitOnScreen(benchmark::State& state)
{
    Prepare();
    auto editor = LoadedEditor();
    TCustomPlusMemo& memo = editor->Memo();
    memo.resize(800, 600);
    const qsizetype start = memo.Document().OffsetOf(1000000, 0);
    for (auto _ : state) {
        memo.SetSelStart(start);
        if (!memo.FindTxt(u"needle", true, true, false, false)) {
            state.SkipWithError("no hit");
            break;
        }
        editor->ScrollToMiddle();
        MarkCaretLine(*editor);
    }
}

} // namespace

BENCHMARK(BM_Pcre2SubstituteLiteral)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Pcre2SubstituteExpression)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReplaceAllInMemoAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FindRegExprReplacingEachAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ReplaceRunUndoCost)
    ->ArgNames({"prompt", "undo"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_FindNextToAHitOnScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
