#include "core/codec/BrnStreamer.h"
#include "core/codec/ParagraphList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

QStringList Load(const QByteArray& bytes, int encoding, bool* ok = nullptr)
{
    TParagraphList list;
    const bool loaded = TBrnStreamer::LoadMemo(list, QByteArrayView(bytes), encoding);
    if (ok)
        *ok = loaded;
    return list.ToStringList();
}

QStringList LoadStream(const QByteArray& bytes, int encoding, bool* ok = nullptr, qint64 skip = 0, qint64 maxBytes = -1)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(skip);
    TParagraphList list;
    const bool loaded = TBrnStreamer::LoadMemo(list, buffer, encoding, maxBytes);
    if (ok)
        *ok = loaded;
    return list.ToStringList();
}

QByteArray Save(const QStringList& paragraphs, int lineBreak, int encoding, bool withBOM, qsizetype* replaced = nullptr)
{
    TParagraphList list(paragraphs, lineBreak);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(TBrnStreamer::SaveMemo(list, buffer, withBOM, encoding, replaced));
    return out;
}

// A device whose writes fail, as a full disk does.
class TFailingDevice : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

// A device that reads as a file of /proc does, or one that another program
// writes while it is read: its size says one thing, its reads another. A
// read hands out at most Step bytes; AfterRead runs after each.
class TChangingDevice : public QIODevice
{
public:
    QByteArray Data;
    qint64 ReportedSize = 0;
    qint64 Step = 3;
    std::function<void(TChangingDevice&)> AfterRead;

