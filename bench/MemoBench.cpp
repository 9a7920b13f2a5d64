// The memo's paragraph buffer on a large text: building it from decoded text
// (against the codec decoding the same file, alone and into its plain
// paragraph list),
// single edits, caret moves by offset, undoing a replace-all, snapshots, and
// the resident memory of a loaded document, measured in a child process.
//
// ORVANTA_BENCH_MB sets the file size (default 100, about 2 million lines);
// the file is generated once into the temporary folder and reused. Edits and
// lookups run on the whole document and on a tenth of it, so that their
// independence of the size shows.

#include "BuilderTarget.h"
#include "ResidentMemory.h"
#include "core/codec/BrnStreamer.h"
#include "core/codec/ParagraphList.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusMemoCore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

QString g_path;
QByteArray g_bytes; // the file, read once
QString g_decoded; // the file decoded, breaks still in it
std::unique_ptr<TPlusMemoCore> g_memo[2]; // the whole document and a tenth of it

// Code-like lines averaging about 50 bytes: a counter keeps them apart,
// accented letters, CJK and an emoji make the UTF-8 multi-byte now and then.
void Generate(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    static const char* const shapes[] = {
        "int value%1 = count * %2 + index;",
        "if (value%1 > 0x1F) {",
        "    return gr\xC3\xBC\xC3\x9F" "e(value%1, \"\xE6\x97\xA5\xE6\x9C\xAC\");",
        "}",
        "",
        "name = \"\xF0\x9F\x98\x80 caf\xC3\xA9 %1\"; // %2",
        "for (index = 0; index < %2; ++index) total += value%1;",
    };
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 line = 0; written < size; ++line) {
        const int indent = int(line % 4) * 4;
        chunk.append(QByteArray(indent, ' '));
        chunk.append(QByteArray(shapes[line % 7])
                         .replace("%1", QByteArray::number(line))
                         .replace("%2", QByteArray::number(line % 97)));
        chunk.append(QByteArray(int(line % 21), ' ')).append("// pad\r\n");
        if (chunk.size() >= (1 << 20) || written + chunk.size() >= size) {
            qint64 take = std::min<qint64>(chunk.size(), size - written);
            if (take < chunk.size()) {
                // The last piece ends on a whole character, blanks making up
                // the size, so that the file stays valid UTF-8.
                const qint64 wanted = take;
                while (take > 0 && (uchar(chunk[take]) & 0xC0) == 0x80)
                    --take;
                chunk.truncate(take);
                chunk.append(QByteArray(wanted - take, ' '));
                take = wanted;
            }
            file.write(chunk.constData(), take);
            written += take;
            chunk.clear();
        }
    }
}

void Generated()
{
    const qint64 mb =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    g_path = QDir::temp().filePath(QStringLiteral("orvanta-bench-memo-%1mb.txt").arg(mb));
    if (QFileInfo(g_path).size() != mb << 20)
        Generate(g_path, mb << 20);
}

void Prepare()
{
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(g_path));
    g_bytes = file.readAll();
    if (!TBrnStreamer::DecodeBytes(g_bytes, 0, g_decoded))
        qFatal("the generated file did not decode");
}

// What the editor classes will hand the codec: its text target feeds a builder.
// Builds from the decoded text in the pieces the codec hands out.
TParagraphBuffer BuildFromDecoded(QStringView text)
{
    TParagraphBuilder builder;
    builder.BeginText(text.size());
    constexpr qsizetype kPiece = qsizetype(1) << 19;
    for (qsizetype at = 0; at < text.size(); at += kPiece)
        builder.AppendText(text.mid(at, kPiece));
    builder.EndText(true);
    return builder.Take();
}

void BM_CodecDecodeIntoParagraphList(benchmark::State& state)
{
    for (auto _ : state) {
        TParagraphList list;
        TBrnStreamer::LoadMemo(list, QByteArrayView(g_bytes), 0);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes.size());
}

// The baseline the build is held against: the codec decoding the same file
// as a load does, piece by piece, into a target that keeps nothing.
class TDiscardTarget : public IBrnTextTarget
{
public:
    qsizetype Units = 0;

