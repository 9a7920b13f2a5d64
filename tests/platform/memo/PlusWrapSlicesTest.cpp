/*
 * Checks how a paragraph is divided into slices, each carrying a count of wrapped lines that is
 * either an estimate or exact. Build cuts the text and estimates the counts, SetLines replaces a
 * count, and Edit recuts around a change and reports which slices were replaced. The slices are
 * given the text on each call, so a test changes its string first and then calls Edit with that
 * changed string. After building or editing, shared helpers compare the slices with the text,
 * while the tests add their own expectations on counts and positions.
 */
#include "platform/memo/PlusWrapSlices.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

namespace {

constexpr qsizetype kSlice = TPlusWrapSlices::kSlice;

// The slices tile the paragraph, none far from the nominal size, and no cut
// splits a surrogate pair or leaves a combining mark without its letter.
void ExpectSound(const TPlusWrapSlices& slices, const QString& text)
{
    // A fatal assertion here leaves only this helper; the calling test runs on unless it wraps the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(slices.Length(), text.size());
    ASSERT_GE(slices.Count(), 1u);
    EXPECT_EQ(slices.Start(0), 0);
    qint64 lines = 0;
    for (size_t i = 0; i < slices.Count(); ++i) {
        EXPECT_LT(slices.Start(i), slices.End(i)) << i;
        EXPECT_LE(slices.End(i) - slices.Start(i), 2 * kSlice + 64) << i;
        // Before is the running sum of the earlier slices' lines, so a count changed without
        // updating the sums shows up here.
        EXPECT_EQ(slices.Before(i), lines) << i;
        lines += slices.Lines(i);
        // End is exclusive: a column lying on a cut belongs to the slice that starts there, and
        // the column before it to the previous slice.
        EXPECT_EQ(slices.SliceOfCol(slices.Start(i)), i);
        EXPECT_EQ(slices.SliceOfCol(slices.End(i) - 1), i);
    }
    EXPECT_EQ(slices.Total(), lines);
    EXPECT_EQ(slices.End(slices.Count() - 1), text.size());
}

void ExpectCleanCuts(const TPlusWrapSlices& slices, const QString& text)
{
    // Starts at 1 because slice 0 begins at column 0, where there is no cut and no preceding
    // character to read.
    for (size_t i = 1; i < slices.Count(); ++i) {
        const qsizetype cut = slices.Start(i);
        EXPECT_FALSE(text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate()) << cut;
        EXPECT_FALSE(text[cut].isMark()) << cut;
    }
}

} // namespace

