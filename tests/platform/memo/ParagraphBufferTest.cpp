/*
 * Checks how text is split into paragraphs kept in blocks, how offsets map to positions under each
 * kind of line break, and how both hold up under edits. The larger tests compare the result with a
 * simpler computation: a build from the whole text, a plain string edited in step, or a parity
 * recounted from the first paragraph. TinyBlocks lets a few characters fill several blocks, and
 * CheckInvariants looks at the block structure, which equal text alone would not vouch for.
 */
#include "MemoTestSupport.h"

#include "platform/codepage/CodePage.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusStaticFormat.h"

#include <QRandomGenerator>

namespace {

QStringList BufferPars(const TParagraphBuffer& buffer)
{
    QStringList list;
    // Callers pass temporary buffers that die with the statement, so the list has to own copies of
    // the text.
    buffer.VisitForward(0, [&](qsizetype, QStringView p) {
        list.append(p.toString());
        return true;
    });
    return list;
}

} // namespace

TEST(ParagraphBuffer, SetTextSplitsAtEveryBreakKind)
{
    // A break separates paragraphs, so n breaks give n + 1 of them: an empty text is one empty
    // paragraph, and a final break leaves an empty one behind it.
    const struct {
        QString text;
        QStringList paragraphs;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}}, // LF, then CR
        {"a\r\r\nb", {"a", "", "b"}}, // CR, then CR LF
        {"\n", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (const TBlockLimits& limits : {TBlockLimits{}, TinyBlocks()}) {
            TPlusDocument document(limits);
            document.SetText(c.text);
            EXPECT_EQ(Pars(document), c.paragraphs);
            EXPECT_TRUE(document.Buffer().CheckInvariants());
        }
    }
}

// A loader hands over decoded text in pieces cut anywhere, a CR LF included.
TEST(ParagraphBuffer, BuilderGivesTheSameParagraphsWhereverPiecesAreCut)
{
    // Seven breaks, so eight paragraphs: CR LF, CR, CR LF, LF, LF, CR, CR. The LF before the CR
    // does not pair with it.
    const QString text = QStringLiteral("ab\r\ncd\r\r\n\nef\n\rg\r");
    const QStringList whole = BufferPars(TParagraphBuilder::Build(text));
    EXPECT_EQ(whole, (QStringList{"ab", "cd", "", "", "ef", "", "g", ""}));
    // Cut 3 falls inside the first CR LF: the first piece ends in CR, and the LF that opens the
    // second must not count as another break. Cuts 0 and 16 make one piece empty.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        TBuildOptions options;
        options.Limits = TinyBlocks();
        TParagraphBuilder builder(options);
        builder.BeginText(text.size());
        builder.AppendText(QStringView(text).left(cut));
        builder.AppendText(QStringView(text).mid(cut));
        builder.EndText(true);
        const TParagraphBuffer buffer = builder.Take();
        EXPECT_EQ(BufferPars(buffer), whole) << "cut at " << cut;
        EXPECT_TRUE(buffer.CheckInvariants());
    }
    // One unit at a time splits both CR LF pairs. The length given to BeginText need not be the
    // real one: here it is 0 for 16 units.
    TParagraphBuilder units;
    units.BeginText(0);
    for (QChar c : text)
        units.AppendText(QStringView(&c, 1));
    units.EndText(true);
    EXPECT_EQ(BufferPars(units.Take()), whole);
}

TEST(ParagraphBuffer, BuilderStopsAtNulOnlyWhenAskedAndDropsAnAbandonedText)
{
    const QString text = QStringLiteral("ab\ncd") + QChar(0) + QStringLiteral("x\ny");
    EXPECT_EQ(BufferPars(TParagraphBuilder::Build(text)), (QStringList{"ab", QStringLiteral("cd") + QChar(0) + "x", "y"}));

    TBuildOptions options;
    options.StopAtNul = true;
    TParagraphBuilder stopping(options);
    stopping.BeginText(0);
    // The first piece is "ab", LF, "c", so the NUL arrives in the second. Both the rest of that
    // piece and the later one must be dropped.
    stopping.AppendText(QStringView(text).left(4));
    stopping.AppendText(QStringView(text).mid(4));
    stopping.AppendText(u"more\n");
    stopping.EndText(true);
    EXPECT_EQ(BufferPars(stopping.Take()), (QStringList{"ab", "cd"}));

    TParagraphBuilder abandoned;
    abandoned.BeginText(0);
    abandoned.AppendText(u"half\nof it");
    // Ending with false discards even the finished paragraph "half"; what is left is the one empty
    // paragraph of an empty text.
    abandoned.EndText(false);
    EXPECT_EQ(BufferPars(abandoned.Take()), QStringList{""});
}

