// Loading and saving, as both editor kinds do it around their own streaming
// routine, and the progress texts.

#include "editor/BrnCustomMemo.h"
#include "editor/LocalWait.h"
#include "editor/StreamWorker.h"

#include "core/codec/BrnStreamer.h"
#include "core/codec/TextEncoding.h"
#include "platform/ui/UpdateLock.h"

#include <QEventLoop>

#include <atomic>
#include <thread>
#include <utility>

bool TBrnCustomMemo::LoadFile(const QString& fileName, int kind)
{
    if (RefuseWhileBusy("LoadFile", fileName))
        return false;
    const std::shared_ptr<bool> alive = m_alive;
    const TWaitScope wait(*this);
    bool result = true;
    int step = 0;
    // Taken before the text is read: a write by another program while it
    // loads is then seen as a change on disk, not taken for the loaded text.
    const TDiskStamp stamp = TDiskStamp::Of(fileName);
    Streaming = true;
    try {
        DisableChangeEvent();
        SetMemoCursor(-11);
        m_memo.SetDisplayOnly(true);
        step = 1;
        SavedUndoLevel = m_memo.UndoMaxLevel();
        SavedUndoSpace = int(std::min<qint64>(m_memo.UndoMaxSpace(), INT_MAX));
        // The loaded text is not something to undo.
        m_memo.SetUndoMaxLevel(0);
        m_memo.SetUndoMaxSpace(0);
        step = 8;
        Loading = true;
        QString message;
        result = StreamThreadedFile(fileName, kind, message, false);
        if (!*alive)
            return false;
        if (result) {
            SetEncoding(kind);
            // The text is the file's now: within the code page of an ANSI
            // document, and nothing has been asked about it yet.
            m_codePageAsked = false;
            m_beyondCodePage = false;
            Utf8BOM = kind == ekUTF8 && LastLoadBOM;
            CalculateLineBreakFormat(LineBreakKind);
            Fire(OnFileLoaded, "OnFileLoaded", this);
            Loading = false;
            step = 9;
            m_memo.SetDisplayOnly(false);
        }
        m_memo.SetUndoMaxLevel(SavedUndoLevel);
        m_memo.SetUndoMaxSpace(SavedUndoSpace);
        SetMemoCursor(-4);
        step = 10;
        try {
            m_memo.SetParBackground(m_memo.ParagraphCount() - 1, GetClearLineColor());
        } catch (const std::exception&) {
        }
        step = 14;
        if (result) {
            SetFileName(fileName);
            NoteDiskFile(stamp);
        }
        EnableChangeEvent();
        step = 15;
        HighlightingApplied = false;
        step = 16;
        Streaming = false;
    } catch (const std::exception& error) {
        ResetUpdateLock();
        // The editor stays usable for what comes next: undo and the change
        // handler come back whatever failed.
        m_memo.SetUndoMaxLevel(SavedUndoLevel);
        m_memo.SetUndoMaxSpace(SavedUndoSpace);
        EnableChangeEvent();
        ReportStreamError(error, QStringLiteral("LoadFile, Error index: %1").arg(step));
    }
    return result;
}

bool TBrnCustomMemo::SaveFile(const QString& fileName, QString& message, int encodingIndex, int lineBreakKind)
{
    if (RefuseWhileBusy("SaveFile", fileName))
        return false;
    const std::shared_ptr<bool> alive = m_alive;
    const TWaitScope wait(*this);
    bool result = true;
    try {
        Streaming = true;
        SafeProcessMessages();
        if (!*alive)
            return false;
        // A compared view stays display only after the save.
        const bool displayOnly = m_memo.DisplayOnly();
        m_memo.SetDisplayOnly(true);
        int kind = EncodingKindFromIndex(encodingIndex, EncodingKind);
        SetLineBreakFormat(lineBreakKind);
        result = StreamThreadedFile(fileName, kind, message, true);
        if (!*alive)
            return false;
        if (result) {
            SetEncoding(kind);
            // While compared, the text written is the document's own: that
            // is what is saved now, and leaving the comparison finds it so.
            if (CompareMode) {
                CompareBackupModified = false;
                CompareBackupMarkShown = false;
            }
        } else {
            Fire(OnFileProblem, "OnFileProblem", this, int(fpSaveFailed));
        }
        m_memo.SetDisplayOnly(displayOnly);
        SetMemoCursor(-4);
        PrevLineBreakKind = lineBreakKind;
        CalculateLineBreakFormat(-1);
        Streaming = false;
    } catch (const std::exception& error) {
        result = false;
        SetMemoCursor(-4);
        LogError(error, QStringLiteral("SaveFile"));
    }
    return result;
}

