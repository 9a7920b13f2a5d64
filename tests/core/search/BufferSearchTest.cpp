/*
 * Checks the byte search behind find and search in files, the lookup of the line around a hit, and
 * the reader that supplies a file's bytes. The search takes a pattern, a buffer, two options and a
 * start and end offset, and gives back the hit's offset with its line text, or nothing. A table
 * covers the ordinary rules, and separate tests cover folding, line ends and memory bounds. The
 * file tests open a file through a streamer, search the view it returns and then close it, which
 * ends that view.
 */
#include "core/search/BufferSearch.h"

#include "core/codec/BrnStreamer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <vector>

namespace {

// A start greater than the end asks for a backward search. Buffer and pattern are byte arrays
// rather than C strings, so that zero bytes can be part of them.
struct Case
{
    const char* Name;
    QByteArray Buffer;
    QByteArray Pattern;
    bool IgnoreCase;
    bool WholeWord;
    int64_t Start;
    int64_t End;
    int64_t Offset; // -1: no hit
    // A null pointer skips the check of the line text, while "" demands an empty one. Backward
    // hits have "" because they carry no line text.
    const char* Line; // the hit's line text
};

std::optional<TSearchResults> RunCase(const Case& c)
{
    return SearchBuffer(QByteArrayView(c.Pattern), QByteArrayView(c.Buffer), c.IgnoreCase, c.WholeWord, c.Start, c.End);
}

} // namespace

TEST(BufferSearch, Cases)
{
    // "cat" occurs at 0, 7, 11, 17, 21 and 26. As a whole word it must have no letter on either
    // side; digits and '_' do not count as letters. That rules out 7 (in "concat") and 21 (in
    // "cats") and leaves 0, 11, 17 and 26.
    const QByteArray words = "cat concat cat_ 7cat cats cat";
    // A hit must fit into the buffer: in "abcdef" the last place for "ef" is 6 - 2 = 4, so a start
    // of 5 finds nothing and an end of 1000 is cut back. A negative start counts as 0. A buffer
    // whose first byte is zero is not searched at all, though later zeros do no harm. Ignoring
    // case also trims the line text; an exact search keeps its blanks. Literals with zero bytes
    // need the explicit length, or they would end at the first zero.
    const Case cases[] = {
        {"two bytes at 2-3", "abcd", "cd", false, false, 0, 4, 2, "abcd"},
        {"other case, exact", "abCd", "cd", false, false, 0, 4, -1, ""},
        {"other case, folded", "abCd", "cd", true, false, 0, 4, 2, "abCd"},
        {"whole word at the start", words, "cat", false, true, 0, 100, 0, "cat concat cat_ 7cat cats cat"},
        {"letter before is skipped, '_' after is no letter", words, "cat", false, true, 1, 100, 11, nullptr},
        {"digit before is no letter", words, "cat", false, true, 12, 100, 17, nullptr},
        {"letter after is skipped, the end has no neighbour", words, "cat", false, true, 18, 100, 26, nullptr},
        {"last line without a break", "one\r\ntwo\r\nthree", "ee", false, false, 0, 100, 13, "three"},
        {"backward finds the nearest", "ab..xab..xab", "ab", false, false, 10, 0, 10, ""},
        {"backward from 10 to 0, hits at 2 and 7", "--xy---xy-----", "xy", false, false, 10, 0, 7, ""},
        {"backward honours the case option", "xY--", "xy", true, false, 3, 0, 0, ""},
        {"start beyond the last fit", "abcdef", "ef", false, false, 5, 10, -1, ""},
        {"end beyond the last fit is cut", "abcdef", "ef", false, false, 0, 1000, 4, "abcdef"},
        {"accented capitals fold in 1252", "x\xC9t\xE9", "\xE9T\xC9", true, false, 0, 4, 1, nullptr},
        {"pattern longer than the buffer", "ab", "abc", false, false, 0, 2, -1, ""},
        {"buffer starting with a zero byte", QByteArray("\0abc", 4), "abc", false, false, 0, 4, -1, ""},
        {"zero bytes later are searched", QByteArray("a\0bc", 4), "bc", false, false, 0, 4, 2, nullptr},
        {"case-insensitive line is trimmed", "x\n \tHello world \r\ny", "WORLD", true, false, 0, 100, 10, "Hello world"},
        {"case-sensitive line is not", "x\n \tHello world \r\ny", "world", false, false, 0, 100, 10, " \tHello world "},
        // A line ends at its own LF even when a CR follows later in the buffer.
        {"LF file with a CR further on", "one\nfind me\nthree\rlast", "find", false, false, 0, 100, 4, "find me"},
        // A blank pattern on a blank line gives an empty line, not the buffer.
        {"blank line stays empty", "text\n   \nmore", " ", true, false, 5, 100, 5, ""},
        {"hit on the last byte", "abc", "c", false, false, 0, 3, 2, "abc"},
        {"negative start", "abc", "a", false, false, -5, 3, 0, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TSearchResults> hit = RunCase(c);
        // No hit is compared as -1. A mismatch ends the test at this case, since the checks below
        // would have no valid hit to look at.
        ASSERT_EQ(hit ? hit->Offset : -1, c.Offset);
        if (hit && c.Line) {
            EXPECT_EQ(hit->LineText, QString::fromLatin1(c.Line));
        }
    }
}

TEST(BufferSearch, SearchInFilesWalksEveryHit)
{
    const QByteArray text = "Alpha beta\r\nALPHA gamma\r\nalphabet\r\n";
    std::vector<int64_t> offsets;
    QStringList lines;
    int64_t start = 0;
    // Uses the search as a caller walking through a file would: the loop ends when no hit is left.
    while (auto hit = SearchBuffer(QByteArrayView("alpha"), QByteArrayView(text), true, true, start, text.size())) {
        offsets.push_back(hit->Offset);
        lines << hit->LineText;
        // Stepping one byte past the hit is what ends the loop; the same start would find the same
        // hit for ever. The hits are at 0 and 12, and "alphabet" at 25 is refused because a letter
        // follows the pattern.
        start = hit->Offset + 1;
    }
    EXPECT_EQ(offsets, (std::vector<int64_t>{0, 12}));
    EXPECT_EQ(lines, (QStringList{u"Alpha beta"_qs, u"ALPHA gamma"_qs}));
}

TEST(BufferSearch, FoldTables)
{
    const TFoldTable& fold = Fold1252();
    for (int b = 0; b < 256; ++b) {
        // In code page 1252 a capital and its small letter are 0x20 apart in both ranges. 0xD7
        // lies between the accented capitals but is the multiplication sign, so it folds to
        // itself.
        const bool upper = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
        // Four capitals lie outside the two ranges; three are 0x10 below their small letters, and
        // 0x9F folds to 0xFF.
        const int expected = upper ? b + 0x20 : b == 0x8A ? 0x9A : b == 0x8C ? 0x9C : b == 0x8E ? 0x9E : b == 0x9F ? 0xFF : b;
        EXPECT_EQ(fold[b], expected) << b;
        EXPECT_EQ(FoldAscii()[b], b >= 0x41 && b <= 0x5A ? b + 0x20 : b) << b;
    }
    // UTF-8 text folded by ASCII only: a lead byte never matches another.
    const QByteArray utf8 = QString::fromUtf8("\xC3\x89t\xC3\xA9").toUtf8();
    // The text starts with the bytes C3 89 and the pattern with C3 A9. They are the capital and
    // small form of one letter, but the ASCII table leaves bytes above 127 alone, so they differ.
    EXPECT_FALSE(SearchBuffer(QByteArrayView("\xC3\xA9T"), QByteArrayView(utf8), true, false, 0, 10, FoldAscii()));
    // Turns the raw line into text. UTF-8 buffers need it because the search itself knows nothing
    // of the encoding.
    auto utf8Line = [](QByteArrayView line) { return QString::fromUtf8(line); };
    // The capital T folds to match the 't' at byte 2, after the two bytes of the accented letter;
    // C3 A9 then matches exactly.
    auto hit = SearchBuffer(QByteArrayView("T\xC3\xA9"), QByteArrayView(utf8), true, false, 0, 10, FoldAscii(), utf8Line);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Offset, 2);
    EXPECT_EQ(hit->LineText, QString::fromUtf8("\xC3\x89t\xC3\xA9"));
}

