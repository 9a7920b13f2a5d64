/*
 * Checks the map between paragraphs and display lines, where a paragraph may take several lines or
 * none. One test applies the same random edits to the map and to a plain vector and compares every
 * paragraph and line after each round. The other works through small cases by hand: the
 * one-line-each state, line counts that are only estimates, and positions past the end.
 */
#include "platform/memo/PlusLineMap.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

// Against a plain vector of counts through random edits.
TEST(PlusLineMap, AgreesWithAPlainListThroughEdits)
{
    std::vector<int> counts(3000);
    // The fixed seed gives the same edits on every run, so a failure can be repeated.
    QRandomGenerator random(11);
    for (int& c : counts)
        c = random.bounded(4); // 0: hidden
    TPlusLineMap map;
    size_t next = 0;
    // Build has to ask once for each paragraph, in order, or the running index goes wrong.
    map.Build(qsizetype(counts.size()), [&] { return counts[next++]; });
    auto check = [&] {
        qsizetype line = 0;
        ASSERT_EQ(map.Paragraphs(), qsizetype(counts.size()));
        for (size_t p = 0; p < counts.size(); ++p) {
            ASSERT_EQ(map.LineOf(qsizetype(p)), line) << p;
            ASSERT_EQ(map.Count(qsizetype(p)), counts[p]) << p;
            for (int s = 0; s < counts[p]; ++s)
                ASSERT_EQ(map.ParOf(line + s), std::make_pair(qsizetype(p), s)) << p;
            line += counts[p];
        }
        ASSERT_EQ(map.Lines(), line);
    };
    check();
    for (int round = 0; round < 60; ++round) {
        const qsizetype par = random.bounded(int(counts.size()));
        // Cut off at the end of the list, but at least 1, because par is a valid index.
        const qsizetype removed = std::min<qsizetype>(random.bounded(1, 900), qsizetype(counts.size()) - par);
        const qsizetype inserted = random.bounded(1, 1500);
        map.Replace(par, removed, inserted);
        counts.erase(counts.begin() + par, counts.begin() + par + removed);
        // Inserted paragraphs start with one line each in the map, so the model adds ones.
        counts.insert(counts.begin() + par, size_t(inserted), 1);
        const qsizetype set = random.bounded(int(counts.size()));
        counts[size_t(set)] = random.bounded(5);
        map.Set(set, counts[size_t(set)], true);
        check();
    }
    // Everything replaced at once.
    map.Replace(0, qsizetype(counts.size()), 3);
    counts.assign(3, 1);
    check();
    counts.insert(counts.end(), 2000, 1);
    map.Replace(3, 0, 2000);
    check();
    // Lines past the end belong to the last paragraph that has one.
    counts.back() = 0;
    map.Set(qsizetype(counts.size()) - 1, 0, true);
    qsizetype last = qsizetype(counts.size()) - 2;
    while (counts[size_t(last)] == 0)
        --last;
    EXPECT_EQ(map.ParOf(map.Lines() + 5).first, last);
}

TEST(PlusLineMap, IdentityHoldsNothingAndEstimatesAreFoundInOrder)
{
    TPlusLineMap map;
    map.Reset(5);
    EXPECT_TRUE(map.IsIdentity());
    EXPECT_EQ(map.Lines(), 5);
    EXPECT_EQ(map.ParOf(9), std::make_pair(qsizetype(4), 0));
    map.Replace(1, 1, 3);
    EXPECT_EQ(map.Lines(), 7);
    EXPECT_EQ(map.NextEstimate(0), -1);

    int par = 0;
    map.Build(4, [&] {
        ++par;
        // A negative count is an estimate of that many lines: 1, -2, 3, -4 add up to 10.
        return par % 2 == 1 ? par : -par; // paragraphs 1 and 3 are estimates
    });
    EXPECT_EQ(map.Lines(), 10);
    EXPECT_EQ(map.NextEstimate(0), 1);
    EXPECT_EQ(map.NextEstimate(2), 3);
    // The exact 5 replaces the estimated 2, so the total grows from 10 to 13.
    map.Set(1, 5, true);
    EXPECT_TRUE(map.Exact(1));
    EXPECT_EQ(map.NextEstimate(0), 3);
    EXPECT_EQ(map.Lines(), 13);
}
