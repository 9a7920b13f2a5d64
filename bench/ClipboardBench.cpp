// The clipboard history: adding one more entry to a history of 10,000, shown
// in its panel (every older entry moves down by one place).

#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/clipboard/ClipboardPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

void BM_AddEntryTo10000(benchmark::State& state)
{
    TClipboardPanel panel;
    panel.resize(300, 600);
    panel.show();
    TCheckboxItemContainer& list = *panel.CLipboardContainer;
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            list.AddItem(ckPicture, {}, picture, {});
        else
            list.AddItem(ckText, QStringLiteral("copied text %1\nsecond line").arg(i), {}, {});
    }
    QApplication::processEvents();
    for (auto _ : state) {
        // The 10,001st entry, and back to 10,000 for the next round.
        TbrnClipboardItem* entry = list.AddItem(ckText, QStringLiteral("one more"), {}, {});
        QApplication::processEvents();
        benchmark::DoNotOptimize(entry);
        state.PauseTiming();
        list.ClearItems();
        for (int i = 0; i < count; ++i)
            list.AddItem(ckText, QStringLiteral("copied text %1").arg(i), {}, {});
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEntryTo10000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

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
