#pragma once

// The split attachment: a document file may carry the text of its page's
// split view after its own text. From the start of the file:
//
//   the document's own text, as stored (N bytes)
//   the separator: one zero byte, two after a UTF-16 text
//   the split view's text: UTF-16LE without a mark from a Unicode editor,
//     code-page bytes from an ANSI editor
//   a zero byte
//   the split view's document class: 8 bytes, cut after 8 characters and
//     padded with blanks
//   a zero byte
//   the marker 02 4D 02 64 02 56
//
// A file carries an attachment when it is longer than the marker and ends in
// it. The reader finds N as the first separator in the document's text (no
// stored text holds a zero character) and everything else from the end, so
// the split text may hold zero bytes itself. Files written by the older
// scheme, N the character count of a one-byte text and one zero byte after
// it, read the same.

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

inline constexpr char SplitMarker[] = "\x02\x4D\x02\x64\x02\x56";
inline constexpr int SplitMarkerSize = 6;
inline constexpr int SplitClassFieldSize = 8;
// The class field, its zero byte and the marker.
inline constexpr int SplitTrailerSize = SplitClassFieldSize + 1 + SplitMarkerSize;

// Where the parts of an attachment lie in its file.
struct TSplitLayout
{
    qint64 TextEnd = 0; // N: the document's own text is [0, TextEnd)
    qint64 SplitStart = 0; // the split text is [SplitStart, SplitEnd)
    qint64 SplitEnd = 0;
    QByteArray ClassField; // the 8 bytes as stored
};

// Whether the file (open for reading) ends in the marker. The position is kept.
bool HasSplitMarker(QIODevice& file);

// The layout of the file's attachment when its document text is stored in
// the encoding (0 UTF-8, 1 UTF-16LE, 2 UTF-16BE, 3 ANSI; 5 takes the byte-order
// mark's word for it); nothing when the file has none or it does not hold
// together. The position is kept.
std::optional<TSplitLayout> FindSplitLayout(QIODevice& file, int encoding);

// The separator that follows a document text stored in the encoding.
QByteArray SplitSeparator(int encoding);

// The split text as an editor of the kind (1 Unicode, 2 ANSI) stores it and
// reads it back. The reader takes the bytes of the other form when they can
// only be that: zero bytes never stand in a one-byte text, and an odd length
// never in UTF-16.
QByteArray EncodeSplitText(const QString& text, int editorKind);
QString DecodeSplitText(const QByteArray& bytes, int editorKind);

// The class field of a class name: its first 8 characters in the code page,
// padded with blanks.
QByteArray SplitClassField(const QString& className);
// The class name of a field, blanks removed.
QString SplitClassName(const QByteArray& field);

// The whole attachment that follows the document's text and its separator.
QByteArray SplitAttachmentBytes(const QByteArray& splitText, const QString& className);

// What a file's attachment holds.
struct TSplitContent
{
    qint64 TextEnd = 0;
    QString Text;
    QString ClassName;
};

// Reads the attachment of the file for a split editor of the kind; nothing
// when the file has none. Throws std::runtime_error when the file cannot be
// read.
std::optional<TSplitContent> ReadSplitAttachment(const QString& fileName, int encoding, int editorKind);

// Writes the split text after the document's own text in the file (an
// attachment already there is replaced), through a temporary file that
// takes the file's place only once it is complete. False, with the file as it
// was and the reason in error, when that failed.
bool WriteSplitAttachment(const QString& fileName, int encoding, const QString& splitText, int editorKind,
                          const QString& className, QString& error);