namespace {

// About 8 MB of text: read in a few milliseconds, no wait is worth it.
qsizetype g_unencodableCountOnWorkerFrom = qsizetype(1) << 22;

qsizetype CountUnencodable(const TPlusSnapshot& text, int encodingKind)
{
    TUnencodableCounter counter(encodingKind);
    qsizetype current = 0;
    text.ForEachParagraph([&](qsizetype index, QStringView piece) {
        if (index != current) {
            counter.Break();
            current = index;
        }
        counter.Add(piece);
        return true;
    });
    return counter.Count();
}

} // namespace

void TBrnCustomMemo::SetUnencodableCountOnWorkerFrom(qsizetype length)
{
    g_unencodableCountOnWorkerFrom = length;
}

qsizetype TBrnCustomMemo::UnencodableCount(int encodingKind)
{
    // UTF-16 holds every character; the ANSI editor holds only what its code
    // page can, unless a UTF encoding let more in since it was loaded.
    if ((encodingKind != ekAnsi && encodingKind != ekUTF8) ||
        (MemoKind == mkAnsi && encodingKind == ekAnsi && !m_beyondCodePage))
        return 0;
    const TPlusSnapshot text = OwnTextSnapshot();
    if (text.TextLength() < g_unencodableCountOnWorkerFrom)
        return CountUnencodable(text, encodingKind);

    // A gigabyte takes seconds to read: the window answers meanwhile, and
    // the editor, busy, takes no edit that the count would not have seen.
    const std::shared_ptr<bool> alive = m_alive;
    const TWaitScope wait(*this);
    const bool wasBusy = std::exchange(Busy, true);
    QEventLoop loop;
    const auto done = std::make_shared<std::atomic<bool>>(false);
    const auto count = std::make_shared<qsizetype>(0);
    std::thread worker([text, encodingKind, done, count, quit = QuitLoopFromAnyThread(loop)] {
        *count = CountUnencodable(text, encodingKind);
        done->store(true, std::memory_order_release);
        quit();
    });
    if (!done->load(std::memory_order_acquire))
        loop.exec();
    // An application that is quitting may end the loop early.
    worker.join();
    if (*alive)
        Busy = wasBusy;
    return *count;
}

bool TBrnCustomMemo::SaveToFile(const QString& fileName)
{
    if (RefuseWhileBusy("SaveToFile", fileName))
        return false;
    const std::shared_ptr<bool> alive = m_alive;
    const TWaitScope wait(*this);
    Streaming = true;
    SetMemoCursor(-11);
    SafeProcessMessages();
    if (!*alive)
        return false;
    const bool displayOnly = m_memo.DisplayOnly();
    m_memo.SetDisplayOnly(true);
    bool result = false;
    m_savingCopy = true;
    try {
        int kind = EncodingKind;
        QString message;
        result = StreamThreadedFile(fileName, kind, message, true);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("SaveToFile"));
    }
    if (!*alive)
        return false;
    m_savingCopy = false;
    m_memo.SetDisplayOnly(displayOnly);
    SetMemoCursor(-4);
    Streaming = false;
    return result;
}

void TBrnCustomMemo::OnMemoProgress()
{
    if (!OnStreamProgress || !FileStream)
        return;
    const qint64 position = FileStream->Position.load(std::memory_order_relaxed);
    const qint64 size = FileStream->Size.load(std::memory_order_relaxed);
    if (StreamIsLoad) {
        if (size > 0 && position < size) {
            const int percent = int(position * 100 / size);
            Fire(OnStreamProgress, "OnStreamProgress", this, QStringLiteral("   Loading: %1%").arg(percent), -1,
                 percent);
        }
    } else if (m_memo.TextLength() > 0) {
        // Of the text written so far: never above 100, whatever the encoding.
        const int percent = size > 0 ? int(std::min<qint64>(position * 100 / size, 100)) : 0;
        Fire(OnStreamProgress, "OnStreamProgress", this, QStringLiteral("   Saving: %1%").arg(percent), -1, percent);
    }
}
