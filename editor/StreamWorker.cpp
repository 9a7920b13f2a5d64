#include "editor/StreamWorker.h"

#include "core/codec/BrnStreamer.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/posix/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The kind of the first line break in the whole file; btNone when it has none.
// Read in pieces, so that a file of any size costs little memory.
int FirstBreakType(QIODevice& file, int encoding)
{
    const qint64 position = file.pos();
    if (!file.seek(0))
        return btNone;
    const bool wide = encoding == ekUTF16LE || encoding == ekUTF16BE;
    const bool bigEndian = encoding == ekUTF16BE;
    const int unitSize = wide ? 2 : 1;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    QByteArray carry; // a split unit from the piece before
    int found = btNone;
    bool afterCR = false;
    while (found == btNone) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got <= 0)
            break;
        QByteArray bytes = carry + QByteArray::fromRawData(piece.constData(), got);
        const qsizetype units = bytes.size() / unitSize;
        carry = bytes.right(bytes.size() - units * unitSize);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        for (qsizetype k = 0; k < units; ++k) {
            const unsigned c = wide ? (bigEndian ? (p[2 * k] << 8 | p[2 * k + 1]) : (p[2 * k + 1] << 8 | p[2 * k]))
                                    : p[k];
            if (afterCR) {
                found = c == 10 ? btCRLF : btCR;
                break;
            }
            if (c == 13)
                afterCR = true;
            else if (c == 10) {
                found = btLF;
                break;
            }
        }
    }
    if (found == btNone && afterCR)
        found = btCR;
    file.seek(position);
    return found;
}

// Line-break detection looks at this much of the file.
constexpr qint64 kBreakSample = 5120;
// Progress is told after this many more bytes were read.
constexpr qint64 kProgressStep = qint64(1) << 20;
// A part ends after the first line feed this far from where it would end;
// without one there, it goes on to the next part's end.
constexpr qint64 kCutWindow = qint64(1) << 16;
// Parts decoded at once at most: beyond this the memory, not the
// processors, sets the pace.
constexpr unsigned kMaxParts = 8;

// The codec's text target feeding a paragraph builder, so that the file is
// split into paragraphs while it is decoded, in one pass. The text of a part
// that ends before the file does ends after its last line feed: its builder
// is not closed, so that no empty paragraph follows that break.
class TBuilderTarget : public IBrnTextTarget
{
public:
    TBuilderTarget(const TBuildOptions& options, std::function<void()> onPiece, bool closes = true)
        : m_builder(options), m_onPiece(std::move(onPiece)), m_closes(closes)
    {
    }

    void BeginText(qsizetype sizeHint) override { m_builder.BeginText(sizeHint); }
    void AppendText(QStringView piece) override
    {
        m_builder.AppendText(piece);
        if (m_onPiece)
            m_onPiece();
    }
    void EndText(bool complete) override
    {
        if (!complete || m_closes)
            m_builder.EndText(complete);
    }

    void DroppedOddByte() override { m_droppedOddByte = true; }

    TParagraphBuffer Take() { return m_builder.Take(); }
    int BreakKinds() const { return m_builder.BreakKinds(); }
    bool OddByteDropped() const { return m_droppedOddByte; }

private:
    TParagraphBuilder m_builder;
    std::function<void()> m_onPiece;
    bool m_closes;
    bool m_droppedOddByte = false;
};

// Where the parts of a load begin: after the mark, then each after a line
// feed near an even share of the rest, and the file's size last. A line feed
// is never part of a longer character in the encodings read here, so each
// part decodes on its own to exactly its share of the text.
std::vector<qint64> PartStarts(QFile& file, int encoding, qint64 size, qint64 minPartBytes, int maxParts)
{
    QByteArray head = file.read(4);
    const qint64 textStart = TBrnStreamer::BOMLength(head, encoding);
    std::vector<qint64> starts{0};
    const qint64 text = size - textStart;
    const qint64 most = maxParts > 0 ? qint64(maxParts)
                                     : std::min<qint64>(std::max(1u, std::thread::hardware_concurrency()), kMaxParts);
    const qint64 parts = minPartBytes > 0 ? std::min<qint64>(most, text / minPartBytes) : 1;
    const bool wide = encoding == ekUTF16LE || encoding == ekUTF16BE;
    QByteArray window;
    for (qint64 k = 1; k < parts; ++k) {
        qint64 guess = textStart + text / parts * k;
        if (wide)
            guess -= (guess - textStart) % 2;
        if (guess <= starts.back())
            continue;
        if (!file.seek(guess))
            break;
        window = file.read(kCutWindow);
        qint64 cut = -1;
        if (wide) {
            const char low = encoding == ekUTF16LE ? '\n' : '\0';
            const char high = encoding == ekUTF16LE ? '\0' : '\n';
            for (qsizetype i = 0; i + 1 < window.size(); i += 2)
                if (window[i] == low && window[i + 1] == high) {
                    cut = guess + i + 2;
                    break;
                }
        } else if (const qsizetype i = window.indexOf('\n'); i >= 0) {
            cut = guess + i + 1;
        }
        if (cut > starts.back() && cut < size)
            starts.push_back(cut);
    }
    starts.push_back(size);
    file.seek(0);
    return starts;
}

