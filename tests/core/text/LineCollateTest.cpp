#include "core/text/LineCollate.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Lines drawn from few distinct words, a third of them in upper case, so
// that many compare equal without case.
QStringList ManyLines(int count)
{
    QRandomGenerator random(7);
    QStringList distinct;
    for (int i = 0; i < count / 3; ++i) {
        QString word;
        for (int n = 1 + int(random.bounded(3)); n > 0; --n)
            word += QChar(u'a' + char16_t(random.bounded(4)));
        distinct << word;
    }
    QStringList lines;
    for (int i = 0; i < count; ++i) {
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

// Parts of a few lines, so that keys, sorts and merges cross many part
// boundaries (an odd part left out of a merge round included), on one
// thread and on several: the result is the one stable sort gives.
TEST(LineCollateTest, PartsComeTogetherAsOneStableSort)
{
    QCollator noCase(QLocale(QLocale::English, QLocale::UnitedStates));
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    const QStringList lines = ManyLines(1000);
    const std::vector<QStringView> views(lines.cbegin(), lines.cend());
    const auto ordered = [&](const std::vector<qsizetype>& order) {
        QStringList list;
        for (qsizetype index : order)
            list << lines[index];
        return list;
    };
    // The first of equal lines, in their places. The letters are ASCII, so
    // equal without case means equal in lower case.
    QStringList firsts;
    QSet<QString> seen;
    for (const QString& line : lines)
        if (!seen.contains(line.toLower())) {
            seen.insert(line.toLower());
            firsts << line;
        }

    const QStringList ascending = StableSorted(lines, noCase, false);
    const QStringList descending = StableSorted(lines, noCase, true);
    for (const auto& [partLines, threads] : {std::pair{1000, 1}, std::pair{7, 1}, std::pair{7, 4}, std::pair{64, 3}}) {
        SCOPED_TRACE(testing::Message() << partLines << " lines a part, " << threads << " threads");
        TLineWork work;
        const TCollateOptions options{.Locale = "en_US", .PartLines = partLines, .Threads = threads, .Work = &work};
        EXPECT_TRUE(ordered(*CollatedOrder(views, false, options)) == ascending);
        EXPECT_TRUE(ordered(*CollatedOrder(views, true, options)) == descending);
        EXPECT_TRUE(ordered(*DistinctLines(views, options)) == firsts);
        EXPECT_EQ(work.Done.load(), 3 * qint64(lines.size()) * kCollateWorkPerLine) << "every step reported";
    }

    // A run asked to stop gives nothing.
    TLineWork stopped;
    stopped.Cancel = true;
    EXPECT_FALSE(CollatedOrder(views, false, {.PartLines = 7, .Threads = 2, .Work = &stopped}));
    EXPECT_FALSE(DistinctLines(views, {.PartLines = 7, .Threads = 2, .Work = &stopped}));
}

// A line goes only for an earlier line of the same text in another case:
// not for one that the collation holds equal because it passes over a
// control or format character, or folds a compatibility form or a
// canonical equivalent into it. Equal lines need not stand side by side
// among lines of equal keys ("a", "ａ", "A").
TEST(LineCollateTest, DuplicatesAreTheSameTextInAnotherCase)
{
    struct TRow {
        QStringList Lines;
        QStringList Kept;
    };
    std::vector<TRow> rows{
        {{u"a"_s, u"A"_s}, {u"a"_s}},
        {{u"Ünïcode"_s, u"üNÏCODE"_s}, {u"Ünïcode"_s}},
        {{QString::fromUcs4(U"\U00010428x"), QString::fromUcs4(U"\U00010400X")}, {QString::fromUcs4(U"\U00010428x")}},
        {{u"coop"_s, u"co\u00ADop"_s}, {u"coop"_s, u"co\u00ADop"_s}},
        {{u"abc"_s, u"abc\u200B"_s}, {u"abc"_s, u"abc\u200B"_s}},
        {{u"x\u0001y"_s, u"xy"_s}, {u"x\u0001y"_s, u"xy"_s}},
        {{u"\uFEFFkey"_s, u"key"_s}, {u"\uFEFFkey"_s, u"key"_s}},
        {{u"file"_s, u"\uFB01le"_s}, {u"file"_s, u"\uFB01le"_s}},
        {{u"\uFF41"_s, u"A"_s}, {u"\uFF41"_s, u"A"_s}},
        {{u"\u00E9"_s, u"e\u0301"_s}, {u"\u00E9"_s, u"e\u0301"_s}},
        // Runs of equal keys whose equal lines are not neighbours.
        {{u"a"_s, u"\uFF41"_s, u"A"_s}, {u"a"_s, u"\uFF41"_s}},
        {{u"x"_s, u"\uFF58"_s, u"X\u200B"_s, u"X"_s, u"\uFF58"_s, u"x\u200B"_s},
         {u"x"_s, u"\uFF58"_s, u"X\u200B"_s}},
    };
    // A long run of equal keys (past the few that are held against each
    // other one by one), its equal lines far apart.
    const QStringList forms{u"x"_s, u"\uFF58"_s, u"x\u200B"_s, u"x\u00AD"_s, u"\uFEFFx"_s, u"x\u0001"_s};
    QStringList formsTwice = forms;
    for (const QString& line : forms)
        formsTwice << line.toUpper();
    rows.push_back({formsTwice, forms});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Lines.join(u',').toStdString());
        QStringList lines = row.Lines;
        EXPECT_EQ(RemoveDuplicateLines(lines, QCollator(QLocale(QLocale::English, QLocale::UnitedStates))),
                  row.Lines.size() - row.Kept.size());
        EXPECT_EQ(lines, row.Kept);
        // Parts of one line, on several threads, find the same.
        const std::vector<QStringView> views(row.Lines.cbegin(), row.Lines.cend());
        const auto kept = *DistinctLines(views, {.Locale = "", .PartLines = 1, .Threads = 3});
        QStringList keptLines;
        for (qsizetype index : kept)
            keptLines << row.Lines[index];
        EXPECT_EQ(keptLines, row.Kept);
    }
}