    void BeginText(qsizetype) override { Units = 0; }
    void AppendText(QStringView piece) override
    {
        Units += piece.size();
        benchmark::DoNotOptimize(piece.data());
    }
    void EndText(bool) override {}
};

void BM_CodecDecodeOnly(benchmark::State& state)
{
    qsizetype units = 0;
    for (auto _ : state) {
        TDiscardTarget target;
        if (!TBrnStreamer::LoadMemo(target, QByteArrayView(g_bytes), 0))
            state.SkipWithError("the file did not decode");
        units = target.Units;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes.size());
    state.counters["units"] = double(units);
}

void BM_BuildBufferFromDecodedText(benchmark::State& state)
{
    qsizetype paragraphs = 0;
    for (auto _ : state) {
        TParagraphBuffer buffer = BuildFromDecoded(g_decoded);
        paragraphs = buffer.ParagraphCount();
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_decoded.size() * 2);
    state.counters["paragraphs"] = double(paragraphs);
}

// The threaded load as it will run: decode and build in one pass.
void BM_CodecDecodeIntoBuilder(benchmark::State& state)
{
    for (auto _ : state) {
        TBuilderTarget target;
        TBrnStreamer::LoadMemo(target, QByteArrayView(g_bytes), 0);
        TParagraphBuffer buffer = target.Builder.Take();
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes.size());
}

void BM_AdoptBuiltBuffer(benchmark::State& state)
{
    TPlusDocument document;
    for (auto _ : state) {
        state.PauseTiming();
        TParagraphBuffer buffer = BuildFromDecoded(QStringView(g_decoded).left(g_decoded.size() / 10));
        state.ResumeTiming();
        document.AdoptParagraphs(std::move(buffer));
    }
}

TPlusMemoCore& Memo(const benchmark::State& state)
{
    return *g_memo[state.range(0)];
}

// Arguments: document (0 whole, 1 a tenth), place (0 start, 1 middle, 2 end).
// One iteration types a character and deletes it again: two edits.
void BM_InsertAndDeleteChar(benchmark::State& state)
{
    TPlusDocument& document = Memo(state).Document();
    const qsizetype last = document.ParagraphCount() - 1;
    const TPlusPos at = state.range(1) == 0   ? TPlusPos{0, 0}
                        : state.range(1) == 1 ? TPlusPos{last / 2, document.ParagraphLength(last / 2) / 2}
                                              : document.EndPos();
    for (auto _ : state) {
        document.Replace(at, at, u"x");
        document.Replace(at, {at.Par, at.Col + 1}, {});
    }
    state.counters["paragraphs"] = double(document.ParagraphCount());
}

// The caret set by offset, to one of two places in the last lines in turn.
void BM_CaretByOffsetToLastLine(benchmark::State& state)
{
    TPlusMemoCore& memo = Memo(state);
    const qsizetype end = memo.TextLength();
    qsizetype step = 0;
    for (auto _ : state) {
        memo.SetSelStart(end - 10 - (step++ & 1) * 60);
        benchmark::DoNotOptimize(memo.CaretPar());
    }
}

void BM_OffsetOfAndPositionOf(benchmark::State& state)
{
    const TPlusDocument& document = Memo(state).Document();
    const qsizetype count = document.ParagraphCount();
    qsizetype par = 0;
    for (auto _ : state) {
        par = (par + 7919) % count;
        const qsizetype offset = document.OffsetOf({par, 3});
        benchmark::DoNotOptimize(document.PositionOf(offset + 1));
    }
}

// A replace-all of 100,000 hits inside one update bracket, then its undo; the
// redo that restores the text for the next round is not timed.
void BM_UndoReplaceAllOf100000Hits(benchmark::State& state)
{
    TPlusMemoCore& memo = *g_memo[0];
    memo.ClearUndo();
    memo.SetSelStart(0);
    const auto started = std::chrono::steady_clock::now();
    memo.BeginUpdate();
    int hits = 0;
    while (hits < 100000 && memo.FindTxt(u"value", true, true, false, false)) {
        memo.SetSelText(u"VALUE");
        ++hits;
    }
    memo.EndUpdate();
    const double replaceSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (auto _ : state) {
        memo.Undo();
        state.PauseTiming();
        memo.Redo();
        state.ResumeTiming();
    }
    memo.Undo();
    state.counters["hits"] = hits;
    state.counters["replace_all_ms"] = replaceSeconds * 1000;
    state.counters["undo_bytes"] = double(memo.Document().UndoHistory().SpaceUsed());
}

