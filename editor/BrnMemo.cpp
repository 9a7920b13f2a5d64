#include "editor/BrnMemo.h"

#include "editor/LocalWait.h"
#include "editor/StreamWorker.h"

#include "core/codec/TextEncoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace {

// How often the progress of a running load or save is shown.
constexpr int kProgressInterval = 100;

// A file this large shows its first lines (up to kPreviewBytes, whole lines)
// while the rest loads.
constexpr qint64 kPreviewFromBytes = 4 * 1024 * 1024;
constexpr qint64 kPreviewBytes = 128 * 1024;

} // namespace

TBrnMemo::TBrnMemo(QWidget* parent) : TBrnMemoT<TPlusMemoU>(parent, mkUnicode)
{
    Create();
}

TBrnMemoAnsi::TBrnMemoAnsi(QWidget* parent) : TBrnMemoT<TPlusMemo>(parent, mkAnsi)
{
    Create();
}

bool TBrnCustomMemo::StreamOnWorker(const QString& fileName, int& kind, bool save)
{
    const std::shared_ptr<bool> alive = m_alive;
    bool endFired = false;
    bool paintingHeld = false;
    std::thread worker;
    try {
        Busy = true;
        Fire(OnStreamStart, "OnStreamStart", this);
        StreamIsLoad = !save;

        const auto record = std::make_shared<TStreamRecord>();
        record->FileName = fileName;
        record->Encoding = kind;
        if (save) {
            // The worker writes from a copy that later edits do not reach.
            record->Snapshot = OwnTextSnapshot();
            record->LineBreakKind = CodecLineBreakKind();
            record->WithBOM = SaveWithBOM(kind);
        } else {
            record->StopAtNul = m_memo.NullReplacement() == 0;
            record->Limits = m_memo.Document().Buffer().Limits();
            // Without a preview the editor shows nothing new until the
            // whole text is in.
            if (!ShowLoadPreview(fileName, kind)) {
                m_memo.BeginUpdate();
                paintingHeld = true;
            }
        }
        FileStream = record->Progress;

        // The wait: a local event loop, ended by the worker's wake-up call or,
        // should that be lost, by the progress timer seeing Busy cleared.
        QEventLoop loop;
        record->Finished = QuitLoopFromAnyThread(loop);
        QTimer progress;
        progress.setInterval(kProgressInterval);
        QObject::connect(&progress, &QTimer::timeout, &loop, [this, record, &loop] {
            OnMemoProgress();
            if (!record->Busy.load(std::memory_order_acquire))
                loop.quit();
        });
        worker = std::thread(save ? &SaveThreadProc : &LoadThreadProc, record);
        progress.start();
        if (record->Busy.load(std::memory_order_acquire))
            loop.exec();
        progress.stop();
        // The worker has finished, or an application that is quitting ended
        // the loop early: then this waits for the file, without events.
        worker.join();
        if (!*alive)
            return false;

        FileStream.reset();
        Busy = false;
        endFired = true;
        Fire(OnStreamEnd, "OnStreamEnd", this);
        if (record->Result != 0 && record->Error)
            std::rethrow_exception(record->Error);
        if (save) {
            LastSaveReplaced = record->Replaced;
            if (record->Replaced > 0)
                LogError(QStringLiteral("%1 characters could not be written in %2 and were replaced")
                             .arg(record->Replaced)
                             .arg(::EncodingName(record->Encoding)),
                         QStringLiteral("StreamThreadedFile"));
        } else {
            if (!paintingHeld) {
                m_memo.BeginUpdate();
                paintingHeld = true;
            }
            ShowingPreview = false;
            m_memo.Document().AdoptParagraphs(std::move(record->Buffer));
            LastLoadUndecodable = record->Undecodable;
            LastLoadBOM = record->HadBOM;
            LastLoadBreakKinds = record->BreakKinds;
            LastLoadOddByte = record->DroppedOddByte;
            LineBreakKind = LineBreakKindFromBreakType(record->LineBreak, LineBreakKind);
            kind = record->Encoding;
        }
        if (paintingHeld) {
            paintingHeld = false;
            m_memo.EndUpdate();
        }
        return record->Result == 0;
    } catch (const std::exception& error) {
        if (worker.joinable())
            worker.join();
        if (!*alive)
            return false;
        if (ShowingPreview) {
            // The editor was empty before the preview, and is again; an
            // unmodified one stays unmodified.
            ShowingPreview = false;
            m_memo.Document().AdoptParagraphs(TParagraphBuffer(m_memo.Document().Buffer().Limits()));
            if (m_unmodifiedBeforePreview)
                MarkSaved();
        }
        if (paintingHeld)
            m_memo.EndUpdate();
        return StreamFailed(error, endFired);
    }
}