    qint64 size() const override { return ReportedSize; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::clamp<qint64>(Data.size() - pos(), 0, std::min(maxSize, Step));
        std::memcpy(data, Data.constData() + pos(), size_t(n));
        if (AfterRead)
            AfterRead(*this);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

TEST(BrnStreamer, DetectsEncodings)
{
    QByteArray lateMultiByte(16384, 'a');
    lateMultiByte.append(Hex("C3 A9"));
    QByteArray multiByteAtWindowEnd(16382, 'a');
    multiByteAtWindowEnd.append(Hex("C3 A9"));
    QByteArray multiByteCutByWindow(16383, 'a');
    multiByteCutByWindow.append(Hex("C3 A9"));
    QByteArray lateLatin1(16384, 'a');
    lateLatin1.append(Hex("E9"));

    struct Row { const char* Name; QByteArray Bytes; int Encoding; };
    const Row rows[] = {
        {"empty", QByteArray(), ekUTF8},
        {"mark only", Hex("EF BB BF"), ekUTF8},
        {"two bytes C3 A9", Hex("C3 A9"), ekUTF8},
        {"ASCII and a Latin-1 letter", Hex("61 62 63 E9"), ekAnsi},
        {"ASCII only", QByteArray("plain text\r\n"), ekUTF8},
        {"first multi-byte beyond 16384", lateMultiByte, ekUTF8},
        {"Latin-1 letter beyond 16384: left to the decode", lateLatin1, ekUTF8},
        {"valid sequence ending the window", multiByteAtWindowEnd, ekUTF8},
        {"sequence cut by the window", multiByteCutByWindow, ekUTF8},
        {"valid sequences, then a Latin-1 letter", Hex("C3 A9 61 E9 61"), ekAnsi},
        {"stray continuation byte", Hex("61 80"), ekAnsi},
        {"a sequence cut by the end of the file", Hex("61 C3"), ekAnsi},
        {"overlong C0 80", Hex("C0 80 61"), ekAnsi},
        {"four-byte sequence", Hex("F0 9F 98 80"), ekUTF8},
        {"E0 needs A0-BF next", Hex("E0 80 80"), ekAnsi},
        {"ED refuses surrogates", Hex("ED A0 80"), ekAnsi},
        {"F4 beyond U+10FFFF", Hex("F4 90 80 80"), ekAnsi},
        {"one continuation too many", Hex("C3 A9 A9"), ekAnsi},
        {"UTF-16LE mark", Hex("FF FE 41 00"), ekUTF16LE},
        {"UTF-16BE mark", Hex("FE FF 00 41"), ekUTF16BE},
        {"one byte", Hex("FF"), ekAnsi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TBrnStreamer::DetectEncoding(QByteArrayView(row.Bytes)), row.Encoding);
        // The stream form gives the same and leaves the position where it was.
        QByteArray copy = QByteArray("xx") + row.Bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(2);
        EXPECT_EQ(TBrnStreamer::DetectEncoding(buffer), row.Encoding);
        EXPECT_EQ(buffer.pos(), 2);
    }
}

TEST(BrnStreamer, LoadsEveryEncoding)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Row { const char* Name; QByteArray Bytes; int Encoding; bool Ok; QStringList Paragraphs; };
    const Row rows[] = {
        {"empty UTF-8", QByteArray(), ekUTF8, true, {""}},
        {"empty UTF-16LE", QByteArray(), ekUTF16LE, true, {""}},
        {"empty UTF-16BE", QByteArray(), ekUTF16BE, true, {""}},
        {"empty ANSI", QByteArray(), ekAnsi, true, {""}},
        {"mark only", Hex("EF BB BF"), ekUTF8, true, {""}},
        {"only the first mark is skipped", Hex("EF BB BF EF BB BF 61"), ekUTF8, true, {QStringLiteral("\uFEFFa")}},
        {"UTF-16LE A", Hex("FF FE 41 00"), ekUTF16LE, true, {"A"}},
        {"UTF-16BE A", Hex("FE FF 00 41"), ekUTF16BE, true, {"A"}},
        {"UTF-16LE without mark", Hex("41 00 42 00"), ekUTF16LE, true, {"AB"}},
        {"odd last byte dropped", Hex("FF FE 41 00 42"), ekUTF16LE, true, {"A"}},
        {"UTF-16BE with U+0000 inside", Hex("FE FF 00 61 00 00 01 00 00 62"), ekUTF16BE, true,
         {Units({u'a', 0, 0x0100, u'b'})}},
        {"four-byte UTF-8", Hex("61 F0 9F 98 80 62"), ekUTF8, true, {QStringLiteral("a") + emoji + u'b'}},
        {"UTF-8 NUL kept", Hex("61 00 62"), ekUTF8, true, {Units({u'a', 0, u'b'})}},
        {"UTF-8 breaks", QByteArray("a\r\nb\rc\nd\n"), ekUTF8, true, {"a", "b", "c", "d", ""}},
        {"LF CR is two breaks", QByteArray("a\n\rb"), ekUTF8, true, {"a", "", "b"}},
        {"ANSI in the system page", Hex("61 80 E9"), ekAnsi, true, {QStringLiteral("a€é")}},
        {"ANSI has no mark to skip", Hex("EF BB BF"), ekAnsi, true, {QStringLiteral("ï»¿")}},
        {"invalid UTF-8 fails", Hex("61 C3 28"), ekUTF8, false, {""}},
        {"UTF-8 cut at the end fails", Hex("61 E2 82"), ekUTF8, false, {""}},
        {"lone surrogate in UTF-8 fails", Hex("ED A0 80"), ekUTF8, false, {""}},
        {"lone surrogate in UTF-16 is kept", Hex("00 D8 61 00"), ekUTF16LE, true, {Units({0xD800, u'a'})}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        bool ok = !row.Ok;
        EXPECT_EQ(Load(row.Bytes, row.Encoding, &ok), row.Paragraphs);
        EXPECT_EQ(ok, row.Ok);
        ok = !row.Ok;
        EXPECT_EQ(LoadStream(row.Bytes, row.Encoding, &ok), row.Paragraphs);
        EXPECT_EQ(ok, row.Ok);
    }
}

// A UTF-16 text of an odd length ends in half a unit that no character holds:
// the load leaves it out and says so, once, whichever way the bytes come in
// (whole, from a stream, or a few bytes a read so that a byte is carried from
// piece to piece), so that the user can be told before a save writes the file
// one byte shorter.
TEST(BrnStreamer, AUtf16TextsOddLastByteIsDroppedAndReported)
{
    struct TOddByteTarget : TParagraphList
    {
        void DroppedOddByte() override { ++Dropped; }
        int Dropped = 0;
    };
    struct Row { const char* Name; QByteArray Bytes; int Encoding; QString Text; int Dropped; };
    const Row rows[] = {
        {"LE with mark", Hex("FF FE 61 00 62 00 63"), ekUTF16LE, QStringLiteral("ab"), 1},
        {"BE with mark", Hex("FE FF 00 61 00 62 00"), ekUTF16BE, QStringLiteral("ab"), 1},
        {"LE without mark", Hex("61 00 62 00 63"), ekUTF16LE, QStringLiteral("ab"), 1},
        {"BE without mark", Hex("00 61 00 62 00"), ekUTF16BE, QStringLiteral("ab"), 1},
        {"a mark and one byte", Hex("FF FE 61"), ekUTF16LE, QString(), 1},
        {"even LE", Hex("FF FE 61 00 62 00"), ekUTF16LE, QStringLiteral("ab"), 0},
        {"even BE without mark", Hex("00 61 00 62"), ekUTF16BE, QStringLiteral("ab"), 0},
        {"odd UTF-8 is whole", QByteArray("abc"), ekUTF8, QStringLiteral("abc"), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TOddByteTarget whole;
        ASSERT_TRUE(TBrnStreamer::LoadMemo(whole, QByteArrayView(row.Bytes), row.Encoding));
        EXPECT_EQ(whole.Text(), row.Text);
        EXPECT_EQ(whole.Dropped, row.Dropped);

        QByteArray copy = row.Bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TOddByteTarget streamed;
        ASSERT_TRUE(TBrnStreamer::LoadMemo(streamed, buffer, row.Encoding));
        EXPECT_EQ(streamed.Text(), row.Text);
        EXPECT_EQ(streamed.Dropped, row.Dropped);

        TChangingDevice trickle;
        trickle.Data = row.Bytes;
        trickle.ReportedSize = row.Bytes.size();
        ASSERT_TRUE(trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        TOddByteTarget pieces;
        ASSERT_TRUE(TBrnStreamer::LoadMemo(pieces, trickle, row.Encoding));
        EXPECT_EQ(pieces.Text(), row.Text);
        EXPECT_EQ(pieces.Dropped, row.Dropped);
    }

    // A text of several read pieces, each ending in half a unit that the next
    // one completes: only the end of the text drops a byte.
    QByteArray longer = Hex("FF FE");
    for (int i = 0; i < 20; ++i)
        longer += Hex("61 00");
    longer += Hex("7A");
    TChangingDevice trickle;
    trickle.Data = longer;
    ASSERT_TRUE(trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TOddByteTarget pieces;
    ASSERT_TRUE(TBrnStreamer::LoadMemo(pieces, trickle, ekUTF16LE));
    EXPECT_EQ(pieces.Text(), QString(20, u'a'));
    EXPECT_EQ(pieces.Dropped, 1);
}

// A file can be valid UTF-8 in the part the detection reads and invalid later:
// the load must fail rather than decode it lossily, so that the file is reopened
// as ANSI with its bytes intact.
TEST(BrnStreamer, InvalidUtf8AfterTheDetectionWindowFailsTheLoad)
{
    QByteArray bytes = Hex("C3 A9");
    bytes.append(QByteArray(20000, 'x'));
    bytes.append(Hex("FF"));
    bytes.append("tail");
    EXPECT_EQ(TBrnStreamer::DetectEncoding(QByteArrayView(bytes)), ekUTF8);
    bool ok = true;
    EXPECT_EQ(LoadStream(bytes, ekUTF8, &ok), QStringList{""});
    EXPECT_FALSE(ok);
    // The same bytes as ANSI keep every byte.
    const QString ansi = Load(bytes, ekAnsi, &ok).join(QString());
    EXPECT_TRUE(ok);
    EXPECT_EQ(TBrnStreamer::EncodeText(ansi, ekAnsi, false), bytes);
}

TEST(BrnStreamer, LoadStartsAtThePositionAndStopsAtTheLimit)
{
    const QByteArray bytes = QByteArray("HEAD") + Hex("EF BB BF") + QByteArray("one\ntwo") + Hex("FF FE 00 00");
    bool ok = false;
    EXPECT_EQ(LoadStream(bytes, ekUTF8, &ok, 4, 3 + 7), (QStringList{"one", "two"}));
    EXPECT_TRUE(ok);
    // A limit inside the mark leaves no text.
    EXPECT_EQ(LoadStream(bytes, ekUTF8, &ok, 4, 2), QStringList{""});
    EXPECT_TRUE(ok);
}

// A stream is read to its end, not to its size: a file of /proc reads 0,
// and a file may grow or shrink while it is read.
TEST(BrnStreamer, LoadReadsToTheEndWhateverTheSizeSays)
{
    TChangingDevice proc;
    proc.Data = QByteArray("processor\t: 0\nmodel name\t: caf\xC3\xA9\n");
    ASSERT_TRUE(proc.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(TBrnStreamer::DetectEncoding(proc), ekUTF8);
    EXPECT_EQ(TBrnStreamer::GetBreakType(proc, ekUTF8, 5120), btLF);
    EXPECT_EQ(proc.pos(), 0);
    TParagraphList list;
    ASSERT_TRUE(TBrnStreamer::LoadMemo(list, proc, ekUTF8));
    EXPECT_EQ(list.ToStringList(), (QStringList{"processor\t: 0", QString::fromUtf8("model name\t: café"), ""}));

    TChangingDevice growing;
    growing.Data = "one\n";
    growing.ReportedSize = 4;
    growing.AfterRead = [](TChangingDevice& device) {
        if (device.Data.size() < 12)
            device.Data += "two\n";
    };
    ASSERT_TRUE(growing.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TParagraphList grown;
    ASSERT_TRUE(TBrnStreamer::LoadMemo(grown, growing, ekUTF8));
    EXPECT_EQ(grown.ToStringList(), (QStringList{"one", "two", "two", ""}));

    TChangingDevice shrinking;
    shrinking.Data = "one\ntwo\n";
    shrinking.ReportedSize = 100;
    shrinking.AfterRead = [](TChangingDevice& device) { device.Data.truncate(5); };
    ASSERT_TRUE(shrinking.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TParagraphList shrunk;
    ASSERT_TRUE(TBrnStreamer::LoadMemo(shrunk, shrinking, ekUTF8));
    EXPECT_EQ(shrunk.ToStringList(), (QStringList{"one", "t"}));

    // A limit still ends the read.
    TChangingDevice limited;
    limited.Data = "one\ntwo\n";
    ASSERT_TRUE(limited.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TParagraphList head;
    ASSERT_TRUE(TBrnStreamer::LoadMemo(head, limited, ekUTF8, 5));
    EXPECT_EQ(head.ToStringList(), (QStringList{"one", "t"}));
}

// The decoder reads a stream in pieces and decodes each piece in smaller
// spans: a character or a CR LF that such a boundary cuts must arrive whole,
// at every offset around the boundaries.
TEST(BrnStreamer, CharactersAndBreaksCutByTheDecodersPiecesArriveWhole)
{
    const QByteArray cuts[] = {Hex("C3 A9"), Hex("E2 82 AC"), Hex("F0 9F 98 80"), QByteArray("\r\n")};
    for (const qsizetype boundary : {qsizetype(1) << 14, qsizetype(1) << 20}) {
        for (const QByteArray& cut : cuts) {
            for (qsizetype shift = -3; shift <= 1; ++shift) {
                QByteArray bytes(boundary + shift, 'a');
                bytes.append(cut).append("tail\r").append(QByteArray(100, 'b')).append("\n");
                SCOPED_TRACE(testing::Message() << boundary << " " << cut.toHex().constData() << " " << shift);
                const QStringList expected = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
                bool ok = false;
                EXPECT_EQ(LoadStream(bytes, ekUTF8, &ok), expected);
                EXPECT_TRUE(ok);
            }
        }
    }
}

// A part of a file after its start keeps a mark at its position as text.
TEST(BrnStreamer, LoadOfALaterPartKeepsAMarkAsText)
{
    QByteArray copy = QByteArray("a\n") + Hex("EF BB BF") + QByteArray("b");
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(2);
    TParagraphList list;
    EXPECT_TRUE(TBrnStreamer::LoadMemo(list, buffer, ekUTF8, 4, false));
    EXPECT_EQ(list.ToStringList(), QStringList{QStringLiteral("\uFEFFb")});
}

TEST(BrnStreamer, BreakTypes)
{
    struct Row { const char* Name; QByteArray Sample; int Encoding; int Expected; };
    const Row rows[] = {
        {"CR first decides", Hex("61 0D 62 0A"), ekAnsi, btCR},
        {"CR LF", Hex("61 0D 0A"), ekUTF8, btCRLF},
        {"LF", Hex("61 0A 0D"), ekAnsi, btLF},
        {"CR at the end of the sample", Hex("61 0D"), ekAnsi, btCR},
        {"no break", Hex("61 62"), ekAnsi, btNone},
        {"empty", QByteArray(), ekAnsi, btNone},
        {"NUL inside", Hex("61 0D 0A 00 62"), ekAnsi, btStopped},
        {"wide without a break", Hex("FF FE 61 00 62 00"), ekUTF16LE, btCRLF},
        {"wide CR LF", Hex("FF FE 61 00 0D 00 0A 00"), ekUTF16LE, btCRLF},
        {"wide CR", Hex("FE FF 00 61 00 0D 00 62"), ekUTF16BE, btCR},
        {"wide LF", Hex("FE FF 00 0A"), ekUTF16BE, btLF},
        // U+0100 holds a byte 01, U+010A a byte 0A, U+0D0A both 0D and 0A: none
        // of them is a break or the end of the sample.
        {"wide U+0100 then CR LF", Hex("FF FE 00 01 0D 00 0A 00"), ekUTF16LE, btCRLF},
        {"wide U+010A is no break", Hex("FF FE 0A 01 61 00"), ekUTF16LE, btCRLF},
        {"wide U+0D0A is no break", Hex("FE FF 0D 0A 00 0A"), ekUTF16BE, btLF},
        {"wide U+0000", Hex("FF FE 61 00 00 00 0A 00"), ekUTF16LE, btStopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TBrnStreamer::GetBreakType(QByteArrayView(row.Sample), row.Encoding), row.Expected);
    }
    // Where the scan stops, the break it saw before is told.
    int seen = -1;
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("61 0D 0A 00 0A"), ekAnsi, &seen), btStopped);
    EXPECT_EQ(seen, btCRLF);
    // Where none came before the NUL, the first one after it.
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("00 0A"), ekAnsi, &seen), btStopped);
    EXPECT_EQ(seen, btLF);
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("61 00 62 0D 63 0D 0A"), ekAnsi, &seen), btStopped);
    EXPECT_EQ(seen, btCR);
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("FE FF 00 00 00 0D 00 0A"), ekUTF16BE, &seen), btStopped);
    EXPECT_EQ(seen, btCRLF);
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("61 00 62"), ekAnsi, &seen), btStopped);
    EXPECT_EQ(seen, btNone);
    EXPECT_EQ(TBrnStreamer::GetBreakType(Hex("FF FE 0D 00 00 00 0A 00"), ekUTF16LE, &seen), btStopped);
    EXPECT_EQ(seen, btCR);
}

