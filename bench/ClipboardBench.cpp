// The clipboard history: one more entry on top of a history of 10,000 (the
// 10,001st and the few after it), shown in its panel until painted; and the
// one addition that doubles the list's room for entries (the 8,193rd), which
// places every older entry again.

#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/clipboard/ClipboardPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

// A shown panel holding count entries, one picture in every ten.
std::unique_ptr<TClipboardPanel> FilledPanel(int count)
{
    auto panel = std::make_unique<TClipboardPanel>();
    panel->resize(300, 600);
    panel->show();
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            panel->CLipboardContainer->AddItem(ckPicture, {}, picture, {});
        else
            panel->CLipboardContainer->AddItem(ckText, QStringLiteral("copied text %1\nsecond line").arg(i),
                                               {}, {});
    }
    QApplication::processEvents();
    return panel;
}

void AddOne(TCheckboxItemContainer& list)
{
    TbrnClipboardItem* entry = list.AddItem(ckText, QStringLiteral("one more\ncopy"), {}, {});
    QApplication::processEvents();
    benchmark::DoNotOptimize(entry);
}

void BM_AddEntryAfter10000(benchmark::State& state)
{
    const auto panel = FilledPanel(10000);
    for (auto _ : state)
        AddOne(*panel->CLipboardContainer);
}
BENCHMARK(BM_AddEntryAfter10000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AddEntryThatDoublesTheRoom(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto panel = FilledPanel(8192);
        state.ResumeTiming();
        AddOne(*panel->CLipboardContainer);
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEntryThatDoublesTheRoom)->Unit(benchmark::kMillisecond)->Iterations(3);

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
