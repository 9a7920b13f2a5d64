// Packing a folder of 10,000 files (200 MB, half of them compressible text,
// half random bytes) with the dialog library's zip writer, beside zip(1) on
// the same folder in the same run. Peak memory is reported as the growth of
// the process's maximum resident size, to show that it does not follow the
// files' sizes.

#include "libs/gui/ZipWriterU.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kFileSize = 20 * 1024; // 10,000 x 20 KiB = 200 MB

long MaxRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct TBenchFolder
{
    QTemporaryDir Root;
    QString Files;

    TBenchFolder()
    {
        Files = Root.filePath(QStringLiteral("files"));
        QDir().mkpath(Files);
        QByteArray text;
        const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon\n", "zeta ", "eta ", "theta\n"};
        QRandomGenerator random(42);
        while (text.size() < kFileSize)
            text += words[random.bounded(8)];
        text.truncate(kFileSize);
        QByteArray noise(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            QFile file(Files + QStringLiteral("/f%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 2 ? "bin" : "txt"));
            file.open(QIODevice::WriteOnly);
            if (i % 2) {
                random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
                file.write(noise);
            } else {
                text[i % kFileSize] = char('a' + i % 26); // no two files alike
                file.write(text);
            }
        }
    }
};

TBenchFolder& Folder()
{
    static TBenchFolder folder;
    return folder;
}

void BM_ZipWriterMask(benchmark::State& state)
{
    TBenchFolder& folder = Folder();
    const QString archive = folder.Root.filePath(QStringLiteral("writer.zip"));
    const long before = MaxRssKiB();
    for (auto _ : state) {
        QFile::remove(archive);
        TZipWriter writer(archive, true);
        if (!writer.Add(folder.Files + QStringLiteral("/*")) || !writer.End())
            state.SkipWithError("the archive could not be written");
    }
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
    state.counters["rss_growth_MB"] = double(MaxRssKiB() - before) / 1024.0;
}
BENCHMARK(BM_ZipWriterMask)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ZipCommand(benchmark::State& state)
{
    TBenchFolder& folder = Folder();
    const QString archive = folder.Root.filePath(QStringLiteral("command.zip"));
    for (auto _ : state) {
        QFile::remove(archive);
        QProcess zip;
        zip.setWorkingDirectory(folder.Files);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
            state.SkipWithError("zip failed (is it installed?)");
    }
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