TEST(BrnStreamer, BreakTypeReadsTheSampleFromTheStartAndKeepsThePosition)
{
    QByteArray bytes = QByteArray("abc\ndef\r\n") + QByteArray(6000, 'x') + "\r";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(6);
    EXPECT_EQ(TBrnStreamer::GetBreakType(buffer, ekAnsi, 5120), btLF);
    EXPECT_EQ(buffer.pos(), 6);
    EXPECT_EQ(TBrnStreamer::GetBreakType(buffer, ekAnsi, 3), btNone); // the sample is cut before the break

    QBuffer closed;
    EXPECT_THROW(TBrnStreamer::GetBreakType(closed, ekAnsi, 5120), EBrnStreamError);
}

TEST(BrnStreamer, SavesWithMarksAndBreaks)
{
    struct Row { const char* Name; QStringList Paragraphs; int LineBreak; int Encoding; bool WithBOM; QByteArray Bytes; qsizetype Replaced; };
    const Row rows[] = {
        {"LF UTF-8 with mark", {"a", "b"}, lbUnix, ekUTF8, true, Hex("EF BB BF 61 0A 62"), 0},
        {"kind 4 writes U+2028", {"a", "b"}, 4, ekUTF8, false, Hex("61 E2 80 A8 62"), 0},
        {"kind 3 writes CR LF", {"a", "b"}, 3, ekAnsi, false, Hex("61 0D 0A 62"), 0},
        {"CR", {"a", "", "b"}, lbMacintosh, ekAnsi, false, Hex("61 0D 0D 62"), 0},
        {"trailing empty paragraph", {"a", ""}, lbWindows, ekAnsi, false, Hex("61 0D 0A"), 0},
        {"UTF-16LE with mark", {"A"}, lbWindows, ekUTF16LE, true, Hex("FF FE 41 00"), 0},
        {"UTF-16BE with mark", {"A", "B"}, lbUnix, ekUTF16BE, true, Hex("FE FF 00 41 00 0A 00 42"), 0},
        {"ANSI has no mark", {"a"}, lbWindows, ekAnsi, true, Hex("61"), 0},
        {"ANSI replaces and counts", {QStringLiteral("a€中")}, lbWindows, ekAnsi, false, Hex("61 80 3F"), 1},
        {"UTF-8 four bytes", {QString::fromUtf8("\xF0\x9F\x98\x80")}, lbWindows, ekUTF8, false, Hex("F0 9F 98 80"), 0},
        {"UTF-8 lone surrogate", {Units({0xDC00})}, lbWindows, ekUTF8, false, Hex("EF BF BD"), 1},
        {"UTF-16 lone surrogate kept", {Units({0xDC00})}, lbWindows, ekUTF16LE, false, Hex("00 DC"), 0},
        {"empty document", {""}, lbWindows, ekUTF8, true, Hex("EF BB BF"), 0},
        {"ANSI: a pair counts once", {QString::fromUtf8("a\xF0\x9F\x98\x80")}, lbUnix, ekAnsi, false, Hex("61 3F"), 1},
        {"UTF-8 high surrogate before a break", {Units({0xD800}), "b"}, lbUnix, ekUTF8, false, Hex("EF BF BD 0A 62"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        qsizetype replaced = -1;
        EXPECT_EQ(Save(row.Paragraphs, row.LineBreak, row.Encoding, row.WithBOM, &replaced).toHex(' '),
                  row.Bytes.toHex(' '));
        EXPECT_EQ(replaced, row.Replaced);
        TParagraphList list(row.Paragraphs, row.LineBreak);
        EXPECT_EQ(TBrnStreamer::EncodeText(TBrnStreamer::JoinLines(list), row.Encoding, row.WithBOM).toHex(' '),
                  row.Bytes.toHex(' '));
        // What a save would replace is known before it writes.
        TUnencodableCounter counter(row.Encoding);
        for (qsizetype p = 0; p < row.Paragraphs.size(); ++p) {
            if (p > 0)
                counter.Break();
            counter.Add(row.Paragraphs[p]);
        }
        EXPECT_EQ(counter.Count(), row.Replaced);
    }
    // A pair cut between two pieces of one paragraph is one character.
    TUnencodableCounter cut(ekAnsi);
    cut.Add(Units({0xD83D}));
    cut.Add(Units({0xDE00}));
    EXPECT_EQ(cut.Count(), 1);
}

// The encoder writes a long text in pieces of 2^19 units. A surrogate pair cut
// by a piece's end is one character, at the first end and at the next one
// (which the half held back has moved): the bytes are those of the text
// encoded at once, with nothing replaced beyond what the encoding lacks.
TEST(BrnStreamer, PairsCutByTheEncodersPiecesAreWrittenWhole)
{
    constexpr qsizetype kPiece = qsizetype(1) << 19;
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (qsizetype shift : {0, 1}) {
        // The first pair's halves lie on the units kPiece - 1 and kPiece; the
        // second piece then starts a unit early, and ends before 2 * kPiece - 1.
        QString text = QString(kPiece - 1 + shift, u'a') + pair + QString(kPiece - 3, u'b') + pair + u"c";
        const QStringList paragraphs{text, QStringLiteral("d")};
        for (int encoding : {ekUTF8, ekUTF16LE, ekUTF16BE, ekAnsi}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", encoding " << encoding);
            qsizetype replaced = -1;
            const QByteArray bytes = Save(paragraphs, lbWindows, encoding, false, &replaced);
            qsizetype whole = -1;
            const QByteArray expected = TBrnStreamer::EncodeText(QString(text + u"\r\nd"), encoding, false, &whole);
            EXPECT_EQ(replaced, encoding == ekAnsi ? 2 : 0);
            EXPECT_EQ(whole, replaced);
            EXPECT_TRUE(bytes == expected) << "the bytes differ from " << bytes.size() << " / " << expected.size();
        }
    }
}

TEST(BrnStreamer, AFailingWriteThrows)
{
    TFailingDevice device;
    device.open(QIODevice::WriteOnly);
    TParagraphList list({"a"});
    try {
        TBrnStreamer::SaveMemo(list, device, true, ekUTF8);
        FAIL() << "no exception";
    } catch (const EBrnStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos);
    }
}

