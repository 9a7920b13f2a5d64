// The document compare on large files: read, split, hash and search beside
// GNU diff on the same two files; the whole compare of two editors with both
// rewrites and the row colours; and how soon a cancel ends a long search.
//
// How long the window stands still while a comparison runs as the command
// runs it (the texts taken, searched, the rows written and shown) on two
// pairs that differ on lines of one side only: 1,000,000 source-like lines
// (ORVANTA_BENCH_COMPARE_STILL_LINES) against a copy with one line in fifty
// changed, and 50,000 lines of 2,000 characters
// (ORVANTA_BENCH_COMPARE_LONG_LINES) against a copy with one in ten changed.
//
// The files: 200,000 source-like lines, about one in ten a repeated short
// line ("}", "", "{", "end;", "break;"), the second file differing from the
// first by about 1% of lines changed, added and removed.
//
// Two files that differ on most lines, at 100,000 and 1,000,000 source-like
// lines each (ORVANTA_BENCH_COMPARE_LINES sets the larger count, the smaller
// being a tenth of it), the second file made from the first in two ways:
// - Indented: a tab in front of every line but the empty ones, as after an
//   indent of the whole text;
// - OneInFiftyKept: a tab in front of every line but one in fifty, of any
//   kind: the many short lines of the first file ("}", "{", ...) then occur
//   in the second too, and stay in the search.
// The search is timed beside diff and diff --minimal (the latter, a shortest
// script as ours, only on the smaller pairs: it takes about a minute there,
// and its time grows with the square of the length), and each of its
// scripts is checked: it turns the first file into the second and is as
// short as can be.

#include "BenchFolders.h"
#include "Heartbeat.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusMemo.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/compare/DiffUnit.h"
#include "tools/compare/HashUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <random>

