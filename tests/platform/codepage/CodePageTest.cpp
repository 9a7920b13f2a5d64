/*
 * Checks the conversion between single-byte code pages and UTF-16 from both sides. Pages are
 * looked up by number, or from a setting string, and then decode bytes and encode text. The main
 * rule is that decoding and encoding lose no byte, which needs a distinct character for every byte
 * of a page, even an undefined one. Text that a page cannot hold is replaced and counted instead.
 */
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <set>

TEST(CodePage, SupportsTheDocumentedPages)
{
    // QList compares element by element, so the ascending order is checked along with the numbers.
    const QList<int> expected = {437, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    EXPECT_EQ(TCodePage::Supported(), expected);
}

// Every byte of every page decodes to its own character and encodes back to
// itself, so an ANSI file survives a load and a save unchanged.
TEST(CodePage, EveryByteRoundTripsInEveryPage)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    for (int number : TCodePage::Supported()) {
        SCOPED_TRACE(number);
        const TCodePage* page = TCodePage::Find(number);
        ASSERT_NE(page, nullptr);
        const QString text = page->Decode(all);
        ASSERT_EQ(text.size(), 256);
        // If two bytes gave the same character, the set would be smaller than 256 and one of them
        // could not be encoded back.
        std::set<char16_t> distinct(text.utf16(), text.utf16() + 256);
        EXPECT_EQ(distinct.size(), 256u);
        // Starts at -1 so that the 0 below proves Encode wrote the count.
        qsizetype replaced = -1;
        EXPECT_EQ(page->Encode(text, &replaced), all);
        EXPECT_EQ(replaced, 0);
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(page->ToUnicode(uchar(b)), char16_t(b));
        // Decoded in bulk (ASCII runs go faster), unaligned and with a tail,
        // as byte by byte.
        const QByteArray mixed = QByteArray("plain ASCII text runs on for a while here, ") + all + all.left(37);
        // The text is 43 ASCII bytes, the 256 byte values and 37 more, 336 in all. Skipping 3
        // leaves 333 and shifts the start, so unit i belongs to byte i + 3.
        const QString bulk = page->Decode(QByteArrayView(mixed).sliced(3));
        ASSERT_EQ(bulk.size(), mixed.size() - 3);
        for (qsizetype i = 0; i < bulk.size(); ++i)
            ASSERT_EQ(bulk[i].unicode(), page->ToUnicode(uchar(mixed[i + 3]))) << i;
    }
}

TEST(CodePage, KnownCharacters)
{
    struct Row { int Page; unsigned char Byte; char16_t Unit; };
    const Row rows[] = {
        {1252, 0x80, u'\u20AC'}, // euro sign
        {1252, 0x81, 0x0081},     // undefined: the C1 control of the same value
        {1252, 0xE9, u'\u00E9'},
        {1250, 0x8A, u'\u0160'},
        {1251, 0xC0, u'\u0410'},
        {1253, 0xC1, u'\u0391'},
        {1255, 0xE0, u'\u05D0'},
        {1256, 0xC7, u'\u0627'},
        {874, 0xA1, u'\u0E01'},
        {437, 0xB0, u'\u2591'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Page);
        const TCodePage* page = TCodePage::Find(row.Page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ToUnicode(row.Byte), row.Unit);
        // The way back must give the same byte: on page 1252, 0x80 becomes U+20AC and U+20AC
        // becomes 0x80.
        EXPECT_EQ(page->FromUnicode(row.Unit), row.Byte);
    }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarksAndAreCounted)
{
    const TCodePage& page = *TCodePage::Find(1252);
    // Replaced counts characters, not UTF-16 units: in the first row only the Chinese character is
    // lost, since the euro sign has byte 0x80. Empty text must still set the count to 0.
    struct Row { QString Text; QByteArray Bytes; qsizetype Replaced; };
    const Row rows[] = {
        {QStringLiteral("a€中"), QByteArray("a\x80?"), 1},
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), QByteArray("x?y"), 1}, // a surrogate pair is one character
        {QString(QChar(0xD800)) + u'z', QByteArray("?z"), 1},            // a lone surrogate
        {QString(), QByteArray(), 0},
    };
    for (const Row& row : rows) {
        qsizetype replaced = -1;
        EXPECT_EQ(page.Encode(row.Text, &replaced), row.Bytes) << row.Text.toStdString();
        EXPECT_EQ(replaced, row.Replaced);
    }
    EXPECT_FALSE(page.CanEncode(U'\U0001F600'));
    EXPECT_TRUE(page.CanEncode(U'\u20AC'));
}

TEST(CodePage, ReadsTheSettingInItsForms)
{
    struct Row { const char16_t* Setting; int Number; };
    const Row rows[] = {
        {u"1250", 1250}, {u"cp1251", 1251}, {u"Windows-1255", 1255}, {u" 437 ", 437}, {u"CP874", 874},
        {u"", 0}, {u"65001", 0}, {u"latin1", 0}, {u"cp", 0},
    };
    for (const Row& row : rows) {
        // A setting that names no supported page gives a null pointer, written as 0 in the rows.
        // 65001 is a well-formed number but not in the supported list.
        const TCodePage* page = TCodePage::FromSetting(QStringView(row.Setting));
        EXPECT_EQ(page ? page->Number() : 0, row.Number) << QString::fromUtf16(row.Setting).toStdString();
    }
    // The variable can change the system page, so the default is checked only when it is unset; an
    // empty value counts as set.
    if (!qEnvironmentVariableIsSet("ORVANTA_CODEPAGE")) {
        EXPECT_EQ(TCodePage::System().Number(), 1252);
    }
}