bool TBrnCustomMemo::ShowLoadPreview(const QString& fileName, int kind)
{
    if (m_memo.Document().TextLength() != 0 || m_memo.ParagraphCount() != 1)
        return false;
    std::optional<TParagraphBuffer> preview =
        LoadFileHead(fileName, kind, kPreviewFromBytes, kPreviewBytes, m_memo.Document().TextBuildOptions());
    if (!preview)
        return false;
    m_unmodifiedBeforePreview = !IsModified();
    ShowingPreview = true;
    m_memo.Document().AdoptParagraphs(std::move(*preview));
    return true;
}

bool TBrnMemo::StreamThreadedFile(const QString& fileName, int& kind, QString&, bool save)
{
    return StreamOnWorker(fileName, kind, save);
}

bool TBrnMemoAnsi::StreamThreadedFile(const QString& fileName, int& kind, QString& message, bool save)
{
    if (!save) {
        // Every byte is a character of the code page: nothing to detect.
        // Whatever was asked for, the text is read as ANSI.
        int encoding = ekAnsi;
        const bool loaded = StreamOnWorker(fileName, encoding, false);
        if (loaded)
            kind = ekAnsi;
        return loaded;
    }
    bool result = true;
    bool endFired = false;
    try {
        Busy = true;
        Fire(OnStreamStart, "OnStreamStart", this);
        StreamIsLoad = !save;
        if (save && kind >= ekUTF8 && kind <= ekUTF16BE) {
            // The UTF encodings through a Unicode editor holding the same text.
            try {
                TBrnMemo copy;
                copy.SetEncoding(kind);
                // SaveFile has set the break asked for on the memo already;
                // LineBreakKind still names the old one until the save is over.
                copy.CalculateLineBreakFormat(CodecLineBreakKind());
                copy.Document().AdoptParagraphs(TParagraphBuffer(OwnTextBuffer()));
                copy.OnStreamError = [&message](TBrnCustomMemo*, const std::exception& error) {
                    message = QString::fromLocal8Bit(error.what());
                };
                QString copyMessage;
                result = copy.SaveFile(fileName, copyMessage, copy.EncodingIndex, copy.LineBreakKind);
                LastSaveReplaced = copy.LastSaveReplaced;
            } catch (const std::exception& error) {
                result = false;
                message = QString::fromLocal8Bit(error.what());
                LogError(error, QStringLiteral("StreamThreadedFile"));
            }
            // SaveFile sets the chosen encoding afterwards, and so reports it.
            // A failed save keeps the encoding, and a copy written by
            // SaveToFile leaves it alone.
            if (result && !m_savingCopy)
                SetEncoding(ekAnsi);
        } else {
            try {
                TStreamRecord record;
                record.FileName = fileName;
                record.Encoding = ekAnsi;
                record.Snapshot = OwnTextSnapshot();
                record.LineBreakKind = CodecLineBreakKind();
                FileStream = record.Progress;
                SaveTextFile(record, [this] { OnMemoProgress(); });
                LastSaveReplaced = record.Replaced;
            } catch (const std::exception& error) {
                result = false;
                ReportStreamError(error, QStringLiteral("StreamThreadedFile"));
                message = QString::fromLocal8Bit(error.what());
            }
        }
        FileStream.reset();
        endFired = true;
        Fire(OnStreamEnd, "OnStreamEnd", this);
        Busy = false;
        return result;
    } catch (const std::exception& error) {
        return StreamFailed(error, endFired);
    }
}
