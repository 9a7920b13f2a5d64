// The stored bookmarks against a large bookmark file: 5,000 files with ten
// bookmarks each. A bookmark toggle (store, tree update, atomic write of the
// whole file), the restore when a file is opened, a fill of the panel with
// every file of the bookmark file, and the panel's first showing.

#include "BenchFolders.h"
#include "BookmarkFile.h"

#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/bookmarks/BookMarkHandlerU.h"

#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int kFiles = 5000;
constexpr int kLines = 100;
QString g_ini;
QString g_text;

// Paragraphs of 40 characters: paragraph p starts at p * 42 (CR LF breaks).
QString DocumentText()
{
    QString text;
    for (int line = 0; line < kLines; ++line) {
        if (line)
            text += QStringLiteral("\r\n");
        text += QStringLiteral("    statement_%1(argument, other);").arg(line, 3, 10, QLatin1Char('0')).leftJustified(40, u' ');
    }
    return text;
}

// The handler and its panel with the whole file listed, and an editor of one
// of the files.
struct TBench
{
    TBench()
    {
        QFile::remove(g_ini + QStringLiteral(".work"));
        QFile::copy(g_ini, g_ini + QStringLiteral(".work"));
        handler = std::make_unique<TBookMarkHandler>(g_ini + QStringLiteral(".work"), TBookmarkServices{});
        panel = std::make_unique<TBookmarker>(*handler);
        handler->StoredScope = 2;
        handler->FillBookmarkTree(2);
        editor = std::make_unique<TBrnMemo>();
        editor->Memo().SetText(g_text);
        editor->FileName = BookmarkedFileName(kFiles / 2);
        TBrnCustomPlusGutter* gutter = GutterOf(*editor);
        gutter->OnBookmarkAdding = [this](TBrnCustomPlusGutter*, int index, bool& accept, TPlusAnchor* at) {
            accept = true;
            handler->StoreBookmark(*editor, index, int(at->Par()), int(at->Offset()), int(at->Col()), false);
        };
        gutter->OnBookmarkRemoved = [this](TBrnCustomPlusGutter*, int index, bool&, TPlusAnchor* at) {
            handler->StoreBookmark(*editor, index, int(at->Par()), int(at->Offset()), int(at->Col()), true);
        };
    }
    ~TBench()
    {
        editor.reset();
        panel.reset();
        handler.reset();
        QFile::remove(g_ini + QStringLiteral(".work"));
    }

    std::unique_ptr<TBookMarkHandler> handler;
    std::unique_ptr<TBookmarker> panel;
    std::unique_ptr<TBrnMemo> editor;
};

// Ctrl+Shift+3: removed, then set again on the next round; each is one store.
void BM_BookmarkToggle(benchmark::State& state)
{
    TBench bench;
    TBrnCustomPlusGutter* gutter = GutterOf(*bench.editor);
    // The file's ten bookmarks are in the gutter, as after opening it;
    // bookmark 3 on its own line is removed, then set again.
    bench.handler->RestoreBookmarks(bench.editor->FileName, gutter);
    const qsizetype at = gutter->BookmarkPosition(3);
    bench.editor->Memo().SetSelStart(at);
    for (auto _ : state)
        gutter->ToggleBookmarkAtCaret(at, 3);
    if (bench.panel->BookmarkTreeView->topLevelItemCount() != kFiles)
        state.SkipWithError("the tree lost files");
}

void BM_RestoreOnOpen(benchmark::State& state)
{
    TBench bench;
    TBrnCustomPlusGutter* gutter = GutterOf(*bench.editor);
    for (auto _ : state) {
        state.PauseTiming();
        gutter->ClearBookmarks();
        state.ResumeTiming();
        bench.handler->RestoreBookmarks(bench.editor->FileName, gutter);
    }
    if (gutter->BookmarkCount() != 10)
        state.SkipWithError("the bookmarks were not restored");
}

void BM_FillWholeFileScope(benchmark::State& state)
{
    TBench bench;
    for (auto _ : state)
        bench.handler->FillBookmarkTree(2);
    if (bench.panel->BookmarkTreeView->topLevelItemCount() != kFiles)
        state.SkipWithError("the tree lost files");
}

// The panel's first showing with the whole file listed, as the user waits
// for it: the file read again (the panel's Init), the tree filled, then
// laid out and painted.
void BM_OpenPanelWholeFile(benchmark::State& state)
{
    TBench bench;
    bench.panel->resize(420, 600);
    bench.panel->show();
    QApplication::processEvents();
    for (auto _ : state) {
        bench.panel->Init();
        bench.handler->FillBookmarkTree(2);
        bench.panel->repaint();
    }
    if (bench.panel->BookmarkTreeView->topLevelItemCount() != kFiles)
        state.SkipWithError("the tree lost files");
}

} // namespace

BENCHMARK(BM_BookmarkToggle)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RestoreOnOpen)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_FillWholeFileScope)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OpenPanelWholeFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);

    QApplication app(argc, argv);
    TPreferencesHandler holders;
    TBrnMemoPrefs prefs;
    prefs.LoadFromRegistry();
    InstallEditorParts();
    g_ini = folders.filePath(QStringLiteral("BookMarks.ini"));
    g_text = DocumentText();
    WriteBenchFile(g_ini, BookmarkFileBytes(kFiles));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveEditorParts();
    return 0;
}
