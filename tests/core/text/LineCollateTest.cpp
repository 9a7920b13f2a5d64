#include "core/text/LineCollate.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Enough lines that keys and sort are made in three parts and merged (two,
// then the odd one out): the parts must come together in the order one
// stable sort gives.
QStringList ManyLines()
{
    QRandomGenerator random(7);
    QStringList distinct;
    for (int i = 0; i < 60000; ++i) {
        QString word;
        for (int n = 2 + int(random.bounded(4)); n > 0; --n)
            word += QChar(u'a' + char16_t(random.bounded(6)));
        distinct << word;
    }
    QStringList lines;
    for (int i = 0; i < 150000; ++i) {
        QString line = distinct[int(random.bounded(int(distinct.size())))];
        if (random.bounded(3) == 0)
            line = line.toUpper();
        lines << line;
    }
    return lines;
}

// One stable sort on one thread, by the collator's keys.
QStringList StableSorted(const QStringList& lines, const QCollator& collator, bool descending)
{
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        keyed.emplace_back(collator.sortKey(line), line);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return descending ? c > 0 : c < 0;
    });
    QStringList sorted;
    for (const auto& [key, line] : keyed)
        sorted << line;
    return sorted;
}

// Z-A is A-Z turned round: case counts in neither, in the user's locale and
// in the C locale's code-point order alike; lines equal without case keep
// their order in both.
TEST(LineCollateTest, BothDirectionsIgnoreCase)
{
    const QStringList lines{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B"),
                            QStringLiteral("a"), QStringLiteral("Z")};
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QCollator collator(locale);
        QStringList ascending = lines;
        SortLinesAscending(ascending, collator);
        EXPECT_EQ(ascending.join(u' '), QStringLiteral("A a b B c Z"));
        QStringList descending = lines;
        SortLinesDescending(descending, collator);
        EXPECT_EQ(descending.join(u' '), QStringLiteral("Z c b B A a"));
        EXPECT_EQ(CompareLinesDescending(lines, 0, 3, collator), 0) << "b and B";
        EXPECT_EQ(CompareLinesDescending(lines, 1, 0, collator), 1) << "A before b";
    }
}

TEST(LineCollateTest, ManyLinesSortAndDeduplicateAsOneStableSort)
{
    const QCollator english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList lines = ManyLines();

    QCollator noCase(english);
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList expected = StableSorted(lines, noCase, false);
    QStringList ascending = lines;
    SortLinesAscending(ascending, english);
    EXPECT_TRUE(ascending == expected);

    expected = StableSorted(lines, noCase, true);
    QStringList descending = lines;
    SortLinesDescending(descending, english);
    EXPECT_TRUE(descending == expected);

    // The letters are ASCII, so equal without case means equal in lower case;
    // the first of equal lines stays, in its place.
    QStringList firsts;
    QSet<QString> seen;
    for (const QString& line : lines)
        if (!seen.contains(line.toLower())) {
            seen.insert(line.toLower());
            firsts << line;
        }
    QStringList deduplicated = lines;
    EXPECT_EQ(RemoveDuplicateLines(deduplicated, english), lines.size() - firsts.size());
    EXPECT_TRUE(deduplicated == firsts);
}

// However many threads the keys and the sort are parted over (an odd part
// waiting out a round of merges, parts of a line or none), the lines come out
// as one stable sort puts them, and the same duplicates go.
TEST(LineCollateTest, AnyNumberOfThreadsGivesOneStableSort)
{
    const QCollator english(QLocale(QLocale::English, QLocale::UnitedStates));
    QCollator noCase(english);
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator random(11);
    QStringList lines;
    for (int i = 0; i < 2000; ++i) {
        QString line;
        for (int n = 1 + int(random.bounded(3)); n > 0; --n)
            line += QChar(u'a' + char16_t(random.bounded(4)));
        lines << (random.bounded(2) ? line.toUpper() : line);
    }
    const auto restore = qScopeGuard([] { SetLineSortThreads(0); });
    const struct {
        size_t Threads;
        qsizetype Lines;
    } rows[] = {{1, 2000}, {2, 2000}, {3, 2000}, {5, 2000}, {8, 2000}, {5, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Threads << " threads, " << row.Lines << " lines");
        const QStringList some = lines.first(row.Lines);
        SetLineSortThreads(1);
        QStringList once = some;
        const qsizetype removed = RemoveDuplicateLines(once, english);
        SetLineSortThreads(row.Threads);
        QStringList sorted = some;
        SortLinesAscending(sorted, english);
        EXPECT_TRUE(sorted == StableSorted(some, noCase, false));
        sorted = some;
        SortLinesDescending(sorted, english);
        EXPECT_TRUE(sorted == StableSorted(some, noCase, true));
        QStringList unique = some;
        EXPECT_EQ(RemoveDuplicateLines(unique, english), removed);
        EXPECT_TRUE(unique == once);
    }
}

} // namespace