namespace {

QString g_left;
QString g_right;
QString g_reversedLeft;
QString g_reversedRight;
// The pairs that differ on most lines, by kind and line count, with the
// number of lines the second file shares with the first.
enum TMostDifferKind
{
    mdIndented = 0,
    mdOneInFiftyKept = 1,
};
struct TMostDiffer
{
    QString Left;
    QString Right;
    qsizetype Unchanged = 0;
};
std::map<std::pair<int, int>, TMostDiffer> g_mostDiffer;
// The pairs that differ on lines of one side only: source-like lines, and
// long lines.
std::map<int, std::pair<QString, QString>> g_oneSided;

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

// The second file of a pair. The lines it keeps as they were are the only
// ones it shares with the first (no line of the first starts with a tab),
// in the same order: as many as a shortest script leaves alone.
QStringList IndentedMost(const QStringList& lines, TMostDifferKind kind, qsizetype& unchanged)
{
    QStringList out;
    out.reserve(lines.size());
    unchanged = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (kind == mdIndented ? lines[i].isEmpty() : i % 50 == 7) {
            out << lines[i];
            ++unchanged;
        } else {
            out << u'\t' + lines[i];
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

// The lines numbered as the compare numbers them for the search.
TNumberedLines Number(const QStringList& left, const QStringList& right)
{
    return NumberLines(left, right, false, false);
}

void BM_ReadSplitHashFindChanges(benchmark::State& state)
{
    TDiff diff;
    for (auto _ : state) {
        const QStringList left = ReadLines(g_left);
        const QStringList right = ReadLines(g_right);
        const TNumberedLines numbered = Number(left, right);
        if (!diff.FindChanges(std::span(numbered.Left), std::span(numbered.Right)))
            state.SkipWithError("the search failed");
        benchmark::DoNotOptimize(diff.GetChangeCount());
    }
    state.counters["runs"] = double(diff.GetChangeCount());
}

// Runs diff on the two files; false unless it ran and found differences.
bool RunGnuDiff(QStringList arguments, const QString& left, const QString& right)
{
    QProcess diff;
    diff.setStandardOutputFile(QProcess::nullDevice());
    diff.start(QStringLiteral("diff"), arguments << left << right);
    return diff.waitForFinished(-1) && diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 1;
}

void BM_GnuDiff(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunGnuDiff({}, g_left, g_right))
            state.SkipWithError("diff did not run");
}

// The script applied to the first side's hashes, and its length in lines
// added and deleted (a modified line is both).
std::vector<std::uint32_t> ApplyScript(const std::vector<std::uint32_t>& left,
                                       const std::vector<std::uint32_t>& right,
                                       const std::vector<TDiffChange>& changes, qint64& edits)
{
    std::vector<std::uint32_t> out;
    out.reserve(right.size());
    std::size_t l = 0;
    edits = 0;
    for (const TDiffChange& c : changes) {
        if (c.LeftIndex < 0 || std::size_t(c.LeftIndex) < l || std::size_t(c.LeftIndex) > left.size() ||
            c.RightIndex < 0 || std::size_t(c.RightIndex) + std::size_t(c.Count) > right.size())
            return {};
        out.insert(out.end(), left.begin() + std::ptrdiff_t(l), left.begin() + c.LeftIndex);
        l = std::size_t(c.LeftIndex);
        if (c.Kind != dkDelete)
            out.insert(out.end(), right.begin() + c.RightIndex, right.begin() + c.RightIndex + c.Count);
        if (c.Kind != dkAdd)
            l += std::size_t(c.Count);
        edits += c.Kind == dkModify ? 2 * qint64(c.Count) : qint64(c.Count);
    }
    if (l > left.size())
        return {};
    out.insert(out.end(), left.begin() + std::ptrdiff_t(l), left.end());
    return out;
}

// Read, split, hash and search, on the pair of the given line count; the
// script is checked once the clock stops.
void BM_MostLinesDiffer(benchmark::State& state)
{
    const TMostDiffer& pair = g_mostDiffer.at({int(state.range(0)), int(state.range(1))});
    TDiff diff;
    std::vector<std::uint32_t> leftHashes;
    std::vector<std::uint32_t> rightHashes;
    for (auto _ : state) {
        const QStringList left = ReadLines(pair.Left);
        const QStringList right = ReadLines(pair.Right);
        TNumberedLines numbered = Number(left, right);
        leftHashes = std::move(numbered.Left);
        rightHashes = std::move(numbered.Right);
        if (!diff.FindChanges(std::span(leftHashes), std::span(rightHashes)))
            state.SkipWithError("the search failed");
    }
    qint64 edits = 0;
    if (ApplyScript(leftHashes, rightHashes, diff.Changes(), edits) != rightHashes)
        state.SkipWithError("the script does not turn the first file into the second");
    const qint64 shortest = qint64(leftHashes.size() + rightHashes.size()) - 2 * qint64(pair.Unchanged);
    if (edits != shortest)
        state.SkipWithError(QStringLiteral("the script has %1 edits, the shortest %2")
                                .arg(edits)
                                .arg(shortest)
                                .toStdString()
                                .c_str());
    state.counters["runs"] = double(diff.GetChangeCount());
}

void BM_GnuDiffMostLinesDiffer(benchmark::State& state)
{
    const TMostDiffer& pair = g_mostDiffer.at({int(state.range(0)), int(state.range(1))});
    for (auto _ : state)
        if (!RunGnuDiff({}, pair.Left, pair.Right))
            state.SkipWithError("diff did not run");
}

void BM_GnuDiffMinimalMostLinesDiffer(benchmark::State& state)
{
    const TMostDiffer& pair = g_mostDiffer.at({int(state.range(0)), int(state.range(1))});
    for (auto _ : state)
        if (!RunGnuDiff({QStringLiteral("--minimal")}, pair.Left, pair.Right))
            state.SkipWithError("diff did not run");
}

// Two editors out of compare mode holding the two texts, without history.
void PutSides(TBrnMemo& main, TBrnMemo& split, const QStringList& left, const QStringList& right)
{
    for (const auto& [editor, lines] : {std::pair{&main, &left}, std::pair{&split, &right}}) {
        editor->SetCompareMode(false);
        editor->Memo().Lines().Assign(*lines);
        editor->Memo().ClearUndo();
    }
}

// The compare command on two editors holding a pair that differs on most
// lines, in two parts: the search (both texts' lines taken, numbered and
// searched) and the result (compare mode entered, both sides' rows written
// with their colours, the overview drawn, the history cleared). The time of
// each is a counter, and so is the whole over the search, which the result
// is to keep under 1.5; the rows are checked once the clock stops: every
// line of each text in order with its number, the unchanged ones side by
// side and uncoloured, every other row coloured as its mark says.
void BM_MostLinesDifferShown(benchmark::State& state)
{
    const TMostDiffer& pair = g_mostDiffer.at({int(state.range(0)), int(state.range(1))});
    const QStringList leftText = ReadLines(pair.Left);
    const QStringList rightText = ReadLines(pair.Right);
    TBrnMemo main;
    TBrnMemo split;
    split.SplitMemo = true;
    TCompareFrame frame;
    frame.OverviewHeight = 1024;
    frame.Pump = nullptr;
    qint64 searchNs = 0;
    qint64 resultNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutSides(main, split, leftText, rightText);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (!frame.CompareLists(main.Memo().Lines().ToStringList(), split.Memo().Lines().ToStringList()))
            state.SkipWithError("the search failed");
        const qint64 searched = clock.nsecsElapsed();
        main.SetCompareMode(true, &frame.LeftLines());
        split.SetCompareMode(true, &frame.RightLines());
        TMemoCompareEditor e1(main);
        TMemoCompareEditor e2(split);
        frame.ShowDifferences(e1, e2);
        main.Memo().ClearUndo();
        split.Memo().ClearUndo();
        searchNs += searched;
        resultNs += clock.nsecsElapsed() - searched;
    }
    const double runs = double(std::max<qint64>(state.iterations(), 1));
    state.counters["search_ms"] = double(searchNs) / runs / 1e6;
    state.counters["result_ms"] = double(resultNs) / runs / 1e6;
    state.counters["shown_over_search"] = double(searchNs + resultNs) / double(std::max<qint64>(searchNs, 1));

    const auto fail = [&state](const QString& what) { state.SkipWithError(what.toStdString().c_str()); };
    const qsizetype rows = main.Memo().ParagraphCount();
    if (split.Memo().ParagraphCount() != rows || qsizetype(main.ParseItems.size()) != rows ||
        qsizetype(split.ParseItems.size()) != rows)
        return fail(QStringLiteral("the sides have %1 and %2 rows, %3 and %4 marks")
                        .arg(rows)
                        .arg(split.Memo().ParagraphCount())
                        .arg(main.ParseItems.size())
                        .arg(split.ParseItems.size()));
    qsizetype unchanged = 0;
    for (const auto& [editor, own] : {std::pair{&main, &leftText}, std::pair{&split, &rightText}}) {
        const TPlusDocument& document = editor->Memo().Document();
        qsizetype next = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            const TLineObj& mark = editor->ParseItems[std::size_t(row)];
            const QStringView text = document.Buffer().ParagraphView(row);
            if (mark.LineNumber > 0) {
                if (mark.LineNumber != next + 1 || next >= own->size() || text != (*own)[next])
                    return fail(QStringLiteral("row %1 is not line %2 of its text").arg(row).arg(next + 1));
                ++next;
            } else if (!text.isEmpty()) {
                return fail(QStringLiteral("the filler row %1 holds text").arg(row));
            }
            const bool same = TColor(mark.MarkColor) == clWindow;
            if (same && editor == &main) {
                ++unchanged;
                if (TColor(split.ParseItems[std::size_t(row)].MarkColor) != clWindow ||
                    split.Memo().Document().Buffer().ParagraphView(row) != text)
                    return fail(QStringLiteral("the unchanged row %1 differs between the sides").arg(row));
            }
            const TPlusColor background = document.ParBackground(row);
            if (same ? !PlusIsNoColor(background) : background != TPlusColor(mark.MarkColor))
                return fail(QStringLiteral("row %1 has the wrong background").arg(row));
        }
        if (next != own->size())
            return fail(QStringLiteral("the rows hold %1 of %2 lines").arg(next).arg(own->size()));
    }
    if (unchanged != pair.Unchanged)
        return fail(QStringLiteral("%1 rows unchanged, %2 lines in common").arg(unchanged).arg(pair.Unchanged));
    state.counters["rows"] = double(rows);
}

