#pragma once
// The work of a file load or save, apart from any editor: reading and
// decoding a file into a paragraph buffer, and encoding a snapshot of a
// document into a file. The Unicode editor runs it on a worker thread that
// touches no widget; the ANSI editor runs it on its own thread.
//
// A save never writes over the file it replaces: the text goes into a
// temporary file in the same folder, which takes the old file's place only
// once it is complete. A failure at any point leaves the old file as it was.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusSnapshot.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// How far a running load or save has come, read by the user-interface thread
// while the worker advances it.
struct TStreamProgress
{
    std::atomic<qint64> Position{0}; // load: bytes read; save: text units written
    std::atomic<qint64> Size{0}; // load: the file's size; save: the text's length
};

// The parameter block of one load or save, shared by the two threads. The
// worker writes the results and then clears Busy (release); the
// user-interface thread reads them after it has seen Busy cleared (acquire).
struct TStreamRecord
{
    // In.
    QString FileName;
    int Encoding = 5; // an encoding kind; a load given 5 detects it and writes it back
    bool StopAtNul = false; // load: the text ends at its first NUL
    TBlockLimits Limits; // load: the blocks of the buffer, as the document keeps them
    bool DetectBreak = true; // load: find the line break of the first 5120 bytes
    // load: a file of at least twice this size is read in parts of at least
    // this size, split after line feeds, each decoded on a thread of its own
    qint64 MinPartBytes = qint64(8) << 20;
    // load: the parts at most; 0: one a processor, up to eight (tests set it,
    // so that a file is cut as often on any machine)
    int MaxParts = 0;
    TPlusSnapshot Snapshot; // save: the text
    int LineBreakKind = 0; // save: the codec's line-break kind
    bool WithBOM = true; // save: the encoding's byte-order mark goes first
    // Called on the worker after Busy was cleared, to wake the waiting thread.
    std::function<void()> Finished;

    // Out.
    int Result = 103; // 103 running, 0 done, 1 failed
    TParagraphBuffer Buffer; // load: the text
    // load: the line break found by TBrnStreamer::GetBreakType; where its
    // sample holds a NUL, the sample's first break, else LF
    int LineBreak = 0;
    int BreakKinds = 0; // load: every kind of line break the text holds (TBreakKindBits)
    bool HadBOM = false; // load: the file began with the encoding's byte-order mark
    bool Undecodable = false; // load: the bytes were not valid in the encoding; the text is empty
    bool DroppedOddByte = false; // load: a UTF-16 file's odd last byte, which no character holds, was left out
    qsizetype Replaced = 0; // save: characters the encoding could not hold
    std::exception_ptr Error;
    std::shared_ptr<TStreamProgress> Progress = std::make_shared<TStreamProgress>();
    std::atomic<bool> Busy{true};
};

// The steps themselves; they throw on failure. onPiece is called after each
// piece of text was read or written.
void LoadTextFile(TStreamRecord& record, const std::function<void()>& onPiece = {});
void SaveTextFile(TStreamRecord& record, const std::function<void()>& onPiece = {});

// The whole lines within the first maxBytes of a file of at least minBytes,
// decoded as a load in encoding (ekDetect: as detected from them) would
// decode them: UTF-8 or ANSI only. Nothing when the file is smaller, cannot
// be read, is in another encoding, has no line break there, or its first
// lines are not valid in the encoding.
std::optional<TParagraphBuffer> LoadFileHead(const QString& fileName, int encoding, qint64 minBytes,
                                             qint64 maxBytes, const TBuildOptions& options);

// The worker's entry points: the step, then Result, Error, Busy and Finished.
void LoadThreadProc(const std::shared_ptr<TStreamRecord>& record);
void SaveThreadProc(const std::shared_ptr<TStreamRecord>& record);
