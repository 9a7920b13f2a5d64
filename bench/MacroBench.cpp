// The macro recorder: reading a full macro file (20,001 lines) and replaying
// 20,000 key events into an editor of the program, one per event-loop turn.

#include "BenchFolders.h"

#include "editor/BrnMemo.h"
#include "tools/macros/BrnMacroRecorder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

QString g_folder;

QString WriteMacro(const QString& name, int events)
{
    std::vector<TMacroEvent> list;
    list.reserve(std::size_t(events));
    for (int i = 0; i < events; ++i) {
        // Letters a to z, each pressed and released; Enter now and then.
        const int pair = i / 2;
        const std::uint32_t code = pair % 40 == 39 ? 7181 : TMacroRecorder::CodeForLetter(QString(QChar('a' + pair % 26)));
        list.push_back({i % 2 ? MacroMsg::KeyUp : MacroMsg::KeyDown, code, 1, std::uint32_t(i), 0});
    }
    const QString path = g_folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(FormatMacroFile(list));
    return path;
}

void BM_ReadFullMacroFile(benchmark::State& state)
{
    TMacroRecorder recorder;
    recorder.SetFileName(WriteMacro(QStringLiteral("full.mcr"), MacroBufferSize));
    std::vector<TMacroEvent> events;
    for (auto _ : state) {
        if (!recorder.ReadMacroFile(events) || events.size() != std::size_t(MacroBufferSize))
            state.SkipWithError("the file was not read whole");
        benchmark::DoNotOptimize(events.data());
    }
}

// An editor filling a shown window that has the focus.
TBrnMemo* ShowEditorIn(QWidget& window)
{
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new TBrnMemo;
    layout->addWidget(editor);
    window.show();
    QApplication::setActiveWindow(&window);
    editor->Memo().setFocus();
    QCoreApplication::processEvents();
    return editor;
}

void BM_Replay20000KeysIntoTheEditor(benchmark::State& state)
{
    QWidget window;
    TBrnMemo* editor = ShowEditorIn(window);

    TMacroRecorder recorder;
    recorder.SetPlaybackSpeed(pbFast);
    // One more than played: the last event of a macro is not played.
    recorder.SetFileName(WriteMacro(QStringLiteral("keys.mcr"), 20001));
    for (auto _ : state) {
        state.PauseTiming();
        editor->Memo().SetText(u"");
        state.ResumeTiming();
        if (!recorder.StartPlayback()) {
            state.SkipWithError("the playback did not start");
            break;
        }
        while (recorder.Playing())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (editor->Memo().Text().size() < 10000)
        state.SkipWithError("the keys did not reach the editor");
    state.counters["chars"] = double(editor->Memo().Text().size());
}

// The same keys typed through the window system's entry, one per event-loop
// turn, without the recorder: what the editor itself costs.
void BM_Type20000KeysDirectly(benchmark::State& state)
{
    QWidget window;
    TBrnMemo* editor = ShowEditorIn(window);
    for (auto _ : state) {
        state.PauseTiming();
        editor->Memo().SetText(u"");
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            const QChar c = QChar('a' + i % 26);
            const int key = c.toUpper().unicode();
            qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, {}, QString(c), false, 1);
            QCoreApplication::processEvents();
            qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, {}, QString(c), false, 1);
            QCoreApplication::processEvents();
        }
    }
}

} // namespace

BENCHMARK(BM_Type20000KeysDirectly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadFullMacroFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay20000KeysIntoTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    g_folder = folders.path();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