// What the compare command does to two editors: enter compare mode, search,
// rewrite both with their row colours.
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
        PutSides(main, split, left, right);
        state.ResumeTiming();
        main.SetCompareMode(true);
        split.SetCompareMode(true);
        if (!frame.CompareLists(main.Memo().Lines().ToStringList(), split.Memo().Lines().ToStringList()))
            state.SkipWithError("the search failed");
        TMemoCompareEditor e1(main);
        TMemoCompareEditor e2(split);
        frame.ShowDifferences(e1, e2);
    }
    state.counters["rows"] = double(main.Memo().ParagraphCount());
}

// The comparison as the command runs it, on two editors, with the program's
// pump (a turn of the events at most every 30 ms): the texts taken, hashed,
// numbered and searched, the rows written aside, then shown in compare mode.
// Counters: the time of the whole, and the longest time the window stood
// still in it (Heartbeat.h), which is to stay under half a second; the rows
// are checked against the rows written in one go under the lock.
void BM_CompareLetsTheEventsRun(benchmark::State& state)
{
    const auto& [leftFile, rightFile] = g_oneSided.at(int(state.range(0)));
    const QStringList leftText = ReadLines(leftFile);
    const QStringList rightText = ReadLines(rightFile);
    TBrnMemo main;
    TBrnMemo split;
    split.SplitMemo = true;
    TCompareFrame frame;
    frame.OverviewHeight = 1024;
    qint64 longest = 0;
    qint64 total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutSides(main, split, leftText, rightText);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        THeartbeat beat;
        if (!frame.CompareTexts(main.Memo().Document().Buffer(), split.Memo().Document().Buffer())) {
            state.SkipWithError("the search failed");
            break;
        }
        TMemoCompareEditor e1(main);
        TMemoCompareEditor e2(split);
        if (!frame.PrepareRows(e1, e2)) {
            state.SkipWithError("the rows were not written");
            break;
        }
        main.SetCompareMode(true, &frame.LeftLines());
        split.SetCompareMode(true, &frame.RightLines());
        frame.ShowDifferences(e1, e2);
        main.Memo().ClearUndo();
        split.Memo().ClearUndo();
        beat.End();
        longest = std::max(longest, beat.Longest());
        total += beat.Total();
    }
    state.counters["ms"] = double(total) / double(std::max<qint64>(state.iterations(), 1));
    state.counters["longest_gap_ms"] = double(longest);
    state.counters["rows"] = double(main.Memo().ParagraphCount());

    // The rows written in one go under the editors' locks.
    const QStringList shownLeft = main.Memo().Lines().ToStringList();
    const QStringList shownRight = split.Memo().Lines().ToStringList();
    const std::vector<TLineObj> marks = main.ParseItems;
    PutSides(main, split, leftText, rightText);
    if (!frame.CompareLists(leftText, rightText))
        return state.SkipWithError("the search in one go failed");
    main.SetCompareMode(true, &frame.LeftLines());
    split.SetCompareMode(true, &frame.RightLines());
    {
        TMemoCompareEditor e1(main);
        TMemoCompareEditor e2(split);
        frame.ShowDifferences(e1, e2);
    }
    if (main.Memo().Lines().ToStringList() != shownLeft || split.Memo().Lines().ToStringList() != shownRight)
        return state.SkipWithError("the rows differ from the rows written in one go");
    if (main.ParseItems.size() != marks.size() ||
        !std::equal(marks.begin(), marks.end(), main.ParseItems.begin(), [](const TLineObj& a, const TLineObj& b) {
            return a.MarkColor == b.MarkColor && a.KindColor == b.KindColor && a.LineNumber == b.LineNumber &&
                   a.Notes.Text() == b.Notes.Text();
        }))
        return state.SkipWithError("the marks differ from the marks written in one go");
}