TEST(ParagraphBuffer, BuilderRestrictsTextToTheCodePage)
{
    const TCodePage* page = TCodePage::Find(1252);
    ASSERT_NE(page, nullptr);
    // é and € are in 1252; Cyrillic Ж and an emoji (one "?" for the pair) are not.
    TBuildOptions options;
    options.CodePage = page;
    EXPECT_EQ(BufferPars(TParagraphBuilder::Build(QStringLiteral("é€Ж\n😀x"), options)),
              (QStringList{QStringLiteral("é€?"), "?x"}));
}

// Bytes of a code page are decoded a piece at a time straight into the
// blocks: the paragraphs are those of the decoded text, wherever a break,
// a NUL or a character the target page lacks falls against a piece's end.
TEST(ParagraphBuffer, BuilderFromCodePageBytesMatchesTheDecodedText)
{
    const TCodePage* western = TCodePage::Find(1252);
    const TCodePage* cyrillic = TCodePage::Find(1251);
    ASSERT_NE(western, nullptr);
    ASSERT_NE(cyrillic, nullptr);
    // Around 8192, where the builder's pieces meet.
    auto around = [](qsizetype at, const QByteArray& middle) -> QByteArray {
        // The middle starts exactly at byte "at": with 8191 its CR is the last of the first 8192
        // bytes and its LF the first of the next. The line feeds every 61 bytes give the filler
        // paragraphs of its own.
        QByteArray bytes(at, 'a');
        for (qsizetype i = 50; i < at; i += 61)
            bytes[i] = '\n';
        return bytes + middle + QByteArray(300, 'z') + "\r\nend";
    };
    // The NUL cases pass a length of 5, since a QByteArray made from the literal alone would end
    // at the NUL.
    const struct {
        const char* name;
        QByteArray bytes;
        bool stopAtNul;
        const TCodePage* target;
    } cases[] = {
        {"empty", QByteArray(), false, nullptr},
        {"CR LF across the cut", around(8191, "\r\n"), false, nullptr},
        {"CR ends a piece", around(8191, "\rx"), false, nullptr},
        {"LF starts a piece", around(8192, "\n\r"), false, nullptr},
        {"NUL in the second piece", around(8200, QByteArray("b\0c\nd", 5)), true, nullptr},
        {"NUL kept", around(8200, QByteArray("b\0c\nd", 5)), false, nullptr},
        {"letters the target page lacks", around(8190, "\xe9\x80\xe4"), false, cyrillic},
        {"the decoding page itself", around(8190, "\xe9\x80\xe4"), false, western},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TBlockLimits& limits : {TBlockLimits{}, TinyBlocks()}) {
            TBuildOptions options;
            options.Limits = limits;
            options.StopAtNul = c.stopAtNul;
            options.CodePage = c.target;
            const TParagraphBuffer fromBytes = TParagraphBuilder::Build(c.bytes, *western, options);
            // Both sides get the same options, so stopping at NUL and the target page apply to the
            // expected text too.
            EXPECT_EQ(BufferPars(fromBytes), BufferPars(TParagraphBuilder::Build(western->Decode(c.bytes), options)));
            EXPECT_TRUE(fromBytes.CheckInvariants());
        }
    }
    TBuildOptions restricted;
    restricted.CodePage = cyrillic;
    // In page 1252 these bytes are é and ä, which 1251 lacks, so each becomes one question mark.
    EXPECT_EQ(BufferPars(TParagraphBuilder::Build("\xe9x\r\n\xe4", *western, restricted)), (QStringList{"?x", "?"}));
}

