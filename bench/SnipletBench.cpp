// Captures: MakeThumbnail of a 4K capture beside the toolkit's smooth
// scaling, the thumbnail window for 50 full-HD captures, and a 4K capture
// written as JPEG beside the toolkit's own JPEG writer (same quality).

#include "tools/sniplets/JpegWriter.h"
#include "tools/sniplets/ThumbnailFormU.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>

namespace {

// Fills a picture with a repeatable pattern whose three channels follow different formulas, so
// scaling and JPEG coding get varying pixels instead of a flat colour. The casts to uchar wrap
// modulo 256: at x = 40, y = 10 the first byte is 290 - 256 = 34.
QImage Capture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, so
        // width * 3 is not always the stride.
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[x * 3] = uchar(x * 7 + y);
            line[x * 3 + 1] = uchar(y * 3);
            line[x * 3 + 2] = uchar((x ^ y) & 0xFF);
        }
    }
    return picture;
}

// Built on the first call and then shared by the 4K benchmarks, which all work on the same pixels.
const QImage& Capture4K()
{
    static const QImage picture = Capture(3840, 2160);
    return picture;
}

void BM_MakeThumbnail4K(benchmark::State& state)
{
    QImage thumb;
    for (auto _ : state) {
        MakeThumbnail(Capture4K(), thumb, 50);
        benchmark::DoNotOptimize(thumb.constBits());
    }
}
BENCHMARK(BM_MakeThumbnail4K)->Unit(benchmark::kMillisecond);

void BM_QtSmoothScale4K(benchmark::State& state)
{
    for (auto _ : state) {
        // Ignoring the aspect ratio makes the result exactly 50 by 50, though the source is 16:9.
        QImage thumb = Capture4K().scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumb.constBits());
    }
}
BENCHMARK(BM_QtSmoothScale4K)->Unit(benchmark::kMillisecond);

void BM_ThumbnailWindow50FullHD(benchmark::State& state)
{
    // Filled before the timed loop. Each capture owns its pixels, 1920 * 1080 * 3 bytes, so the
    // fifty take about 311 MB.
    QList<QImage> captures;
    for (int i = 0; i < 50; ++i)
        captures.append(Capture(1920, 1080));
    TThumbnailForm form;
    form.show();
    for (auto _ : state) {
        form.Fill(captures);
        // Handles events still pending after Fill within the timed pass, so work deferred to the
        // event loop is counted.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.ThumbCount());
    }
}
BENCHMARK(BM_ThumbnailWindow50FullHD)->Unit(benchmark::kMillisecond);

void BM_JpegWriter4K(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes = TJpegWriter::Encode(Capture4K());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_JpegWriter4K)->Unit(benchmark::kMillisecond);

void BM_QtJpegWriter4K(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes;
        // Encodes into memory, keeping disk speed out of the figure; bytes must outlive the buffer
        // that writes to it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        Capture4K().save(&buffer, "JPG", 75);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_QtJpegWriter4K)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
