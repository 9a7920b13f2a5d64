#pragma once

#include "core/codec/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QIODevice;

// A stream that could not be read or written, or a text that could not be
// decoded for a reason other than its bytes.
class EBrnStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the codec fills when it loads a document. The decoded text arrives in
// pieces, line breaks still in it; the target splits it into paragraphs at
// CR LF, CR and LF, and a CR LF may be cut between two pieces.
class IBrnTextTarget
{
public:
    virtual ~IBrnTextTarget() = default;
    // A new whole text begins; sizeHint is an upper bound of its UTF-16 length.
    virtual void BeginText(qsizetype sizeHint) = 0;
    virtual void AppendText(QStringView piece) = 0;
    // complete is false when the load failed: the target drops what it was
    // given and is left holding an empty text.
    virtual void EndText(bool complete) = 0;
    // The UTF-16 text ended in an odd byte, half a unit, which no character
    // holds and so was left out: a save of the text will not write it back.
    virtual void DroppedOddByte() {}
};

// What the codec reads when it saves a document: its paragraphs, in order, and
// the line-break kind that joins them.
class IBrnTextSource
{
public:
    virtual ~IBrnTextSource() = default;
    virtual qsizetype ParagraphCount() const = 0;
    // Calls visit with each paragraph in order (one paragraph may arrive as
    // several consecutive views); stops early when visit returns false.
    virtual void ForEachParagraph(const std::function<bool(qsizetype index, QStringView text)>& visit) const = 0;
    virtual qsizetype TextLength() const = 0; // sum of the paragraph lengths
    virtual int LineBreakKind() const = 0;
};

// Counts the characters that writing a text in an encoding would replace, as
// the save counts them (characters the code page lacks for ANSI, lone
// surrogates for UTF-8, none for UTF-16), before anything is written. The
// text comes in pieces; a surrogate pair may be cut between two of them.
class TUnencodableCounter
{
public:
    explicit TUnencodableCounter(int encoding) : m_encoding(encoding) {}
    void Add(QStringView piece);
    // A line break: a high surrogate left before it has no partner.
    void Break();
    qsizetype Count() const { return m_count + (m_highPending ? 1 : 0); }

private:
    int m_encoding;
    qsizetype m_count = 0;
    bool m_highPending = false;
};

// Reads the bytes of a text file into a document and writes a document back as
// bytes: encoding and line-break detection, byte-order marks, UTF-8, UTF-16 in
// either byte order and the ANSI code page. The static operations keep no
// state; a streamer object holds only the one file it has opened for a search
// in files, so each worker thread uses a streamer of its own.
class TBrnStreamer
{
public:
    // The UTF-8 test over the next 16384 bytes at most: true when they hold
    // no byte sequence that is invalid UTF-8 (ASCII and an empty view pass; a
    // sequence cut off by the end of the window counts against it only when
    // the window holds all that is left).
    // The position is kept.
    static bool IsUTF8Stream(QIODevice& stream);
    static bool IsUTF8Stream(QByteArrayView bytes);

    // 1 UTF-16LE and 2 UTF-16BE by their marks; else 0 UTF-8 when the first
    // 16384 bytes pass the UTF-8 test, else 3 ANSI. A file that fails UTF-8
    // only further on is found by the strict decode of LoadMemo, whose caller
    // loads it again as ANSI. The position is kept.
    static int DetectEncoding(QIODevice& stream);
    static int DetectEncoding(QByteArrayView bytes);

    // The first line break of the first sampleSize bytes of the stream, read from
    // position 0 whatever the current position (which is kept). UTF-16 (encoding
    // 1 or 2) is read as 16-bit units in its byte order, anything else as bytes.
    // Throws EBrnStreamError("GetBreakType: error.") when the read fails.
    // When the sample holds a NUL (btStopped), *firstBreak gets the first
    // break of the sample: the one before the NUL, or where none came before
    // it, the first one after it; btNone when the sample has none.
    static int GetBreakType(QIODevice& stream, int encoding, qint64 sampleSize, int* firstBreak = nullptr);
    static int GetBreakType(QByteArrayView sample, int encoding, int* firstBreak = nullptr);

    // Skips the byte-order mark of the encoding at the stream's position when it
    // is there; returns the number of bytes skipped.
    static int SkipBOM(QIODevice& stream, int encoding);
    static int BOMLength(QByteArrayView bytes, int encoding);

    // Reads from the current position to the end of the stream (or at most
    // maxBytes of it when maxBytes >= 0), skipping the encoding's byte-order
    // mark, and sets the target's whole text. Returns false, leaving the target
    // empty, when the bytes are not valid UTF-8 for encoding 0: such a file must
    // not be decoded lossily. A UTF-16 text's odd last byte is dropped, and
    // the target told of it (DroppedOddByte) before its text ends. Throws
    // EBrnStreamError when the stream fails and std::invalid_argument for an
    // encoding other than 0-3.
    static bool LoadMemo(IBrnTextTarget& editor, QIODevice& stream, int encoding, qint64 maxBytes = -1);
    // The same for a part of a file that does not begin it (the loader reads
    // large files in parts on several threads): a mark at the position is a
    // character of the text and stays.
    static bool LoadMemo(IBrnTextTarget& editor, QIODevice& stream, int encoding, qint64 maxBytes, bool skipBOM);
    static bool LoadMemo(IBrnTextTarget& editor, QByteArrayView bytes, int encoding);

    // Writes the source's paragraphs joined by its line break (none after the
    // last) at the stream's position, preceded by the encoding's byte-order mark
    // when withBOM is set. Characters the code page cannot hold (ANSI) and lone
    // surrogates (UTF-8) are replaced and counted in *replaced. Throws
    // EBrnStreamError when a write fails.
    static bool SaveMemo(const IBrnTextSource& editor, QIODevice& stream, bool withBOM, int encoding,
                         qsizetype* replaced = nullptr);

    // The source's paragraphs joined by its line break, in one text allocated once.
    static QString JoinLines(const IBrnTextSource& editor);

    // Whole texts in memory, for callers that have them so (the ANSI editor's
    // save through a Unicode buffer, mail bodies, snapshots).
    static bool DecodeBytes(QByteArrayView bytes, int encoding, QString& text); // no mark skipped
    static QByteArray EncodeText(QStringView text, int encoding, bool withBOM, qsizetype* replaced = nullptr);

    // Exchanges the two bytes of every UTF-16 unit, in place.
    static void SwapByteOrder(QString& text);
    static void SwapByteOrder(char16_t* units, qsizetype count);

    // The file that the search in files scans: its bytes, read whole into a
    // buffer the streamer owns until CloseMappedFile. The names are kept from
    // the days the file was mapped into memory; a mapping of a file that
    // another process truncates meanwhile would crash the reader, a copy of
    // its own cannot. Returns the bytes (MappedSize() of them) or nullptr when
    // the file cannot be opened or read whole, or when it shrank while it was
    // read; MappedError() then says why. A file opened before is closed first.
    const uint8_t* OpenMappedFile(const QString& fileName);
    // The same for a device that is already open for reading.
    const uint8_t* OpenMappedFile(QIODevice& device);
    // Frees the bytes; false when view is not what this streamer opened.
    bool CloseMappedFile(const uint8_t* view);
    qint64 MappedSize() const { return m_mapped.size(); }
    QString MappedError() const { return m_mappedError; }

private:
    QByteArray m_mapped;
    const uint8_t* m_mappedView = nullptr;
    QString m_mappedError;
};