// A file and its lines in the opposite order: the search would run long
// (none of the lines is on one side only); Cancel arrives through the pump
// after 200 ms, and the time until the search returns is measured.
void BM_CancelLatency(benchmark::State& state)
{
    const QStringList left = ReadLines(g_reversedLeft);
    const QStringList right = ReadLines(g_reversedRight);
    const TNumberedLines numbered = Number(left, right);
    const std::vector<std::uint32_t>& leftHashes = numbered.Left;
    const std::vector<std::uint32_t>& rightHashes = numbered.Right;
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

namespace {

int g_mostDifferLines = 1000000;

int EnvOr(const char* name, int fallback)
{
    return qEnvironmentVariableIntValue(name) >= 10 ? qEnvironmentVariableIntValue(name) : fallback;
}

// The one-sided pairs.
void MakeOneSidedPairs(const QTemporaryDir& folders, std::mt19937& random)
{
    const auto write = [&](int kind, const QStringList& left, const QStringList& right) {
        auto& [leftFile, rightFile] = g_oneSided[kind];
        leftFile = folders.filePath(QStringLiteral("one-sided-left-%1.txt").arg(kind));
        rightFile = folders.filePath(QStringLiteral("one-sided-right-%1.txt").arg(kind));
        Write(leftFile, left);
        Write(rightFile, right);
    };
    {
        const QStringList left = SourceLines(EnvOr("ORVANTA_BENCH_COMPARE_STILL_LINES", 1000000), random, QString());
        QStringList right = left;
        for (qsizetype i = 7; i < right.size(); i += 50)
            right[i] += QStringLiteral(" /*c*/");
        write(0, left, right);
    }
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ;(){}=";
        std::uniform_int_distribution<int> pick(0, int(sizeof(letters)) - 2);
        QString base;
        for (int i = 0; i < 4000; ++i)
            base += QLatin1Char(letters[pick(random)]);
        QStringList left;
        QStringList right;
        const int count = EnvOr("ORVANTA_BENCH_COMPARE_LONG_LINES", 50000);
        for (int i = 0; i < count; ++i) {
            const QString line = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')) + base.mid((i * 37) % 1990, 1992);
            left << line;
            right << (i % 10 == 3 ? line.chopped(1) + u'X' : line);
        }
        write(1, left, right);
    }
}

// Both kinds at both sizes; diff --minimal at the smaller only.
void MostLinesDifferPairs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "lines"});
    for (const int kind : {mdIndented, mdOneInFiftyKept})
        for (const int lines : {g_mostDifferLines / 10, g_mostDifferLines})
            b->Args({kind, lines});
}