// Decodes the parts of a file, each on a thread of its own, and joins their
// paragraphs. Returns false when some part is not valid in the encoding.
bool LoadParts(TStreamRecord& record, const std::vector<qint64>& starts, const TBuildOptions& options)
{
    const size_t count = starts.size() - 1;
    TStreamProgress& progress = *record.Progress;
    std::vector<TParagraphBuffer> parts(count);
    std::vector<int> breakKinds(count, 0);
    std::vector<char> oddByte(count, 0);
    std::vector<char> valid(count, 0);
    std::vector<std::exception_ptr> errors(count);
    auto loadPart = [&](size_t k) {
        try {
            QFile file(record.FileName);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(starts[k]))
                throw EBrnStreamError(QStringLiteral("Cannot read \"%1\": %2")
                                          .arg(record.FileName, file.errorString())
                                          .toStdString());
            qint64 told = starts[k];
            TBuilderTarget target(
                options,
                [&] {
                    const qint64 at = file.pos();
                    if (at - told >= kProgressStep) {
                        progress.Position.fetch_add(at - told, std::memory_order_relaxed);
                        told = at;
                    }
                },
                k + 1 == count);
            valid[k] = TBrnStreamer::LoadMemo(target, file, record.Encoding, starts[k + 1] - starts[k], k == 0);
            progress.Position.fetch_add(file.pos() - told, std::memory_order_relaxed);
            breakKinds[k] = target.BreakKinds();
            oddByte[k] = target.OddByteDropped();
            parts[k] = target.Take();
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    try {
        for (size_t k = 1; k < count; ++k)
            threads.emplace_back(loadPart, k);
    } catch (...) {
        // No thread to be had: the rest on this one.
        for (size_t k = threads.size() + 1; k < count; ++k)
            loadPart(k);
    }
    loadPart(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    if (std::find(valid.begin(), valid.end(), 0) != valid.end())
        return false;
    for (const int kinds : breakKinds)
        record.BreakKinds |= kinds;
    record.DroppedOddByte = std::find(oddByte.begin(), oddByte.end(), 1) != oddByte.end();
    std::vector<TBlockRef> blocks;
    for (TParagraphBuffer& part : parts) {
        blocks.insert(blocks.end(), part.Blocks().begin(), part.Blocks().end());
        part = TParagraphBuffer();
    }
    record.Buffer = TParagraphBuffer(std::move(blocks), record.Limits);
    return true;
}

// A snapshot's paragraphs as the codec's text source, counting what was handed out.
class TSnapshotSource : public IBrnTextSource
{
public:
    TSnapshotSource(const TPlusSnapshot& snapshot, int lineBreakKind, TStreamProgress& progress,
                    const std::function<void()>& onPiece)
        : m_snapshot(snapshot), m_lineBreakKind(lineBreakKind), m_progress(progress), m_onPiece(onPiece)
    {
    }

    qsizetype ParagraphCount() const override { return m_snapshot.ParagraphCount(); }
    void ForEachParagraph(const std::function<bool(qsizetype, QStringView)>& visit) const override
    {
        // The encoder takes each paragraph as it comes, so the units handed out
        // are the units written, give or take one piece of the encoder.
        qsizetype sinceReport = 0;
        m_snapshot.ForEachParagraph([&](qsizetype index, QStringView text) {
            m_progress.Position.fetch_add(text.size(), std::memory_order_relaxed);
            sinceReport += text.size();
            if (m_onPiece && sinceReport >= (qsizetype(1) << 20)) {
                sinceReport = 0;
                m_onPiece();
            }
            return visit(index, text);
        });
    }
    qsizetype TextLength() const override { return m_snapshot.ContentLength(); }
    int LineBreakKind() const override { return m_lineBreakKind; }

private:
    const TPlusSnapshot& m_snapshot;
    int m_lineBreakKind;
    TStreamProgress& m_progress;
    const std::function<void()>& m_onPiece;
};

[[noreturn]] void ThrowFileError(const char* what, const QString& fileName, const QString& reason)
{
    throw EBrnStreamError(QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(what), fileName, reason).toStdString());
}

template <void (*Step)(TStreamRecord&, const std::function<void()>&)>
void RunOnWorker(const std::shared_ptr<TStreamRecord>& record)
{
    try {
        Step(*record, {});
        record->Result = 0;
    } catch (...) {
        record->Error = std::current_exception();
        record->Result = 1;
    }
    // Copied first: once Busy is clear the waiting thread may drop its reference.
    const std::function<void()> finished = record->Finished;
    record->Busy.store(false, std::memory_order_release);
    if (finished)
        finished();
}

} // namespace

