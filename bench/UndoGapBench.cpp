// Undo and redo of a change of every line of a large document, as the
// program makes them: in parts, letting the events through the way its
// progress window does. An indent of the whole text, and a Replace All with
// a hit on every line; each undone and redone, and an undo cancelled
// half-way, with the gutter's ten bookmarks set across the text. Each run
// checks its text and the bookmarks: undo gives back the text before the
// change and the bookmarks where they were, redo the changed one and where
// the change put them, and a cancelled undo the changed one with the step
// still there to undo. Counters: the time of each, the longest
// time the screen stood still during it (Heartbeat.h), and the resident
// memory the undo history holds once the change is made.
//
// The document: ORVANTA_BENCH_UNDO_LINES short lines (default 13,100,000,
// about 100 MB), written to a temporary file first.

#include "BenchFolders.h"
#include "Heartbeat.h"
#include "QuietSearchHost.h"
#include "ShownEditor.h"
#include "ResidentMemory.h"

#include "core/codec/TextEncoding.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/search/BrnSearchManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

QString g_file;

void Prepare(const QTemporaryDir& folders)
{
    const qsizetype count = qEnvironmentVariableIsSet("ORVANTA_BENCH_UNDO_LINES")
                                ? qEnvironmentVariableIntValue("ORVANTA_BENCH_UNDO_LINES")
                                : 13100000;
    // Lines of a few letters, each with one "o".
    static const char* const words[] = {"lot", "dog", "pole", "rock", "bolt", "fox", "stop", "oak"};
    QByteArray text;
    text.reserve(count * 6);
    for (qsizetype i = 0; i < count; ++i) {
        text += words[i % qsizetype(std::size(words))];
        text += '\n';
    }
    g_file = folders.filePath(QStringLiteral("undo.txt"));
    QFile file(g_file);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// One undo or redo as the program's command runs it; false when it did not
// run to its end.
bool Step(TCustomPlusMemo& memo, bool undo, THeartbeat& beat, std::function<bool(qint64, qint64)> stop = {})
{
    const auto carryOn = ProgressLike(beat, std::move(stop));
    const bool finished = undo ? memo.Undo(carryOn) : memo.Redo(carryOn);
    beat.End();
    return finished;
}

// Loads the file, makes ready (a change the history then forgets), makes
// the change, then undoes it half-way and cancels, undoes it and redoes it,
// checking the text after each.
template <class Change>
void UndoAndRedo(benchmark::State& state, Change&& change, const std::function<void(TBrnMemo&)>& ready = {})
{
    for (auto _ : state) {
        state.PauseTiming();
        TBrnMemo editor;
        if (!LoadShown(editor, g_file)) {
            state.SkipWithError("the load failed");
            break;
        }
        TCustomPlusMemo& memo = editor.Memo();
        QCoreApplication::processEvents();
        if (ready) {
            ready(editor);
            memo.ClearUndo();
        }
        // Bookmarks are anchors of the document, as the gutter makes them;
        // two places into lines spread over the text. Not one: a bookmark
        // right after the tab an un-indent takes comes back before it, as
        // after any undone deletion that ended at a bookmark.
        std::vector<std::unique_ptr<TPlusAnchor>> bookmarks;
        for (qsizetype k = 0; k < 10; ++k)
            bookmarks.push_back(
                std::make_unique<TPlusAnchor>(memo.Document(), TPlusPos{(2 * k + 1) * memo.ParagraphCount() / 21, 2}));
        const auto places = [&bookmarks] {
            std::vector<TPlusPos> at;
            for (const auto& mark : bookmarks)
                at.push_back(mark->Pos());
            return at;
        };
        const QString before = memo.Text();
        const std::vector<TPlusPos> marksBefore = places();
        const long base = ResidentKb();
        change(editor);
        const QString after = memo.Text();
        const std::vector<TPlusPos> marksAfter = places();
        if (after == before || !memo.CanUndo()) {
            state.SkipWithError("the change made nothing to undo");
            break;
        }
        const double historyMb = double(ResidentKb() - base) / 1024 - double(after.size()) * 2 / (1 << 20);
        state.ResumeTiming();

        THeartbeat cancelled;
        const bool ran = Step(memo, true, cancelled, [](qint64 done, qint64 total) { return 2 * done >= total; });
        if (ran || !memo.CanUndo() || memo.CanRedo()) {
            state.SkipWithError("a cancelled undo did not leave its step");
            break;
        }
        if (memo.Text() != after || places() != marksAfter) {
            state.SkipWithError(memo.Text() != after ? "a cancelled undo changed the text"
                                                     : "a cancelled undo moved the bookmarks");
            break;
        }
        // An undo or redo run to its end, then the text and the bookmarks it
        // leaves; what went wrong, or nullptr.
        const auto whole = [&](bool undo, THeartbeat& beat) -> const char* {
            if (!Step(memo, undo, beat))
                return undo ? "undo stopped" : "redo stopped";
            if (memo.Text() != (undo ? before : after))
                return undo ? "undo did not give the text back" : "redo did not give the changed text back";
            if (places() != (undo ? marksBefore : marksAfter))
                return undo ? "undo did not give the bookmarks back" : "redo did not give the bookmarks back";
            return nullptr;
        };
        // Each heartbeat starts with its own run.
        THeartbeat undone;
        if (const char* error = whole(true, undone)) {
            state.SkipWithError(error);
            break;
        }
        THeartbeat redone;
        if (const char* error = whole(false, redone)) {
            state.SkipWithError(error);
            break;
        }
        state.counters["lines"] = double(memo.ParagraphCount());
        state.counters["undo_ms"] = double(undone.Total());
        state.counters["undo_longest_gap_ms"] = double(undone.Longest());
        state.counters["redo_ms"] = double(redone.Total());
        state.counters["redo_longest_gap_ms"] = double(redone.Longest());
        state.counters["cancelled_undo_ms"] = double(cancelled.Total());
        state.counters["cancelled_longest_gap_ms"] = double(cancelled.Longest());
        state.counters["history_MB"] = historyMb;
    }
}

void BM_UndoIndentOfEveryLine(benchmark::State& state)
{
    UndoAndRedo(state, [](TBrnMemo& editor) {
        editor.Memo().SelectAll();
        THeartbeat beat;
        editor.RightIndent(ProgressLike(beat));
    });
}

void BM_UndoUnindentOfEveryLine(benchmark::State& state)
{
    UndoAndRedo(
        state,
        [](TBrnMemo& editor) {
            editor.Memo().SelectAll();
            THeartbeat beat;
            editor.LeftIndent(ProgressLike(beat));
        },
        [](TBrnMemo& editor) {
            editor.Memo().SelectAll();
            editor.RightIndent();
        });
}

void BM_UndoReplaceAllOfAHitALine(benchmark::State& state)
{
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);
    TQuietHost host;
    TBrnSearchManager manager(host);
    UndoAndRedo(state, [&](TBrnMemo& editor) {
        editor.Memo().SetSelStart(0);
        manager.ReplaceAllInMemo(editor, WholeTextReplace(QStringLiteral("o"), QStringLiteral("ou"), true), false);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    QApplication app(argc, argv);
    Prepare(folders);
    for (const auto& [name, run] : {std::pair{"BM_UndoIndentOfEveryLine", &BM_UndoIndentOfEveryLine},
                                    std::pair{"BM_UndoUnindentOfEveryLine", &BM_UndoUnindentOfEveryLine},
                                    std::pair{"BM_UndoReplaceAllOfAHitALine", &BM_UndoReplaceAllOfAHitALine}})
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