void SmallerPairs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "lines"});
    for (const int kind : {mdIndented, mdOneInFiftyKept})
        b->Args({kind, g_mostDifferLines / 10});
}

} // namespace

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
    g_reversedLeft = folders.filePath(QStringLiteral("reversed-left.txt"));
    g_reversedRight = folders.filePath(QStringLiteral("reversed-right.txt"));
    QStringList forward = SourceLines(20000, random, QStringLiteral("a"));
    Write(g_reversedLeft, forward);
    std::reverse(forward.begin(), forward.end());
    Write(g_reversedRight, forward);

    if (qEnvironmentVariableIntValue("ORVANTA_BENCH_COMPARE_LINES") >= 10)
        g_mostDifferLines = qEnvironmentVariableIntValue("ORVANTA_BENCH_COMPARE_LINES");
    const QStringList most = SourceLines(g_mostDifferLines, random, QString());
    for (const TMostDifferKind kind : {mdIndented, mdOneInFiftyKept})
        for (const int count : {g_mostDifferLines / 10, g_mostDifferLines}) {
            TMostDiffer& pair = g_mostDiffer[{kind, count}];
            const QStringList left = most.mid(0, count);
            pair.Left = folders.filePath(QStringLiteral("most-left-%1-%2.txt").arg(kind).arg(count));
            pair.Right = folders.filePath(QStringLiteral("most-right-%1-%2.txt").arg(kind).arg(count));
            Write(pair.Left, left);
            Write(pair.Right, IndentedMost(left, kind, pair.Unchanged));
        }
    MakeOneSidedPairs(folders, random);
    benchmark::RegisterBenchmark("BM_CompareLetsTheEventsRun", BM_CompareLetsTheEventsRun)
        ->ArgName("long_lines")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    // Registered once the sizes are known.
    benchmark::RegisterBenchmark("BM_MostLinesDiffer", BM_MostLinesDiffer)
        ->Apply(MostLinesDifferPairs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_MostLinesDifferShown", BM_MostLinesDifferShown)
        ->Apply(MostLinesDifferPairs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("BM_GnuDiffMostLinesDiffer", BM_GnuDiffMostLinesDiffer)
        ->Apply(MostLinesDifferPairs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_GnuDiffMinimalMostLinesDiffer", BM_GnuDiffMinimalMostLinesDiffer)
        ->Apply(SmallerPairs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
