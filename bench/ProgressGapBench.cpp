// How long the screen stands still while a long change of a large document
// runs and shows its progress window: indent and un-indent, sort, a change
// of case and Replace All (forward and backward), each on the whole text and
// on a selection of most of it. The heartbeat (Heartbeat.h) gives the
// longest time without events from the start of the run to its end, before
// the progress window shows and after.
//
// The document: the file ORVANTA_BENCH_GAP_FILE names (UTF-8), loaded afresh
// for each run; without one, ORVANTA_BENCH_LINES lines (default 2,000,000,
// about 100 MB) written to a temporary file first. Replace All replaces
// ORVANTA_BENCH_GAP_FIND (default "stone") with "rock".

#include "BenchFolders.h"
#include "Heartbeat.h"
#include "QuietSearchHost.h"
#include "ShownEditor.h"

#include "app/commands/SmallCommandRoutines.h"
#include "core/codec/TextEncoding.h"
#include "core/text/LineCollate.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/search/BrnSearchManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QString g_file;

void Prepare(const QTemporaryDir& folders)
{
    if (qEnvironmentVariableIsSet("ORVANTA_BENCH_GAP_FILE")) {
        g_file = qEnvironmentVariable("ORVANTA_BENCH_GAP_FILE");
        return;
    }
    const qsizetype count =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_LINES") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_LINES") : 2000000;
    static const char* const words[] = {"alpha", "beta", "stone", "river", "cloud", "paper", "straße", "café"};
    static const char* const leads[] = {"", "", "\t", "  ", "    ", "\t  "};
    QRandomGenerator random(11);
    QByteArray text;
    text.reserve(count * 50);
    for (qsizetype i = 0; i < count; ++i) {
        if (i % 17 == 0) {
            text += '\n';
            continue;
        }
        text += leads[random.bounded(int(std::size(leads)))];
        for (int w = 1 + int(random.bounded(8)); w > 0; --w) {
            text += words[random.bounded(int(std::size(words)))];
            text += w > 1 ? ' ' : '\n';
        }
    }
    g_file = folders.filePath(QStringLiteral("gaps.txt"));
    QFile file(g_file);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// Most of the text: from the third line to the start of the third line
// from the end, so that the selection is not the whole text.
void SelectPart(TCustomPlusMemo& memo)
{
    TPlusDocument& document = memo.Document();
    const qsizetype last = std::max<qsizetype>(document.ParagraphCount() - 3, 2);
    document.SetSelection({2, 0}, {last, 0});
}

template <class Run>
void Measure(benchmark::State& state, bool part, Run&& run)
{
    qint64 longest = 0;
    qint64 total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBrnMemo editor;
        if (!LoadShown(editor, g_file)) {
            state.SkipWithError("the load failed");
            break;
        }
        if (part)
            SelectPart(editor.Memo());
        else
            editor.Memo().SelectAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        THeartbeat beat;
        run(editor, beat);
        beat.End();
        state.PauseTiming();
        longest = std::max(longest, beat.Longest());
        total = beat.Total();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longest);
    state.counters["run_ms"] = double(total);
}

void Indent(benchmark::State& state, bool indent, bool part)
{
    Measure(state, part, [indent](TBrnMemo& editor, THeartbeat& beat) {
        if (indent)
            editor.RightIndent(ProgressLike(beat));
        else
            editor.LeftIndent(ProgressLike(beat));
    });
}

void Sort(benchmark::State& state, bool part)
{
    Measure(state, part, [](TBrnMemo& editor, THeartbeat& beat) {
        TLongRun run{.CarryOn = ProgressLike(beat)};
        ProcessEditorLines(editor, TLineOperation::SortAscending, UserCollationLocale(), &run);
    });
}

void UpperCase(benchmark::State& state, bool part)
{
    Measure(state, part, [](TBrnMemo& editor, THeartbeat& beat) {
        TLongRun run{.CarryOn = ProgressLike(beat)};
        ChangeEditorCase(editor, TCaseChange::Upper, UserCaseLocale(), &run);
    });
}

void ReplaceAll(benchmark::State& state, bool forward)
{
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);
    TQuietHost host;
    TBrnSearchManager manager(host);
    Measure(state, false, [&](TBrnMemo& editor, THeartbeat&) {
        // From the end backward, from the start forward: the whole text.
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetSelStart(forward ? 0 : memo.TextLength());
        const QString find = qEnvironmentVariableIsSet("ORVANTA_BENCH_GAP_FIND")
                                 ? qEnvironmentVariable("ORVANTA_BENCH_GAP_FIND")
                                 : QStringLiteral("stone");
        manager.ReplaceAllInMemo(editor, WholeTextReplace(find, QStringLiteral("rock"), forward), false);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    QApplication app(argc, argv);
    Prepare(folders);
    // Each change once, on the whole text ("All") and on most of it ("Part").
    for (const bool part : {false, true}) {
        const char* const whole = part ? "Part" : "All";
        std::vector<std::pair<QString, std::function<void(benchmark::State&)>>> runs = {
            {QStringLiteral("BM_Indent"), [part](benchmark::State& s) { Indent(s, true, part); }},
            {QStringLiteral("BM_Unindent"), [part](benchmark::State& s) { Indent(s, false, part); }},
            {QStringLiteral("BM_Sort"), [part](benchmark::State& s) { Sort(s, part); }},
            {QStringLiteral("BM_UpperCase"), [part](benchmark::State& s) { UpperCase(s, part); }},
        };
        for (auto& [name, run] : runs)
            benchmark::RegisterBenchmark((name + QLatin1String(whole)).toLatin1().constData(), run)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
    }
    for (const bool forward : {true, false})
        benchmark::RegisterBenchmark(forward ? "BM_ReplaceAllForward" : "BM_ReplaceAllBackward",
                                     [forward](benchmark::State& s) { ReplaceAll(s, forward); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