void LoadTextFile(TStreamRecord& record, const std::function<void()>& onPiece)
{
    // Other programs keep the file: it is only read here.
    QFile file(record.FileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        ThrowFileError("Cannot open", record.FileName, file.errorString());
    TStreamProgress& progress = *record.Progress;
    progress.Size = file.size();
    if (record.Encoding == 5)
        record.Encoding = TBrnStreamer::DetectEncoding(file);

    const qint64 start = file.pos();
    record.HadBOM = TBrnStreamer::SkipBOM(file, record.Encoding) > 0;
    file.seek(start);

    TBuildOptions options;
    options.StopAtNul = record.StopAtNul;
    options.Limits = record.Limits;
    // A large file in parts on several threads, unless a caller follows the
    // load piece by piece on its own thread, or a NUL may end the text in
    // one part while the next goes on.
    const std::vector<qint64> starts = onPiece || record.StopAtNul || record.MinPartBytes <= 0 ||
                                               progress.Size < 2 * record.MinPartBytes
                                           ? std::vector<qint64>()
                                           : PartStarts(file, record.Encoding, progress.Size, record.MinPartBytes,
                                                        record.MaxParts);
    if (starts.size() > 2) {
        if (!LoadParts(record, starts, options)) {
            // Bytes that are not valid in the encoding give an empty text
            // rather than a lossy one that a later save would write back damaged.
            record.Undecodable = true;
            record.Buffer = TParagraphBuffer(record.Limits);
        }
    } else {
        qint64 told = 0;
        TBuilderTarget target(options, [&] {
            const qint64 at = file.pos();
            if (at - told < kProgressStep && at < progress.Size)
                return;
            told = at;
            progress.Position.store(at, std::memory_order_relaxed);
            if (onPiece)
                onPiece();
        });
        record.Undecodable = !TBrnStreamer::LoadMemo(target, file, record.Encoding);
        record.BreakKinds = target.BreakKinds();
        record.DroppedOddByte = target.OddByteDropped();
        record.Buffer = target.Take();
    }
    if (record.Undecodable)
        record.BreakKinds = 0;
    if (record.DetectBreak) {
        int firstBreak = btNone;
        record.LineBreak = TBrnStreamer::GetBreakType(file, record.Encoding, kBreakSample, &firstBreak);
        // A NUL does not end the file (binary data, a zoneinfo file): its
        // first break, before the NUL or after it, is the file's, and where
        // the sample has none the kept default would rewrite every lone LF
        // as CR LF.
        if (record.LineBreak == btStopped)
            record.LineBreak = firstBreak != btNone ? firstBreak : btLF;
        // A file whose first line break lies past the sample (a long first
        // line) keeps its own break too: a save must not rewrite them all.
        // Its size is not asked: a file of /proc reads 0.
        if (record.LineBreak == btNone)
            record.LineBreak = FirstBreakType(file, record.Encoding);
    }
}

std::optional<TParagraphBuffer> LoadFileHead(const QString& fileName, int encoding, qint64 minBytes,
                                             qint64 maxBytes, const TBuildOptions& options)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < minBytes)
        return std::nullopt;
    QByteArray head = file.read(maxBytes);
    if (encoding == ekDetect)
        encoding = TBrnStreamer::DetectEncoding(QByteArrayView(head));
    // Whole lines only, so that no character is cut in two.
    const qsizetype end = head.lastIndexOf('\n');
    if ((encoding != ekUTF8 && encoding != ekAnsi) || end < 0)
        return std::nullopt;
    head.truncate(end + 1);
    TBuilderTarget target(options, {});
    if (!TBrnStreamer::LoadMemo(target, QByteArrayView(head), encoding))
        return std::nullopt;
    return target.Take();
}

void SaveTextFile(TStreamRecord& record, const std::function<void()>& onPiece)
{
    TWholeFile file(record.FileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError("Cannot save", record.FileName, file.Reason());
    record.Progress->Size = record.Snapshot.ContentLength();
    const TSnapshotSource source(record.Snapshot, record.LineBreakKind, *record.Progress, onPiece);
    try {
        TBrnStreamer::SaveMemo(source, file, record.WithBOM, record.Encoding, &record.Replaced);
    } catch (const EBrnStreamError&) {
        // A part the disk did not take: its reason, not the stream's words.
        if (!file.Reason().isEmpty())
            ThrowFileError("Cannot save", record.FileName, file.Reason());
        throw;
    }
    // Until here the old file is untouched; an exception drops the temporary file.
    if (!file.Commit())
        ThrowFileError("Cannot save", record.FileName, file.Reason());
}

void LoadThreadProc(const std::shared_ptr<TStreamRecord>& record)
{
    RunOnWorker<&LoadTextFile>(record);
}

void SaveThreadProc(const std::shared_ptr<TStreamRecord>& record)
{
    RunOnWorker<&SaveTextFile>(record);
}
