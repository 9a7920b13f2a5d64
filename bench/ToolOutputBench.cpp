// A tool that writes 10 MB of text lines, from its start to its last line in
// an output panel like the main window's (a read-only QPlainTextEdit fed the
// decoded records through the window's appender and scrolled to its end),
// the window shown and painting meanwhile.

#include "tools/externaltools/OutputAppender.h"
#include "tools/externaltools/ToolHandlerU.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

void BM_ToolOutputToPanel(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("lines.sh"));
    {
        QFile f(tool);
        f.open(QIODevice::WriteOnly);
        // 200 000 lines of 50 bytes.
        f.write("#!/bin/sh\nawk 'BEGIN { for (i = 0; i < 200000; i++) "
                "printf \"line %06d of the output of a long build...\\n\", i }'\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeUser);
    }
    QPlainTextEdit panel;
    panel.setReadOnly(true);
    panel.resize(900, 200);
    panel.show();
    TOutputAppender output(&panel);
    qint64 bytes = 0;
    for (auto _ : state) {
        TToolHandler handler;
        handler.DataFolder = dir.path() + u'/';
        handler.Executable = tool;
        handler.CatchOutput = true;
        QStringDecoder decoder(QStringConverter::System);
        handler.BeginRun = [&] {
            output.Clear();
            decoder.resetState();
        };
        handler.Output = [&](int, const QByteArray& data) {
            bytes += data.size();
            output.Append(decoder.decode(data));
            output.ScrollToEnd();
        };
        handler.Run();
        output.Flush();
        benchmark::DoNotOptimize(panel.document()->blockCount());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ToolOutputToPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A machine without a display runs the panel offscreen, as the other
    // benchmarks do, instead of aborting the whole run.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