TEST(BrnStreamer, RefusesEncodingsItCannotReadOrWrite)
{
    TParagraphList list;
    QByteArray bytes("abc");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW(TBrnStreamer::LoadMemo(list, buffer, ekNone), std::invalid_argument);
    EXPECT_THROW(TBrnStreamer::SaveMemo(list, buffer, true, ekDetect), std::invalid_argument);
    EXPECT_EQ(bytes, QByteArray("abc"));
}

// Random documents (supplementary characters, NUL and characters of every
// plane included) survive a save and a load in every encoding and line break,
// through the stream and the in-memory forms. The large ones cross the pieces
// the codec reads and writes, so sequences and surrogate pairs are cut there.
TEST(BrnStreamer, RoundTripsEveryEncodingAndLineBreak)
{
    QRandomGenerator random(20261214);
    auto randomParagraphs = [&](int count, int maxLength, bool ansiOnly) {
        static const char16_t ansiChars[] = {u'a', u'Z', u'0', u' ', u'\t', u'€', u'é', u'ÿ', 0};
        QStringList paragraphs;
        for (int p = 0; p < count; ++p) {
            QString text;
            const int length = int(random.bounded(maxLength + 1));
            for (int i = 0; i < length; ++i) {
                if (ansiOnly) {
                    text.append(QChar(ansiChars[random.bounded(int(std::size(ansiChars)))]));
                    continue;
                }
                switch (random.bounded(6)) {
                case 0: text.append(QChar(char16_t(u'a' + random.bounded(26)))); break;
                case 1: text.append(QChar(0)); break;
                case 2: text.append(QChar(char16_t(0x100 + random.bounded(0x700)))); break;
                case 3: text.append(QChar(char16_t(0x3000 + random.bounded(0x5000)))); break;
                default: {
                    const char32_t cp = 0x10000 + random.bounded(0xF0000);
                    text.append(QChar::fromUcs4(cp));
                }
                }
            }
            paragraphs.append(text);
        }
        return paragraphs;
    };

    for (int encoding : {ekUTF8, ekUTF16LE, ekUTF16BE, ekAnsi}) {
        for (int lineBreak : {lbWindows, lbMacintosh, lbUnix}) {
            for (const auto& [count, maxLength] : {std::pair{1, 0}, std::pair{50, 40}, std::pair{300, 9000}}) {
                SCOPED_TRACE(testing::Message() << "encoding " << encoding << ", break " << lineBreak
                                                << ", paragraphs " << count);
                const QStringList paragraphs = randomParagraphs(count, maxLength, encoding == ekAnsi);
                qsizetype replaced = -1;
                const QByteArray bytes = Save(paragraphs, lineBreak, encoding, true, &replaced);
                EXPECT_EQ(replaced, 0);
                bool ok = false;
                EXPECT_EQ(LoadStream(bytes, encoding, &ok), paragraphs);
                EXPECT_TRUE(ok);
                EXPECT_EQ(Load(bytes, encoding, &ok), paragraphs);
                EXPECT_TRUE(ok);
            }
        }
    }
}

