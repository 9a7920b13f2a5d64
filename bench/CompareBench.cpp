// The document compare on large files: read, split, hash and search beside
// GNU diff on the same two files; the whole compare of two editors with both
// rewrites and the row colours; and how soon a cancel ends a long search.
//
// The files: 200,000 source-like lines, about one in ten a repeated short
// line ("}", "", "{", "end;", "break;"), the second file differing from the
// first by about 1% of lines changed, added and removed.

#include "BenchFolders.h"
#include "editor/BrnMemo.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/compare/DiffUnit.h"
#include "tools/compare/HashUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace {

QString g_left;
QString g_right;
QString g_unrelatedLeft;
QString g_unrelatedRight;

QStringList SourceLines(int count, std::mt19937& random, const QString& salt)
{
    static const char* const shortLines[] = {"}", "", "{", "end;", "break;"};
    static const char* const words[] = {"value", "count", "index", "result", "buffer", "line", "text", "next"};
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> word(0, 7);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (pick(random) < 10) {
            lines << QString::fromLatin1(shortLines[pick(random) % 5]);
            continue;
        }
        lines << QStringLiteral("    %1 = %2(%3, %4); // %5%6")
                     .arg(QLatin1String(words[word(random)]), QLatin1String(words[word(random)]))
                     .arg(i)
                     .arg(pick(random))
                     .arg(salt)
                     .arg(i);
    }
    return lines;
}

QStringList Edited(QStringList lines, std::mt19937& random)
{
    std::uniform_int_distribution<int> pick(0, 299);
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        switch (pick(random)) {
        case 0:
            out << lines[i] + QStringLiteral(" // changed");
            break;
        case 1:
            out << QStringLiteral("    added(%1);").arg(i) << lines[i];
            break;
        case 2:
            break; // removed
        default:
            out << lines[i];
        }
    }
    return out;
}

void Write(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(lines.join(u'\n').toUtf8());
    file.write("\n");
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

std::vector<std::uint32_t> Hash(const QStringList& lines)
{
    std::vector<std::uint32_t> hashes;
    hashes.reserve(std::size_t(lines.size()));
    for (const QString& line : lines)
        hashes.push_back(LineCRC32(line, false, false));
    return hashes;
}

void BM_ReadSplitHashFindChanges(benchmark::State& state)
{
    TDiff diff;
    for (auto _ : state) {
        const QStringList left = ReadLines(g_left);
        const QStringList right = ReadLines(g_right);
        const auto leftHashes = Hash(left);
        const auto rightHashes = Hash(right);
        if (!diff.FindChanges(std::span(leftHashes), std::span(rightHashes)))
            state.SkipWithError("the search failed");
        benchmark::DoNotOptimize(diff.GetChangeCount());
    }
    state.counters["runs"] = double(diff.GetChangeCount());
}

void BM_GnuDiff(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess diff;
        diff.setStandardOutputFile(QProcess::nullDevice());
        diff.start(QStringLiteral("diff"), {g_left, g_right});
        if (!diff.waitForFinished(-1) || diff.exitStatus() != QProcess::NormalExit)
            state.SkipWithError("diff did not run");
    }
}

// What the compare command does to two editors: enter compare mode, search,
// rewrite both and colour the marked rows.
void BM_WholeCompareOfTwoEditors(benchmark::State& state)
{
    const QStringList left = ReadLines(g_left);
    const QStringList right = ReadLines(g_right);
    TBrnMemo main;
    TBrnMemo split;
    split.SplitMemo = true;
    TCompareFrame frame;
    for (auto _ : state) {
        state.PauseTiming();
        main.SetCompareMode(false);
        split.SetCompareMode(false);
        main.Memo().Lines().Assign(left);
        split.Memo().Lines().Assign(right);
        state.ResumeTiming();
        main.SetCompareMode(true);
        split.SetCompareMode(true);
        if (!frame.CompareLists(main.Memo().Lines().ToStringList(), split.Memo().Lines().ToStringList()))
            state.SkipWithError("the search failed");
        TMemoCompareEditor e1(main);
        TMemoCompareEditor e2(split);
        frame.ShowDifferences(e1, e2);
        for (TBrnMemo* editor : {&main, &split})
            for (std::size_t i = 0; i < editor->ParseItems.size(); ++i) {
                const TColor color = TColor(editor->ParseItems[i].MarkColor);
                if (color == CompareAddColor || color == CompareModifyColor || color == CompareDeleteColor)
                    editor->Memo().SetParBackground(qsizetype(i), color);
            }
    }
    state.counters["rows"] = double(main.Memo().ParagraphCount());
}

// Two unrelated files: the search would run long; Cancel arrives through the
// pump after 200 ms, and the time until the search returns is measured.
void BM_CancelLatency(benchmark::State& state)
{
    const QStringList left = ReadLines(g_unrelatedLeft);
    const QStringList right = ReadLines(g_unrelatedRight);
    const auto leftHashes = Hash(left);
    const auto rightHashes = Hash(right);
    TDiff diff;
    double latencyUs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 cancelledAt = 0;
        diff.Pump = [&] {
            if (!cancelledAt && clock.elapsed() >= 200) {
                cancelledAt = clock.nsecsElapsed();
                diff.CancelRun();
            }
        };
        clock.start();
        const bool done = diff.FindChanges(std::span(leftHashes), std::span(rightHashes));
        const qint64 end = clock.nsecsElapsed();
        if (done)
            state.SkipWithError("the search ended before the cancel");
        latencyUs = double(end - cancelledAt) / 1000.0;
        state.SetIterationTime(double(end - cancelledAt) / 1e9);
    }
    state.counters["cancel_us"] = latencyUs;
}

} // namespace

BENCHMARK(BM_ReadSplitHashFindChanges)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeCompareOfTwoEditors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CancelLatency)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    std::mt19937 random(172);
    const QStringList left = SourceLines(200000, random, QString());
    g_left = folders.filePath(QStringLiteral("left.txt"));
    g_right = folders.filePath(QStringLiteral("right.txt"));
    Write(g_left, left);
    Write(g_right, Edited(left, random));
    g_unrelatedLeft = folders.filePath(QStringLiteral("unrelated-left.txt"));
    g_unrelatedRight = folders.filePath(QStringLiteral("unrelated-right.txt"));
    Write(g_unrelatedLeft, SourceLines(20000, random, QStringLiteral("a")));
    Write(g_unrelatedRight, SourceLines(20000, random, QStringLiteral("b")));

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
