/*
 * Finds, reads and replaces the split view's text that is stored behind a document's own text in
 * one file. Reading and writing both go through FindSplitLayout, which checks the fixed-size
 * trailer at the end of the file, then scans forward for the first separator; the offsets it
 * returns tell the reader what to decode and the writer how much to keep. The encoding argument
 * sets the width of the separator, while editorKind sets the form of the split text, so a one-byte
 * document can carry UTF-16 split text.
 */
#include "app/commands/SplitAttachment.h"

#include "core/codec/BrnStreamer.h"
#include "platform/codepage/CodePage.h"
#include "platform/posix/WholeFile.h"

#include <QFile>

#include <stdexcept>

namespace {

// The upper limit of one read, 65536 bytes, shared by the separator scan and the copy loop, so a
// long document is never held in memory whole.
constexpr qint64 kChunk = 1 << 16;

// Puts the device's position back when it goes.
class TKeepPosition
{
public:
    // Holds a reference, so the device must outlive this object. The destructor also runs when
    // FindSeparator throws, so the position is restored on that path too.
    explicit TKeepPosition(QIODevice& device) : m_device(device), m_position(device.pos()) {}
    ~TKeepPosition() { m_device.seek(m_position); }
    TKeepPosition(const TKeepPosition&) = delete;
    TKeepPosition& operator=(const TKeepPosition&) = delete;

private:
    QIODevice& m_device;
    qint64 m_position;
};

// Moves the device's position. A failed seek gives an empty array and a read near the end may give
// fewer bytes than asked, so callers compare the size or the content before using the result.
QByteArray ReadAt(QIODevice& file, qint64 at, qint64 count)
{
    if (!file.seek(at))
        return {};
    return file.read(count);
}

bool IsUtf16(int encoding)
{
    return encoding == ekUTF16LE || encoding == ekUTF16BE;
}

// The encoding the byte-order mark names, for a text whose encoding is not known.
int EncodingOfMark(QIODevice& file)
{
    const QByteArray head = ReadAt(file, 0, 2);
    if (head == QByteArrayView("\xFF\xFE", 2))
        return ekUTF16LE;
    if (head == QByteArrayView("\xFE\xFF", 2))
        return ekUTF16BE;
    // A text without a UTF-16 mark, UTF-8 included, ends up here. That is enough for
    // FindSplitLayout, which uses the answer only to choose between one-byte and two-byte units.
    return ekAnsi;
}

// The offset of the first separator (a zero byte, or a zero unit of unitSize
// 2 at an even distance from start) in [start, end); -1 when there is none.
qint64 FindSeparator(QIODevice& file, qint64 start, qint64 end, int unitSize)
{
    qint64 at = start;
    while (at < end) {
        // Whole units only, so a unit never straddles two reads.
        const qint64 want = std::min(kChunk, end - at) / unitSize * unitSize;
        if (want <= 0)
            break;
        const QByteArray piece = ReadAt(file, at, want);
        if (piece.size() != want)
            throw std::runtime_error("The file could not be read.");
        for (qsizetype i = 0; i + unitSize <= piece.size(); i += unitSize) {
            // Stepping by units matters: a UTF-16LE "A" before its separator is 41 00 00 00, and
            // the match must be at offset 2, not at the zero byte at offset 1.
            if (piece[i] == 0 && (unitSize == 1 || piece[i + 1] == 0))
                return at + i;
        }
        at += want;
    }
    return -1;
}

} // namespace

bool HasSplitMarker(QIODevice& file)
{
    const qint64 size = file.size();
    if (size <= SplitMarkerSize)
        return false;
    const TKeepPosition keep(file);
    // The comparison includes the length, so a short or failed read counts as no marker.
    return ReadAt(file, size - SplitMarkerSize, SplitMarkerSize) == QByteArrayView(SplitMarker, SplitMarkerSize);
}

std::optional<TSplitLayout> FindSplitLayout(QIODevice& file, int encoding)
{
    if (!HasSplitMarker(file))
        return std::nullopt;
    const TKeepPosition keep(file);
    const qint64 size = file.size();
    // The separator, the zero after the split text and the trailer at least.
    if (size < 2 + SplitTrailerSize)
        return std::nullopt;
    // For "abc" with the split text "xy" in one-byte form the file has 3+1+2+1+8+1+6 = 22 bytes,
    // so splitEnd is 22-15-1 = 6, the offset of the zero after "xy". The scan then gives TextEnd 3
    // and SplitStart 4.
    const qint64 splitEnd = size - SplitTrailerSize - 1;
    const QByteArray trailer = ReadAt(file, splitEnd, SplitTrailerSize + 1);
    // The size test must come first, since the two index reads need all 16 bytes.
    if (trailer.size() != SplitTrailerSize + 1 || trailer[0] != 0 || trailer[1 + SplitClassFieldSize] != 0)
        return std::nullopt;

    if (encoding == ekDetect)
        encoding = EncodingOfMark(file);
    const int unitSize = IsUtf16(encoding) ? 2 : 1;
    qint64 start = 0;
    if (unitSize == 2 && size >= 2) {
        const QByteArray head = ReadAt(file, 0, 2);
        if (head == QByteArrayView("\xFF\xFE", 2) || head == QByteArrayView("\xFE\xFF", 2))
            start = 2;
    }
    // The scan stops at splitEnd, so the zero bytes of the trailer are never taken for the
    // separator.
    const qint64 textEnd = FindSeparator(file, start, splitEnd, unitSize);
    if (textEnd < 0 || textEnd + unitSize > splitEnd)
        return std::nullopt;

    TSplitLayout layout;
    layout.TextEnd = textEnd;
    layout.SplitStart = textEnd + unitSize;
    layout.SplitEnd = splitEnd;
    layout.ClassField = trailer.mid(1, SplitClassFieldSize);
    return layout;
}