// Each break counts as the line-break text, so Text()[offset] is always the
// character at PositionOf(offset), and an offset inside a two-unit break is
// the end of its paragraph.
TEST(ParagraphBuffer, OffsetsCountBreaksByTheLineBreakLength)
{
    // With a two-unit break "ab" takes offsets 0-1, its break 2-3, the empty paragraph's break 4-5
    // and "c" 6, so 7 is the end. With a one-unit break "c" is at 4. Offsets outside the text
    // clamp to its start or end.
    const struct {
        TPlusLineBreak kind;
        qsizetype offset;
        TPlusPos pos;
    } cases[] = {
        {pbCRLF, 2, {0, 2}}, {pbCRLF, 3, {0, 2}}, {pbCRLF, 4, {1, 0}}, {pbCRLF, 6, {2, 0}}, {pbCRLF, 7, {2, 1}},
        {pbLFCR, 3, {0, 2}}, {pbLFCR, 5, {1, 0}}, {pbLFCR, 6, {2, 0}},
        {pbCR, 2, {0, 2}},   {pbCR, 3, {1, 0}},   {pbCR, 4, {2, 0}},   {pbCR, 5, {2, 1}},   {pbCR, 99, {2, 1}},
        {pbLF, 3, {1, 0}},   {pbLF, -5, {0, 0}},
    };
    TPlusDocument document;
    // The text is set once; changing the break kind must change the offsets without touching the
    // paragraphs.
    document.SetText(u"ab\n\nc");
    for (const auto& c : cases) {
        document.SetLineBreak(c.kind);
        EXPECT_EQ(document.PositionOf(c.offset), c.pos) << "kind " << c.kind << " offset " << c.offset;
    }
    document.SetLineBreak(pbCRLF);
    EXPECT_EQ(document.OffsetOf({2, 1}), 7);
    EXPECT_EQ(document.OffsetOf({0, 99}), 2); // a column past the end counts as the end
    EXPECT_EQ(document.TextLength(), 7);
}

TEST(ParagraphBuffer, EveryOffsetOfALargerTextMapsToItsCharacter)
{
    QRandomGenerator random(7);
    QString text;
    for (int i = 0; i < 400; ++i) {
        const int r = int(random.bounded(10));
        // 0 gives CR LF, 1 gives LF, and 2 to 9 give the letters c to j, so about one draw in five
        // is a break and empty paragraphs occur.
        text.append(r == 0 ? QStringLiteral("\r\n") : r == 1 ? QStringLiteral("\n") : QString(QChar(u'a' + r)));
    }
    for (TPlusLineBreak kind : {pbCRLF, pbLFCR, pbCR, pbLF}) {
        TPlusDocument document(TinyBlocks());
        document.SetText(text);
        document.SetLineBreak(kind);
        const QString joined = document.Text();
        ASSERT_EQ(joined.size(), document.TextLength());
        const QStringView lineBreak = document.LineBreakText();
        for (qsizetype offset = 0; offset <= joined.size(); ++offset) {
            const TPlusPos pos = document.PositionOf(offset);
            const QStringView paragraph = document.ParagraphView(pos.Par);
            if (offset < joined.size() && pos.Col < paragraph.size()) {
                ASSERT_EQ(paragraph[pos.Col], joined[offset]) << "kind " << kind << " offset " << offset;
                ASSERT_EQ(document.OffsetOf(pos), offset);
            } else {
                // At a paragraph end: the offset is the break (or inside it).
                ASSERT_EQ(pos.Col, paragraph.size());
                // The second unit of a two-unit break does not map back to itself: after "ab"
                // offset 3 gives column 2, whose offset is 2.
                const qsizetype end = document.OffsetOf(pos);
                ASSERT_TRUE(offset == end || (offset == end + 1 && lineBreak.size() == 2)) << offset;
            }
        }
    }
}

