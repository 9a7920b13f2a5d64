#include "MemoTestSupport.h"

#include "platform/memo/PlusSearchMarks.h"

#include <random>

namespace {

// Hands every edit of a document to the marks, as the view does.
class TMarksFollower : public IPlusDocumentListener
{
public:
    explicit TMarksFollower(TPlusDocument& document) : m_document(document) { m_document.AddListener(this); }
    ~TMarksFollower() override { m_document.RemoveListener(this); }
    void DocumentEdited(TPlusDocument&, const TPlusEdit& edit) override { Marks.Edited(edit); }

    TPlusSearchMarks Marks;

private:
    TPlusDocument& m_document;
};

using TOffsets = std::vector<std::pair<qsizetype, qsizetype>>;

TOffsets OffsetsOf(const TPlusDocument& document, const std::vector<TPlusSearchMark>& marks)
{
    TOffsets offsets;
    for (const TPlusSearchMark& mark : marks)
        offsets.emplace_back(document.OffsetOf(mark.Start), document.OffsetOf(mark.End));
    return offsets;
}

} // namespace

// Edits all over a text with many marks, in every direction, against the
// rule worked out on offsets: a mark before an edit stays, a mark after it
// moves with its text, a mark the edit reaches into goes. Enough marks go for
// the emptied ones to be dropped more than once on the way.
TEST(PlusSearchMarks, MarksFollowEditsAsTheirTextMoves)
{
    TPlusDocument document(TinyBlocks());
    QString text;
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("foo bar foo %1\n").arg(line);
    document.SetText(text);
    TMarksFollower follower(document);

    std::vector<TPlusSearchMark> hits;
    TOffsets expected;
    for (qsizetype at = 0; (at = document.Text().indexOf(u"foo", at)) >= 0; at += 3) {
        hits.push_back({document.PositionOf(at), document.PositionOf(at + 3)});
        expected.emplace_back(at, at + 3);
    }
    ASSERT_EQ(hits.size(), 400u);
    std::shuffle(hits.begin(), hits.end(), std::mt19937(7));
    follower.Marks.Assign(hits);
    ASSERT_EQ(OffsetsOf(document, follower.Marks.Marks()), expected);

    std::mt19937 random(1234);
    const QStringList insertions = {QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("ab\ncd"), QStringLiteral("\n\n"), QString()};
    for (int step = 0; step < 700; ++step) {
        SCOPED_TRACE(step);
        const qsizetype length = document.TextLength();
        qsizetype from = qsizetype(random() % quint32(length + 1));
        qsizetype to = std::min(length, from + qsizetype(random() % 12));
        // Never inside a CR LF pair: an offset there is no place in the text.
        from = document.OffsetOf(document.PositionOf(from));
        to = std::max(from, document.OffsetOf(document.PositionOf(to)));
        const QString inserted = insertions[qsizetype(random() % quint32(insertions.size()))];
        if (from == to && inserted.isEmpty())
            continue; // no edit at all
        const TPlusPos end = document.Replace(document.PositionOf(from), document.PositionOf(to), inserted);
        const qsizetype shift = document.OffsetOf(end) - from - (to - from);
        TOffsets next;
        for (const auto& [start, stop] : expected) {
            if (stop <= from)
                next.emplace_back(start, stop);
            else if (start >= to)
                next.emplace_back(start + shift, stop + shift);
        }
        expected = std::move(next);
        ASSERT_EQ(OffsetsOf(document, follower.Marks.Marks()), expected);
    }
    EXPECT_LT(expected.size(), 100u) << "too few marks went for the dropping of emptied ones to be tried twice";
    EXPECT_FALSE(expected.empty());

    // What a painted paragraph gets: the columns of its marks.
    for (qsizetype par = 0; par < document.ParagraphCount(); ++par) {
        std::vector<std::pair<qsizetype, qsizetype>> columns;
        const qsizetype parStart = document.OffsetOf({par, 0});
        const qsizetype parEnd = parStart + document.ParagraphLength(par);
        for (const auto& [start, stop] : expected)
            if (start < parEnd && stop > parStart && std::min(stop, parEnd) > std::max(start, parStart))
                columns.emplace_back(std::max(start, parStart) - parStart, std::min(stop, parEnd) - parStart);
        ASSERT_EQ(follower.Marks.InParagraph(par, document.ParagraphLength(par)), columns) << par;
    }
}

TEST(PlusSearchMarks, MarksAcrossParagraphsAndOverlapsAndTheWholeText)
{
    TPlusDocument document;
    document.SetText(u"one two\nthree\nfour");
    TMarksFollower follower(document);
    TPlusSearchMarks& marks = follower.Marks;
    // Sorted; an empty range and one that overlaps an earlier one left out.
    marks.Assign({{{1, 2}, {1, 4}}, {{0, 4}, {2, 2}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 3}}});
    EXPECT_EQ(marks.Marks(), (std::vector<TPlusSearchMark>{{{0, 0}, {0, 3}}, {{0, 4}, {2, 2}}}));
    using TColumns = std::vector<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(marks.InParagraph(0, 7), (TColumns{{0, 3}, {4, 7}}));
    EXPECT_EQ(marks.InParagraph(1, 5), (TColumns{{0, 5}}));
    EXPECT_EQ(marks.InParagraph(2, 4), (TColumns{{0, 2}}));
    // A break put inside the long mark takes it; the first moves on.
    document.Replace({0, 0}, {0, 0}, u"\n");
    EXPECT_EQ(marks.Marks(), (std::vector<TPlusSearchMark>{{{1, 0}, {1, 3}}, {{1, 4}, {3, 2}}}));
    document.Replace({2, 1}, {2, 1}, u"\n");
    EXPECT_EQ(marks.Marks(), (std::vector<TPlusSearchMark>{{{1, 0}, {1, 3}}}));
    // The whole text replaced leaves nothing to mark.
    document.SetText(u"foo");
    EXPECT_TRUE(marks.Empty());
    EXPECT_TRUE(marks.InParagraph(0, 3).empty());
}