QByteArray SplitSeparator(int encoding)
{
    return QByteArray(IsUtf16(encoding) ? 2 : 1, '\0');
}

QByteArray EncodeSplitText(const QString& text, int editorKind)
{
    return TBrnStreamer::EncodeText(text, editorKind == 1 ? ekUTF16LE : ekAnsi, false);
}

QString DecodeSplitText(const QByteArray& bytes, int editorKind)
{
    bool utf16 = editorKind == 1;
    // The bytes overrule editorKind: 3 bytes for a Unicode editor are decoded as ANSI, and 41 00
    // for an ANSI editor as UTF-16LE.
    if (utf16 && bytes.size() % 2 != 0)
        utf16 = false;
    else if (!utf16 && bytes.size() % 2 == 0 && bytes.contains('\0'))
        utf16 = true;
    QString text;
    TBrnStreamer::DecodeBytes(bytes, utf16 ? ekUTF16LE : ekAnsi, text);
    return text;
}

QByteArray SplitClassField(const QString& className)
{
    QByteArray field = TCodePage::System().Encode(QStringView(className).left(SplitClassFieldSize));
    // Eight characters can encode to more than 8 bytes in a multi-byte code page. The field must
    // be exactly 8 bytes, because FindSplitLayout locates everything in the trailer by fixed
    // distances.
    field.truncate(SplitClassFieldSize);
    return field.leftJustified(SplitClassFieldSize, ' ');
}

QString SplitClassName(const QByteArray& field)
{
    QByteArray bytes = field;
    // trimmed() strips whitespace but not zero characters, so a field padded with zeros needs them
    // turned into blanks first.
    bytes.replace('\0', ' ');
    return TCodePage::System().Decode(bytes).trimmed();
}

QByteArray SplitAttachmentBytes(const QByteArray& splitText, const QString& className)
{
    QByteArray bytes = splitText;
    bytes.append('\0');
    bytes.append(SplitClassField(className));
    bytes.append('\0');
    bytes.append(SplitMarker, SplitMarkerSize);
    return bytes;
}

std::optional<TSplitContent> ReadSplitAttachment(const QString& fileName, int encoding, int editorKind)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const std::optional<TSplitLayout> layout = FindSplitLayout(file, encoding);
    if (!layout)
        return std::nullopt;
    const QByteArray bytes = ReadAt(file, layout->SplitStart, layout->SplitEnd - layout->SplitStart);
    // A short read is reported as an error and not passed on as a shorter split text.
    if (bytes.size() != layout->SplitEnd - layout->SplitStart)
        throw std::runtime_error(file.errorString().toStdString());
    return TSplitContent{layout->TextEnd, DecodeSplitText(bytes, editorKind), SplitClassName(layout->ClassField)};
}

bool WriteSplitAttachment(const QString& fileName, int encoding, const QString& splitText, int editorKind,
                          const QString& className, QString& error)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    try {
        const std::optional<TSplitLayout> layout = FindSplitLayout(in, encoding);
        // Without a valid layout the whole file counts as document text, even when it happens to
        // end in the marker.
        const qint64 textEnd = layout ? layout->TextEnd : in.size();

        TWholeFile out(fileName);
        if (!out.open(QIODevice::WriteOnly)) {
            error = out.Reason();
            return false;
        }
        in.seek(0);
        // Copying stops at textEnd, which drops an old attachment. The count goes down by what was
        // actually read, so short reads are fine; 70000 bytes may go as 65536 and 4464.
        for (qint64 left = textEnd; left > 0;) {
            const QByteArray piece = in.read(std::min(left, kChunk));
            if (piece.isEmpty()) {
                error = QStringLiteral("The file became shorter while it was read.");
                return false;
            }
            if (out.write(piece) != piece.size()) {
                error = out.Reason();
                return false;
            }
            left -= piece.size();
        }
        const QByteArray tail = SplitSeparator(encoding) +
                                SplitAttachmentBytes(EncodeSplitText(splitText, editorKind), className);
        // Commit runs only after every byte has been accepted; the earlier returns leave without
        // it, and so without replacing the file.
        if (out.write(tail) != tail.size() || !out.Commit()) {
            error = out.Reason();
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        // Catches, among others, the read error FindSeparator throws, so callers get it through
        // error like the other failures.
        error = QString::fromLocal8Bit(failure.what());
        return false;
    }
}