// The break detected in a saved file gives back the kind it was saved with, in
// every encoding, also with a character whose UTF-16 form holds a byte 01 first.
TEST(BrnStreamer, BreakTypeOfASavedFileGivesItsKind)
{
    for (int encoding : {ekUTF8, ekUTF16LE, ekUTF16BE, ekAnsi}) {
        for (int lineBreak : {lbWindows, lbMacintosh, lbUnix}) {
            const QStringList paragraphs = {encoding == ekAnsi ? QStringLiteral("é") : QStringLiteral("Ā"), "b"};
            const QByteArray bytes = Save(paragraphs, lineBreak, encoding, true);
            const int found = TBrnStreamer::GetBreakType(QByteArrayView(bytes), encoding);
            EXPECT_EQ(LineBreakKindFromBreakType(found, -1), lineBreak) << encoding;
        }
    }
}

TEST(BrnStreamer, SavedFilesReloadFromDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    TParagraphList list({QStringLiteral("Grüße"), QStringLiteral("日本"), QString()}, lbUnix);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        TBrnStreamer::SaveMemo(list, file, true, ekUTF16BE);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int encoding = TBrnStreamer::DetectEncoding(file);
    EXPECT_EQ(encoding, ekUTF16BE);
    EXPECT_EQ(TBrnStreamer::GetBreakType(file, encoding, 5120), btLF);
    TParagraphList loaded;
    EXPECT_TRUE(TBrnStreamer::LoadMemo(loaded, file, encoding));
    EXPECT_EQ(loaded.ToStringList(), list.ToStringList());
}