TEST(BufferSearch, LineAtOffset)
{
    const QByteArray text = "first\r\nsecond\rthird\nlast";
    struct Row { int64_t Offset; const char* Line; };
    // Offset 5 is the CR that ends "first" and still belongs to that line, but 6 is the LF of the
    // same break and gives an empty text. 24 equals the buffer size and is still accepted as the
    // end of "last"; 25 and -1 are outside.
    const Row rows[] = {{0, "first"}, {4, "first"}, {5, "first"}, {6, ""}, {7, "second"}, {14, "third"},
                        {20, "last"},  {24, "last"},  {25, ""},   {-1, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(GetLineAtOffset(QByteArrayView(text), row.Offset), QString::fromLatin1(row.Line)) << row.Offset;
    EXPECT_EQ(GetLineAtOffset(QByteArrayView(), 0), QString());
    // Without a converter the bytes are read as code page 1252, where 0x80 is the euro sign.
    EXPECT_EQ(GetLineAtOffset(QByteArrayView("\x80\xE9"), 1), QString::fromUtf8("\xE2\x82\xAC\xC3\xA9"));
}

// Exact-size heap buffers without a terminating zero: under AddressSanitizer a
// read past either end shows at once.
TEST(BufferSearch, NeverReadsPastTheBuffer)
{
    // Copies the bytes without the literal's terminating zero, into a block of just that size.
    auto exact = [](const char* bytes, size_t size) {
        auto* p = new uint8_t[size];
        std::memcpy(p, bytes, size);
        return std::unique_ptr<uint8_t[]>(p);
    };
    const auto buffer = exact("ab.ab", 5);
    const auto pattern = exact("ab", 2);
    const std::span<const uint8_t> buf(buffer.get(), 5);
    const std::span<const uint8_t> pat(pattern.get(), 2);
    for (bool ignoreCase : {false, true})
        for (bool wholeWord : {false, true}) {
            auto forward = SearchBuffer(pat, buf, ignoreCase, wholeWord, 0, 1000);
            // Both limits lie outside the five bytes and must be cut to them. The search runs
            // backward from the end, so it meets the hit at 3 before the one at 0.
            auto backward = SearchBuffer(pat, buf, ignoreCase, wholeWord, 1000, -1000);
            ASSERT_TRUE(forward && backward);
            EXPECT_EQ(forward->Offset, 0);
            EXPECT_EQ(backward->Offset, 3);
            // The buffer is shorter than the pattern here; the next two lines pass an empty buffer
            // and an empty pattern. None of these is an error, there is just no hit.
            EXPECT_FALSE(SearchBuffer(pat, buf.first(1), ignoreCase, wholeWord, 0, 5));
            EXPECT_FALSE(SearchBuffer(pat, std::span<const uint8_t>(), ignoreCase, wholeWord, 0, 5));
            EXPECT_FALSE(SearchBuffer(std::span<const uint8_t>(), buf, ignoreCase, wholeWord, 0, 5));
        }
    // A whole-word hit that ends on the very last byte has no neighbour after it.
    auto hit = SearchBuffer(pat, buf, true, true, 1, 5);
    ASSERT_TRUE(hit);
    // Starting at 1 passes over the first "ab". The hit covers bytes 3 and 4, so a look at the
    // following character would read byte 5, outside the block.
    EXPECT_EQ(hit->Offset, 3);
    EXPECT_EQ(hit->LineText, u"ab.ab"_qs);
    // An offset equal to the size is valid, but the byte at that place must not be read.
    EXPECT_EQ(GetLineAtOffset(buf, 5), u"ab.ab"_qs);
}

class MappedFile : public TempFoldersTest
{
};

TEST_F(MappedFile, OpenReadsTheWholeFileAndCloseFreesIt)
{
    const QString name = Folders().Path(u"hits.txt"_qs);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("needle in a haystack\nneedle again");
    file.close();

    TBrnStreamer streamer;
    const uint8_t* view = streamer.OpenMappedFile(name);
    ASSERT_NE(view, nullptr);
    // The first line has 20 characters and an LF, the second has 12: 21 + 12 = 33.
    ASSERT_EQ(streamer.MappedSize(), 33);
    auto hit = SearchBuffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("again"), 5),
                            std::span<const uint8_t>(view, size_t(streamer.MappedSize())), false, false, 0, 33);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->LineText, u"needle again"_qs);

    TBrnStreamer other;
    // A view can be closed only by the streamer that opened it, and just once; both the foreign
    // and the repeated close return false.
    EXPECT_FALSE(other.CloseMappedFile(view));
    EXPECT_TRUE(streamer.CloseMappedFile(view));
    EXPECT_FALSE(streamer.CloseMappedFile(view));
    EXPECT_EQ(streamer.MappedSize(), 0);

    // An empty file is an empty view, not a failure; a missing one fails.
    QFile empty(Folders().Path(u"empty.txt"_qs));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Success shows in the pointer, not in the size: an empty file has size 0 but still a view
    // that is not null.
    EXPECT_NE(streamer.OpenMappedFile(empty.fileName()), nullptr);
    EXPECT_EQ(streamer.MappedSize(), 0);
    EXPECT_EQ(streamer.OpenMappedFile(Folders().Path(u"missing.txt"_qs)), nullptr);
    EXPECT_FALSE(streamer.MappedError().isEmpty());
}

namespace {

// A file that says it is larger than what it gives: as if it were cut short by
// another program while it is read.
class TShrinkingDevice : public QBuffer
{
public:
    // QBuffer does not take ownership of the array, so the bytes must outlive the device.
    explicit TShrinkingDevice(QByteArray* bytes) : QBuffer(bytes) {}
    // For 1000 bytes the device claims 5096, while reading it still ends after 1000.
    qint64 size() const override { return QBuffer::size() + 4096; }
};

} // namespace

TEST_F(MappedFile, AFileThatShrinksWhileReadIsAnErrorForThatFile)
{
    QByteArray bytes(1000, 'x');
    TShrinkingDevice device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    TBrnStreamer streamer;
    // The bytes that did arrive are not handed out as a partial view: the result is null, the size
    // 0 and the reason is kept as text.
    EXPECT_EQ(streamer.OpenMappedFile(device), nullptr);
    EXPECT_EQ(streamer.MappedError(), u"The file became shorter while it was read."_qs);
    EXPECT_EQ(streamer.MappedSize(), 0);
}