TEST(PlusWrapSlices, CutsNearTheNominalSizeAtAGoodPlace)
{
    struct Case {
        const char* Name;
        QString Unit;
        QChar Before; // what precedes every cut; null: no rule
    };
    // In the last two cases a unit is two UTF-16 code units, so a cut at an odd offset would break
    // it.
    const Case cases[] = {
        {"words", QStringLiteral("lorem ipsum "), u' '},
        {"json", QStringLiteral("{\"a\":1,\"b\":[2,3]}"), QChar()},
        {"letters", QStringLiteral("abcdefghij"), QChar()},
        {"emoji", QString::fromUtf8("\xF0\x9F\x98\x80"), QChar()},
        {"marks", QString::fromUtf8("e\xCC\x81"), QChar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Longer than five nominal slices: the division drops less than one unit and seven are
        // added.
        QString text = c.Unit.repeated(int(5 * kSlice / c.Unit.size() + 7));
        TPlusWrapSlices slices;
        slices.Build(text, 80);
        ExpectSound(slices, text);
        ExpectCleanCuts(slices, text);
        EXPECT_GE(slices.Count(), 3u);
        EXPECT_FALSE(slices.AllExact());
        for (size_t i = 1; i < slices.Count(); ++i) {
            if (!c.Before.isNull()) {
                EXPECT_EQ(text[slices.Start(i) - 1], c.Before);
            }
            if (c.Unit.startsWith(u'{')) {
                EXPECT_TRUE(QStringLiteral(",:]}").contains(text[slices.Start(i) - 1])) << slices.Start(i);
            }
        }
        // Estimates by length: a slice of n columns at 80 a line.
        EXPECT_EQ(slices.Lines(0), int((slices.End(0) + 79) / 80));
    }
    // A short paragraph is one slice.
    TPlusWrapSlices one;
    one.Build(u"short", 80);
    EXPECT_EQ(one.Count(), 1u);
    EXPECT_EQ(one.Lines(0), 1);
}

TEST(PlusWrapSlices, LinesMapToSlicesBothWays)
{
    QString text = QStringLiteral("word ").repeated(int(4 * kSlice / 5));
    TPlusWrapSlices slices;
    slices.Build(text, 100);
    ASSERT_GE(slices.Count(), 3u);
    slices.SetLines(0, 7, true);
    slices.SetLines(1, 5, true);
    EXPECT_EQ(slices.Before(1), 7);
    EXPECT_EQ(slices.Before(2), 12);
    EXPECT_EQ(slices.SliceOfSub(0), (std::pair<size_t, int>{0, 0}));
    EXPECT_EQ(slices.SliceOfSub(6), (std::pair<size_t, int>{0, 6}));
    EXPECT_EQ(slices.SliceOfSub(7), (std::pair<size_t, int>{1, 0}));
    EXPECT_EQ(slices.SliceOfSub(12), (std::pair<size_t, int>{2, 0}));
    const size_t last = slices.Count() - 1;
    // A line past the end is clamped to the last line of the last slice.
    EXPECT_EQ(slices.SliceOfSub(slices.Total() + 50), (std::pair<size_t, int>{last, slices.Lines(last) - 1}));
    EXPECT_EQ(slices.NextEstimate(0), 2);
    for (size_t i = 2; i < slices.Count(); ++i)
        slices.SetLines(i, 3, true);
    EXPECT_TRUE(slices.AllExact());
    EXPECT_EQ(slices.NextEstimate(0), -1);
}

TEST(PlusWrapSlices, AnEditTouchesOnlyItsSlices)
{
    QString text = QStringLiteral("abc, ").repeated(int(6 * kSlice / 5));
    TPlusWrapSlices slices;
    slices.Build(text, 100);
    // Every slice gets a different count, so one that ended up on the wrong slice after an edit
    // would be noticed.
    for (size_t i = 0; i < slices.Count(); ++i)
        slices.SetLines(i, 10 + int(i), true);
    const size_t count = slices.Count();
    const qsizetype thirdStart = slices.Start(3);

    // A character typed inside slice 2: its count stays (as an estimate),
    // later slices move by one and keep theirs.
    const qsizetype at = slices.Start(2) + 10;
    text.insert(at, u'x');
    // The arguments are the start of the change, its end in the old text and its end in the new
    // text. An insertion has the first two equal; a deletion has the first and third equal.
    auto result = slices.Edit(text, at, at, at + 1, 100);
    ExpectSound(slices, text);
    EXPECT_EQ(result.First, 2u);
    EXPECT_EQ(result.Removed, 1u);
    EXPECT_EQ(result.Inserted, 1u);
    EXPECT_EQ(slices.Count(), count);
    EXPECT_EQ(slices.Start(3), thirdStart + 1);
    EXPECT_FALSE(slices.Exact(2));
    EXPECT_EQ(slices.Lines(2), 12);
    EXPECT_TRUE(slices.Exact(1) && slices.Exact(3));
    EXPECT_EQ(slices.Lines(3), 13);

    // Deleting across a cut joins the two slices.
    const qsizetype from = slices.Start(4) - 5;
    text.remove(from, 10);
    result = slices.Edit(text, from, from + 10, from, 100);
    ExpectSound(slices, text);
    EXPECT_EQ(result.First, 3u);
    EXPECT_EQ(result.Removed, 2u);
    EXPECT_EQ(result.Inserted, 1u);
    EXPECT_EQ(slices.Count(), count - 1);

    // A paste of three slices' worth is cut again.
    const QString paste = QStringLiteral("paste ").repeated(int(3 * kSlice / 6));
    const qsizetype pasteAt = slices.Start(1) + 3;
    text.insert(pasteAt, paste);
    result = slices.Edit(text, pasteAt, pasteAt, pasteAt + paste.size(), 100);
    ExpectSound(slices, text);
    ExpectCleanCuts(slices, text);
    EXPECT_GE(result.Inserted, 2u);
    EXPECT_TRUE(slices.Exact(0));

    // Deleting nearly all of the last slice joins it to the one before.
    const size_t before = slices.Count();
    const qsizetype lastStart = slices.Start(before - 1);
    // Leaves three characters of the last slice: if it held 1000, 997 go.
    const qsizetype cut = text.size() - lastStart - 3;
    text.remove(lastStart, cut);
    slices.Edit(text, lastStart, lastStart + cut, lastStart, 100);
    ExpectSound(slices, text);
    EXPECT_EQ(slices.Count(), before - 1);
}

TEST(PlusWrapSlices, RandomEditsKeepTheSlicesSound)
{
    // The fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    // Reordering the draws below changes the whole sequence.
    QRandomGenerator random(7);
    QString text = QStringLiteral("ab cd,ef ").repeated(int(4 * kSlice / 9));
    TPlusWrapSlices slices;
    slices.Build(text, 60);
    for (int step = 0; step < 400; ++step) {
        // The upper bound is exclusive, so the added one lets an edit start at the very end of the
        // text.
        const qsizetype from = random.bounded(int(text.size() + 1));
        // Every tenth step may delete across several slices, the others at most 39 characters,
        // clipped to what follows the start. Every thirteenth step may insert up to 2999 repeats;
        // step 130 does both.
        const qsizetype removed = std::min<qsizetype>(random.bounded(step % 10 == 0 ? 3 * int(kSlice) : 40),
                                                      text.size() - from);
        const QString inserted = QStringLiteral("zz, ").repeated(random.bounded(step % 13 == 0 ? 3000 : 5));
        text.replace(from, removed, inserted);
        slices.Edit(text, from, from + removed, from + inserted.size(), 60);
        ASSERT_NO_FATAL_FAILURE(ExpectSound(slices, text)) << "step " << step;
        if (text.isEmpty())
            break;
    }
    EXPECT_GT(slices.Count(), 1u); // the edits kept it long: the cuts were exercised
}