TEST(ParagraphList, SplitsPiecesAtEveryBreakKind)
{
    struct Row { const char* Name; QStringList Pieces; QStringList Paragraphs; };
    const Row rows[] = {
        {"nothing", {}, {""}},
        {"CR LF cut between pieces", {"a\r", "\nb"}, {"a", "b"}},
        {"CR then other text", {"a\r", "b"}, {"a", "b"}},
        {"CR then an empty piece then LF", {"a\r", "", "\nb"}, {"a", "b"}},
        {"final break", {"a\n"}, {"a", ""}},
        {"only breaks", {"\r\n\r\n"}, {"", "", ""}},
        {"mixed", {"x\ry\nz\r\n"}, {"x", "y", "z", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TParagraphList list({"old"});
        list.BeginText(10);
        for (const QString& piece : row.Pieces)
            list.AppendText(piece);
        list.EndText(true);
        EXPECT_EQ(list.ToStringList(), row.Paragraphs);
    }
    TParagraphList failed;
    failed.BeginText(4);
    failed.AppendText(u"a\nb");
    failed.EndText(false);
    EXPECT_EQ(failed.ToStringList(), QStringList{""});
}

TEST(BrnStreamer, SwapByteOrder)
{
    QString text = Units({0x0041, 0x1234, 0xFF00});
    TBrnStreamer::SwapByteOrder(text);
    EXPECT_EQ(text, Units({0x4100, 0x3412, 0x00FF}));
}