// Random replacements against a plain string, with blocks of a few units so
// that edits split, join and cross blocks; ends of paragraphs are favoured.
TEST(ParagraphBuffer, RandomEditsMatchAPlainString)
{
    QRandomGenerator random(2024);
    const QString alphabet = QStringLiteral("ab\n\r\n");
    auto randomText = [&](int maxLength) {
        QString s;
        // One draw in three is CR LF, the others are a, b, LF or CR, so a CR LF can also come from
        // two draws in a row.
        for (int i = 0, n = int(random.bounded(maxLength + 1)); i < n; ++i)
            s.append(random.bounded(3) == 0 ? QStringLiteral("\r\n") : QString(alphabet[random.bounded(4)]));
        return s;
    };
    TPlusDocument document(TinyBlocks());
    // With LF every break is one unit, as in the reference, so document offsets serve directly as
    // indexes into the plain string.
    document.SetLineBreak(pbLF);
    QString reference;
    auto randomPos = [&] {
        const qsizetype par = qsizetype(random.bounded(int(document.ParagraphCount())));
        const qsizetype length = document.ParagraphLength(par);
        const int pick = int(random.bounded(4));
        // Half the picks are a paragraph's start or end. The + 1 keeps the end within reach of the
        // others and the bound above zero for an empty paragraph.
        return TPlusPos{par, pick == 0 ? 0 : pick == 1 ? length : qsizetype(random.bounded(int(length) + 1))};
    };
    for (int step = 0; step < 3000; ++step) {
        TPlusPos from = randomPos();
        TPlusPos to = random.bounded(3) == 0 ? from : randomPos();
        if (to < from)
            std::swap(from, to);
        // Every fiftieth text may have up to 60 draws, well past the 16 units of a tiny block, so
        // a single insertion has to fill several.
        const QString text = randomText(step % 50 == 0 ? 60 : 6);
        // Both offsets are taken before the edit, which would shift them.
        const qsizetype a = document.OffsetOf(from);
        const qsizetype b = document.OffsetOf(to);
        // CR LF goes first, or its CR would turn into a second LF. The inserted text is normalised
        // by itself: a CR put in front of an existing break remains a break of its own.
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        reference.replace(a, b - a, normalized);
        const TPlusPos end = document.Replace(from, to, text);
        ASSERT_EQ(document.Text(), reference) << "step " << step;
        ASSERT_EQ(document.OffsetOf(end), a + normalized.size());
        ASSERT_TRUE(document.Buffer().CheckInvariants()) << "step " << step;
    }
    // Guards the test itself: with too few blocks at the end, the edits would have had little to
    // cross.
    EXPECT_GT(document.Buffer().Blocks().size(), 3u);
}

TEST(ParagraphBuffer, FormatStateAtAParagraphFollowsEveryEdit)
{
    // Edits in one paragraph, across blocks, block splits and joins: the
    // parity kept per block must always match a count over the text.
    TPlusDocument document(TinyBlocks());
    // The literals are split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" would become part of the code.
    document.SetText(u"\x02" "a\r\nb\x02" "c\r\n\x01\x15x\r\nplain\r\n\x03\x04y");
    const QString inserts[] = {u"\x02"_qs, u"q"_qs, u"\x01\n\x15"_qs, u"\n\n"_qs, u"\x03zz\x04"_qs, {}};
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        const qsizetype par = random.bounded(int(document.ParagraphCount()));
        const qsizetype col = random.bounded(int(document.ParagraphLength(par)) + 1);
        TPlusPos to{par, col};
        if (random.bounded(3) == 0) {
            // The end lies at most two paragraphs on and is held to the last one; in the same
            // paragraph it stays at col. So it cannot precede the start, and no swap is needed.
            to.Par = std::min<qsizetype>(par + random.bounded(3), document.ParagraphCount() - 1);
            to.Col = to.Par == par ? col : std::min<qsizetype>(1, document.ParagraphLength(to.Par));
        }
        document.Replace({par, col}, to, inserts[random.bounded(6)]);
        // Holds the parity of the paragraphs before p, so it starts at 0 and takes in p after the
        // comparison. A code met twice cancels out: 0x02 in the first paragraph sets bit 0x01, and
        // the one in the second clears it.
        quint8 expected = 0;
        for (qsizetype p = 0; p < document.ParagraphCount(); ++p) {
            ASSERT_EQ(document.Buffer().CodeParityBefore(p), expected) << "round " << round << " paragraph " << p;
            expected ^= PlusCodeParity(document.ParagraphView(p));
        }
    }
    // The fixture of the notes: a and b bold, c not.
    document.SetText(u"\x02" "a\r\nb\x02" "c");
    EXPECT_EQ(document.Buffer().CodeParityBefore(1), 0x01);
    // Five different codes, once each, leave five bits set; the next line shows that a pair
    // cancels and letters count for nothing.
    EXPECT_EQ(PlusCodeParity(u"\x02\x01\x15\x03\x04"), 0x37);
    EXPECT_EQ(PlusCodeParity(u"a\x02\x02" "bcdefgh"), 0);
}