// Most of the text replaced in one change, as a sort of every line but the
// first makes it, then undone and redone. The history keeps the blocks the
// replaced text lay in rather than copies of both texts: the resident memory
// grows by about the one text the change put in beside them. Argument 1 has
// the history keep both texts instead, for comparison.
void BM_ReplaceMostOfTheTextAndUndo(benchmark::State& state)
{
    TPlusDocument& document = g_memo[0]->Document();
    document.ClearUndo();
    const qsizetype keepFrom = document.UndoKeepsParagraphsFrom();
    if (state.range(0) == 1)
        document.SetUndoKeepsParagraphsFrom(std::numeric_limits<qsizetype>::max());
    const TPlusPos from{1, 0};
    const QString text = document.TextRange(from, document.EndPos());
    const auto millisecondsSince = [](std::chrono::steady_clock::time_point started) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    double replaceMs = 0;
    double undoMs = 0;
    double redoMs = 0;
    long growthKb = 0;
    for (auto _ : state) {
        const long before = ResidentKb();
        auto started = std::chrono::steady_clock::now();
        document.Replace(from, document.EndPos(), text);
        replaceMs = millisecondsSince(started);
        growthKb = ResidentKb() - before;
        started = std::chrono::steady_clock::now();
        document.Undo();
        undoMs = millisecondsSince(started);
        started = std::chrono::steady_clock::now();
        document.Redo();
        redoMs = millisecondsSince(started);
        document.ClearUndo();
    }
    document.SetUndoKeepsParagraphsFrom(keepFrom);
    const double rangeMb = double(text.size()) * 2 / (1 << 20);
    state.counters["range_utf16_MB"] = rangeMb;
    state.counters["resident_growth_MB"] = double(growthKb) / 1024;
    state.counters["growth_per_range"] = double(growthKb) / 1024 / rangeMb;
    state.counters["replace_ms"] = replaceMs;
    state.counters["undo_ms"] = undoMs;
    state.counters["redo_ms"] = redoMs;
}

// A replace-all of a letter found every few characters: the undo history
// keeps the paragraphs of each part rather than a record of every hit, so
// that it weighs at most about one more copy of the text. Undo and redo give
// each text back (checked).
void BM_DenseReplaceAllAndUndo(benchmark::State& state)
{
    TPlusMemoCore& memo = *g_memo[0];
    TPlusDocument& document = memo.Document();
    document.ClearUndo();
    const QString before = memo.Text();
    const auto millisecondsSince = [](std::chrono::steady_clock::time_point started) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    qsizetype hits = 0;
    double replaceMs = 0;
    double undoMs = 0;
    double redoMs = 0;
    long growthKb = 0;
    for (auto _ : state) {
        const long base = ResidentKb();
        memo.SetSelStart(0);
        TPlusMemoCore::TReplaceAll run;
        auto started = std::chrono::steady_clock::now();
        hits = memo.ReplaceAllTxt(u"e", u"E", true, true, false, true, run);
        replaceMs = millisecondsSince(started);
        growthKb = ResidentKb() - base;
        started = std::chrono::steady_clock::now();
        memo.Undo();
        undoMs = millisecondsSince(started);
        if (memo.Text() != before)
            state.SkipWithError("undo did not give the text back");
        started = std::chrono::steady_clock::now();
        memo.Redo();
        redoMs = millisecondsSince(started);
        if (memo.Text() != QString(before).replace(u'e', u'E'))
            state.SkipWithError("redo did not give the replaced text back");
        memo.Undo();
        document.ClearUndo();
    }
    const double textMb = double(before.size()) * 2 / (1 << 20);
    state.counters["hits"] = double(hits);
    state.counters["text_utf16_MB"] = textMb;
    state.counters["resident_growth_MB"] = double(growthKb) / 1024;
    state.counters["growth_per_text"] = double(growthKb) / 1024 / textMb;
    state.counters["replace_ms"] = replaceMs;
    state.counters["undo_ms"] = undoMs;
    state.counters["redo_ms"] = redoMs;
}

