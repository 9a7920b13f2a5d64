#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

// The file extensions of the built-in document kinds, and the records that
// several parts of the program hand to each other.

// One document kind and its extensions, with the point, in upper case. The
// first extension is the kind's default.
struct TExtensionList
{
    const char* Kind; // the document-class name: "ASM" ... "PERL"
    std::span<const char* const> Extensions;
};

// The lists of the kinds, in the order ASM, C++, C#, PAS, JAVA, VB, PHP, JS,
// VBS, SQL, HTML, XML, X, PYTHON, PERL.
std::span<const TExtensionList> ExtensionLists();

// The extensions of a kind (case ignored); empty for an unknown kind.
std::span<const char* const> ExtensionsOfKind(QStringView kind);

// True when the extension (with its point) stands in the kind's list, case ignored.
bool KindHasExtension(QStringView kind, QStringView extension);

// The kind whose list holds the extension (with its point), case ignored;
// empty when no list holds it.
QString KindOfExtension(QStringView extension);

// The extensions the program supports out of the box, lower case and without
// the point. A new document class may not claim one of them.
std::span<const char* const> BuiltInExtensions();
bool IsBuiltInExtension(QStringView extension); // with or without the point, case ignored

// The difference notes of a line mark: "first <> second, " for every note,
// in order. A single note keeps its two texts as they are (sharing their
// characters with the lines compared) and is written out when read: a
// compare of two files that differ on every line notes every row of both
// sides, which written out would take four times the files' size again.
class TLineNotes
{
public:
    bool isEmpty() const { return m_state == sNone; }
    void Append(const QString& first, const QString& second);
    // The notes as they read.
    QString Text() const;

private:
    enum : uint8_t { sNone, sOne, sWritten };
    QString m_first; // written: the notes' text
    QString m_second;
    uint8_t m_state = sNone;
};

// A line mark of an editor: the compare view colours its lines with these.
struct TLineObj
{
    uint32_t MarkColor = 0; // background of the line (a TColor)
    uint32_t KindColor = 0; // colour of the kind of difference
    int32_t LineNumber = 0; // 1-based line in the source document; 0 for a filler line
    TLineNotes Notes;
};

// One entry of an editor's position history.
struct TUndoItem
{
    uint8_t Kind = 0; // 0: a caret position
    int SelStart = 0; // the caret position the entry restores
    int X = 0; // the caret's client coordinates when the entry was made
    int Y = 0;
};

// One search hit.
struct TSearchResults
{
    QString SearchText;
    QString FileName; // the file or document that holds the hit
    QString LineText; // the line that holds the hit
    int32_t OffsetLow = 0; // Offset split into halves, as the results tree keeps it
    int32_t OffsetHigh = 0;
    uint8_t Scope = 0;
    uint8_t FirstOfFile = 0; // marks the first hit of a file
    int64_t Offset = -1; // 0-based byte offset of the hit; -1 marks a file without a hit
    int64_t Line = 0; // 1-based line of the hit in its file; 0 when not known

    void SetOffset(int64_t offset)
    {
        Offset = offset;
        OffsetLow = int32_t(uint32_t(uint64_t(offset) & 0xFFFFFFFFu));
        OffsetHigh = int32_t(uint32_t(uint64_t(offset) >> 32));
    }
    int64_t SplitOffset() const { return int64_t((uint64_t(uint32_t(OffsetHigh)) << 32) | uint32_t(OffsetLow)); }
};

// The mark of a procedure block in the procedure list.
struct TLineProcData
{
    int BlockFirst = 0;
    int BlockLast = 0;
    int Column = 0;
    int BeforeEnd = 0;
    bool IsStart = false;
};