// The user's locale comes from the environment as the C library reads it,
// and the C locale collates as the root locale: accented letters sort with
// their base letters, not after "z".
TEST(LineCollateTest, TheUsersLocaleAndTheRootLocale)
{
    const struct {
        const char* Posix;
        const char* Icu;
    } names[] = {{"de_DE.UTF-8", "de_DE"}, {"sr_RS@latin", "sr_RS"}, {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""},
                 {"en_US", "en_US"}};
    for (const auto& name : names)
        EXPECT_EQ(IcuLocaleId(name.Posix), QByteArray(name.Icu)) << name.Posix;

    const struct {
        std::vector<std::pair<const char*, const char*>> Variables;
        QByteArray Collation;
        QByteArray Case;
    } environments[] = {
        {{{"LC_ALL", "tr_TR.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}, {"LC_CTYPE", "de_DE"}, {"LANG", "fr_FR"}},
         "tr_TR", "tr_TR"},
        {{{"LC_ALL", ""}, {"LC_COLLATE", "sv_SE.UTF-8"}, {"LC_CTYPE", "de_DE"}, {"LANG", "fr_FR"}}, "sv_SE", "de_DE"},
        {{{"LC_ALL", ""}, {"LC_COLLATE", ""}, {"LC_CTYPE", ""}, {"LANG", "fr_FR.UTF-8"}}, "fr_FR", "fr_FR"},
        {{{"LC_ALL", ""}, {"LC_COLLATE", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, "", ""},
    };
    const char* const variables[] = {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LANG"};
    std::vector<std::optional<QByteArray>> kept;
    for (const char* name : variables)
        kept.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    for (const auto& environment : environments) {
        for (const auto& [name, value] : environment.Variables)
            qputenv(name, value);
        EXPECT_EQ(UserCollationLocale(), environment.Collation);
        EXPECT_EQ(UserCaseLocale(), environment.Case);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i])
            qputenv(variables[i], *kept[i]);
        else
            qunsetenv(variables[i]);
    }

    QStringList lines{QStringLiteral("zebra"), QStringLiteral("Éclair"), QStringLiteral("eclair"),
                      QStringLiteral("apple"), QStringLiteral("Ecl")};
    SortLinesAscending(lines, QCollator(QLocale::c()));
    EXPECT_EQ(lines.join(u' '), QStringLiteral("apple Ecl eclair Éclair zebra"));
    const std::vector<QStringView> views{u"b", u"ä", u"a", u"z"};
    EXPECT_EQ(*CollatedOrder(views, false, {.Locale = ""}), (std::vector<qsizetype>{2, 1, 0, 3}));
    // Swedish puts "ä" after "z".
    EXPECT_EQ(*CollatedOrder(views, false, {.Locale = "sv_SE"}), (std::vector<qsizetype>{2, 0, 3, 1}));
}

} // namespace
