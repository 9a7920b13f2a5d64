#include "editor/StreamWorker.h"

#include "core/codec/BrnStreamer.h"
#include "platform/memo/ParagraphBuilder.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Line-break detection looks at this much of the file.
constexpr qint64 kBreakSample = 5120;

// The codec's text target feeding a paragraph builder, so that the file is
// split into paragraphs while it is decoded, in one pass.
class TBuilderTarget : public IBrnTextTarget
{
public:
    TBuilderTarget(const TBuildOptions& options, std::function<void()> onPiece)
        : m_builder(options), m_onPiece(std::move(onPiece))
    {
    }

    void BeginText(qsizetype sizeHint) override { m_builder.BeginText(sizeHint); }
    void AppendText(QStringView piece) override
    {
        m_builder.AppendText(piece);
        if (m_onPiece)
            m_onPiece();
    }
    void EndText(bool complete) override { m_builder.EndText(complete); }

    TParagraphBuffer Take() { return m_builder.Take(); }

private:
    TParagraphBuilder m_builder;
    std::function<void()> m_onPiece;
};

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
    TBuilderTarget target(options, [&] {
        progress.Position.store(file.pos(), std::memory_order_relaxed);
        if (onPiece)
            onPiece();
    });
    // Bytes that are not valid in the encoding give an empty text rather than
    // a lossy one that a later save would write back damaged.
    record.Undecodable = !TBrnStreamer::LoadMemo(target, file, record.Encoding);
    record.Buffer = target.Take();
    if (record.DetectBreak)
        record.LineBreak = TBrnStreamer::GetBreakType(file, record.Encoding, kBreakSample);
}

void SaveTextFile(TStreamRecord& record, const std::function<void()>& onPiece)
{
    QSaveFile file(record.FileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError("Cannot save", record.FileName, file.errorString());
    record.Progress->Size = record.Snapshot.ContentLength();
    const TSnapshotSource source(record.Snapshot, record.LineBreakKind, *record.Progress, onPiece);
    TBrnStreamer::SaveMemo(source, file, record.WithBOM, record.Encoding, &record.Replaced);
    // Until here the old file is untouched; an exception drops the temporary file.
    if (!file.commit())
        ThrowFileError("Cannot save", record.FileName, file.errorString());
}

void LoadThreadProc(const std::shared_ptr<TStreamRecord>& record)
{
    RunOnWorker<&LoadTextFile>(record);
}

void SaveThreadProc(const std::shared_ptr<TStreamRecord>& record)
{
    RunOnWorker<&SaveTextFile>(record);
}