void BM_TakeSnapshot(benchmark::State& state)
{
    const TPlusDocument& document = Memo(state).Document();
    for (auto _ : state) {
        TPlusSnapshot snapshot = document.Snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["blocks"] = double(document.Buffer().Blocks().size());
}

// The first edit after a snapshot copies the block it touches.
void BM_SnapshotThenEdit(benchmark::State& state)
{
    TPlusDocument& document = Memo(state).Document();
    const TPlusPos at{document.ParagraphCount() / 2, 0};
    for (auto _ : state) {
        TPlusSnapshot snapshot = document.Snapshot();
        document.Replace(at, at, u"x");
        document.Replace(at, {at.Par, 1}, {});
        benchmark::DoNotOptimize(snapshot);
    }
}

struct TMemoryFigures {
    long BaseKb = 0;
    long AfterKb = 0;
    long PeakKb = 0;
    qint64 HeapBytes = 0;
    qint64 Utf16Bytes = 0;
};
TMemoryFigures g_memory;

// In a child forked before this process holds anything large, so that no
// freed memory of ours hides the child's: load the file through the codec
// into a builder, adopt it, and note what the document keeps resident against
// the UTF-16 size of its text, and the peak on the way.
void MeasureMemory()
{
    int channel[2];
    if (pipe(channel) != 0)
        qFatal("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        TMemoryFigures f;
        f.BaseKb = ResidentKb();
        {
            TPlusDocument document;
            {
                QFile file(g_path);
                file.open(QIODevice::ReadOnly);
                TBuilderTarget target;
                TBrnStreamer::LoadMemo(target, file, 0);
                document.AdoptParagraphs(target.Builder.Take());
            }
            f.AfterKb = ResidentKb();
            f.HeapBytes = document.Buffer().HeapBytes();
            f.Utf16Bytes = document.TextLength() * 2;
        }
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        f.PeakKb = usage.ru_maxrss;
        _exit(write(channel[1], &f, sizeof f) == sizeof f ? 0 : 1);
    }
    close(channel[1]);
    if (read(channel[0], &g_memory, sizeof g_memory) != sizeof g_memory)
        qFatal("the memory child reported nothing");
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_LoadedDocumentMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_memory);
    const TMemoryFigures& f = g_memory;
    state.counters["utf16_MB"] = double(f.Utf16Bytes) / (1 << 20);
    state.counters["resident_MB"] = double(f.AfterKb - f.BaseKb) / 1024;
    state.counters["resident_per_utf16"] = double(f.AfterKb - f.BaseKb) * 1024 / double(f.Utf16Bytes);
    state.counters["heap_per_utf16"] = double(f.HeapBytes) / double(f.Utf16Bytes);
    state.counters["peak_MB_over_base"] = double(f.PeakKb - f.BaseKb) / 1024;
}

void BuildDocuments()
{
    for (int i = 0; i < 2; ++i) {
        const QStringView text = i == 0 ? QStringView(g_decoded) : QStringView(g_decoded).left(g_decoded.size() / 10);
        g_memo[i] = std::make_unique<TPlusMemoCore>();
        g_memo[i]->Document().AdoptParagraphs(BuildFromDecoded(text));
    }
}

} // namespace

BENCHMARK(BM_LoadedDocumentMemory)->Iterations(1);
BENCHMARK(BM_CodecDecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CodecDecodeIntoParagraphList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildBufferFromDecodedText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CodecDecodeIntoBuilder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AdoptBuiltBuffer)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_InsertAndDeleteChar)->Unit(benchmark::kMicrosecond)->ArgsProduct({{0, 1}, {0, 1, 2}});
BENCHMARK(BM_CaretByOffsetToLastLine)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_OffsetOfAndPositionOf)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_UndoReplaceAllOf100000Hits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceMostOfTheTextAndUndo)->ArgName("texts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DenseReplaceAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_SnapshotThenEdit)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    Generated();
    MeasureMemory();
    Prepare();
    BuildDocuments();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
