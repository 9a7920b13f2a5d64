// The line hash and the difference search over hash arrays.

#include "tools/compare/DiffUnit.h"
#include "tools/compare/HashUnit.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> Hashes(const std::string& letters)
{
    return {letters.begin(), letters.end()};
}

// The script applied to the left side: what it must give is the right side.
std::vector<std::uint32_t> Apply(const std::vector<std::uint32_t>& left, const std::vector<std::uint32_t>& right,
                                 const std::vector<TDiffChange>& changes, int& cost)
{
    std::vector<std::uint32_t> out;
    std::size_t l = 0;
    cost = 0;
    for (const TDiffChange& c : changes) {
        EXPECT_GE(c.Count, 1);
        EXPECT_GE(std::size_t(c.LeftIndex), l) << "runs out of order";
        while (l < std::size_t(c.LeftIndex) && l < left.size())
            out.push_back(left[l++]);
        switch (c.Kind) {
        case dkAdd:
            for (int i = 0; i < c.Count; ++i)
                out.push_back(right.at(std::size_t(c.RightIndex + i)));
            cost += c.Count;
            break;
        case dkDelete:
            l += std::size_t(c.Count);
            cost += c.Count;
            break;
        case dkModify:
            for (int i = 0; i < c.Count; ++i)
                out.push_back(right.at(std::size_t(c.RightIndex + i)));
            l += std::size_t(c.Count);
            cost += 2 * c.Count;
            break;
        }
    }
    while (l < left.size())
        out.push_back(left[l++]);
    return out;
}

int Lcs(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<int> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

TEST(LineHash, Crc32AndItsOptions)
{
    const QByteArray check("123456789");
    EXPECT_EQ(BufferCRC32(check.constData(), check.size()), 0xCBF43926u);
    EXPECT_EQ(BufferCRC32(check.constData(), 0), 0u);
    EXPECT_EQ(LineCRC32(u"", false, false), 0u);
    EXPECT_EQ(LineCRC32(u"123456789", false, false), 0xCBF43926u);
    // The line is hashed as UTF-8.
    const QByteArray utf8 = QStringLiteral("Grüße \u20AC \U0001F600").toUtf8();
    EXPECT_EQ(LineCRC32(QStringLiteral("Grüße \u20AC \U0001F600"), false, false),
              BufferCRC32(utf8.constData(), utf8.size()));

    struct Pair
    {
        const char16_t* a;
        const char16_t* b;
        bool ignoreCase;
        bool ignoreBlanks;
        bool equal;
    };
    const Pair pairs[] = {
        {u"a b\tc", u"abc", false, true, true},   {u"ABC", u"abc", true, false, true},
        {u"A b\tC", u"abc", true, true, true},    {u"a b\tc", u"abc", false, false, false},
        {u"ABC", u"abc", false, false, false},    {u" \t ", u"", false, true, true},
        // Characters beyond any 8-bit code page stay apart.
        {u"x\u0416", u"x\u0417", false, false, false},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(LineCRC32(p.a, p.ignoreCase, p.ignoreBlanks) == LineCRC32(p.b, p.ignoreCase, p.ignoreBlanks),
                  p.equal)
            << QString::fromUtf16(p.a).toStdString() << " / " << QString::fromUtf16(p.b).toStdString();
}

// Lines get one number exactly when they are the same under the options,
// whatever their hashes: the real CRC-32 collisions and a hash that gives
// every line the same value alike.
TEST(LineHash, NumberLinesComparesTheTextsOfLinesWhoseHashesAgree)
{
    const QString crcLeft = QStringLiteral("left line 726977 payload ca1f6f5b");
    const QString crcRight = QStringLiteral("right line 91 payload 29cf6e70");
    const QString crcZero = QStringLiteral("zero crc line 78 [#Y`");
    ASSERT_EQ(LineCRC32(crcLeft, false, false), LineCRC32(crcRight, false, false));
    ASSERT_EQ(LineCRC32(crcZero, false, false), LineCRC32(u"", false, false));
    struct Case
    {
        QString a;
        QString b;
        bool ignoreCase;
        bool ignoreBlanks;
        bool same;
    };
    const Case cases[] = {
        {crcLeft, crcRight, false, false, false},
        {crcZero, QString(), false, false, false},
        {crcZero, QString(), true, true, false},
        {QStringLiteral("same"), QStringLiteral("same"), false, false, true},
        {QStringLiteral("ABC"), QStringLiteral("abc"), false, false, false},
        {QStringLiteral("ABC"), QStringLiteral("abc"), true, false, true},
        {QStringLiteral("a b\tc"), QStringLiteral("abc"), false, true, true},
        {QStringLiteral("A b\tC"), QStringLiteral("abc"), true, true, true},
        {QStringLiteral(" \t "), QString(), false, true, true},
        {QStringLiteral("A b"), QStringLiteral("a c"), true, true, false},
    };
    const TLineHashFunction oneValue = [](QStringView) { return 7u; };
    for (const Case& c : cases)
        for (const TLineHashFunction& hash : {TLineHashFunction(), oneValue}) {
            const TNumberedLines numbered = NumberLines({c.a, c.b}, {c.b, c.a}, c.ignoreCase, c.ignoreBlanks, hash);
            EXPECT_EQ(numbered.Left[0] == numbered.Left[1], c.same) << c.a.toStdString() << " / " << c.b.toStdString();
            EXPECT_EQ(numbered.Left[0], numbered.Right[1]);
            EXPECT_EQ(numbered.Left[1], numbered.Right[0]);
            EXPECT_EQ(SameLine(c.a, c.b, c.ignoreCase, c.ignoreBlanks), c.same);
        }
}

// Given a carry-on check, the lines are hashed and numbered a part at a
// time, a part of long lines holding fewer of them, and the check is asked
// after each part; the numbers are the ones of a numbering in one go. A
// check that says stop at any part stops the numbering.
TEST(LineHash, NumberLinesInPartsAsksBetweenThem)
{
    struct Case
    {
        const char* name;
        int lineLength;
        qsizetype partLines;
        int leastParts; // of the 300 lines of each side, hashed and numbered
    };
    const Case cases[] = {
        {"short lines", 10, 16, 2 * 2 * 300 / 16},
        {"lines longer than a part's text", 16 * 64 + 1, 16, 2 * 300 + 2 * 300 / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList left;
        QStringList right;
        for (int i = 0; i < 300; ++i) {
            const QString line = QStringLiteral("%1 ").arg(i % 37).leftJustified(c.lineLength, u'.');
            left << line;
            right << (i % 7 ? line : line + u'!');
        }
        const TNumberedLines whole = NumberLines(left, right, false, false);
        int parts = 0;
        const TNumberedLines numbered =
            NumberLines(left, right, false, false, {}, [&parts] { return ++parts, true; }, c.partLines);
        EXPECT_FALSE(numbered.Stopped);
        EXPECT_EQ(numbered.Left, whole.Left);
        EXPECT_EQ(numbered.Right, whole.Right);
        EXPECT_GE(parts, c.leastParts);
        for (const int stopAt : {1, 2, parts / 2, parts}) {
            int asked = 0;
            const TNumberedLines stopped =
                NumberLines(left, right, false, false, {}, [&] { return ++asked < stopAt; }, c.partLines);
            EXPECT_TRUE(stopped.Stopped) << stopAt;
            EXPECT_EQ(asked, stopAt);
            EXPECT_TRUE(stopped.Left.empty() && stopped.Right.empty());
        }
    }
}

TEST(Diff, Cases)
{
    struct Case
    {
        const char* left;
        const char* right;
        std::vector<TDiffChange> changes;
    };
    const Case cases[] = {
        {"ABCDE", "ABCDE", {}},
        {"ABC", "AXC", {{dkModify, 1, 1, 1}}},
        {"AB", "AXB", {{dkAdd, 1, 1, 1}}},
        {"AXB", "AB", {{dkDelete, 1, 0, 1}}},
        {"ABCD", "AXYD", {{dkModify, 1, 1, 2}}},
        {"", "XYZ", {{dkAdd, 0, 0, 3}}},
        {"XYZ", "", {{dkDelete, 0, 0, 3}}},
        {"", "", {}},
        // Sides that differ on every line but a few: the lines of one side
        // only become modified, added and deleted runs around those both
        // share, and a shared line among many of one side is matched.
        {"abcd", "wxyz", {{dkModify, 0, 0, 4}}},
        {"abcde", "wxy", {{dkModify, 0, 0, 3}, {dkDelete, 3, 0, 2}}},
        {"ab", "wxyz", {{dkModify, 0, 0, 2}, {dkAdd, 2, 2, 2}}},
        {"aMbcNd",
         "wMxNyz",
         {{dkModify, 0, 0, 1}, {dkModify, 2, 2, 1}, {dkDelete, 3, 0, 1}, {dkModify, 5, 4, 1}, {dkAdd, 6, 5, 1}}},
        {"abMcd", "M", {{dkDelete, 0, 0, 2}, {dkDelete, 3, 0, 2}}},
        {"M", "wxMyz", {{dkAdd, 0, 0, 2}, {dkAdd, 1, 3, 2}}},
    };
    TDiff diff;
    for (const Case& c : cases) {
        const auto left = Hashes(c.left);
        const auto right = Hashes(c.right);
        EXPECT_TRUE(diff.FindChanges(std::span(left), std::span(right))) << c.left << " / " << c.right;
        EXPECT_EQ(diff.Changes(), c.changes) << c.left << " / " << c.right;
    }

    // The backward pass of a box as tall as the run reads one diagonal
    // below the lowest: the guard entry makes it a valid, minimal script.
    const auto ac = Hashes("AC");
    const auto eebbcdeb = Hashes("EEBBCDEB");
    ASSERT_TRUE(diff.FindChanges(std::span(ac), std::span(eebbcdeb)));
    int cost = 0;
    EXPECT_EQ(Apply(ac, eebbcdeb, diff.Changes(), cost), eebbcdeb);
    EXPECT_EQ(cost, 2 + 8 - 2 * Lcs(ac, eebbcdeb));

    // A missing array fails and leaves no records; equal values are the
    // same line.
    const auto abc = Hashes("ABC");
    ASSERT_TRUE(diff.FindChanges(std::span(abc), std::span(ac)));
    EXPECT_FALSE(diff.FindChanges(std::nullopt, std::span(abc)));
    EXPECT_EQ(diff.GetChangeCount(), 0);
    EXPECT_FALSE(diff.FindChanges(std::span(abc), std::nullopt));
    EXPECT_FALSE(diff.Running());
    EXPECT_FALSE(diff.ProgressActive());
}

// Every pair is searched twice: with the lines that occur on one side only
// set aside, and walking them as well. Both scripts turn the left side into
// the right one and are as short as a script can be.
TEST(Diff, RandomPairsGiveAShortestScript)
{
    std::mt19937 random(20261214);
    TDiff diff;
    TDiff walkingAll;
    walkingAll.SetAsideOneSidedLines = false;
    // Lines set aside and runs built a few at a time, with steps between.
    TDiff inParts;
    for (int round = 0; round < 10000; ++round) {
        const int alphabet = 2 + round % 4;
        // A third of the pairs draw from overlapping letters, so that some
        // letters are on one side only.
        const int rightFirst = round % 3 == 2 ? alphabet / 2 + 1 : 0;
        std::uniform_int_distribution<int> letter(0, alphabet - 1);
        std::uniform_int_distribution<int> length(0, 60);
        std::vector<std::uint32_t> left(std::size_t(length(random)));
        std::vector<std::uint32_t> right(std::size_t(length(random)));
        for (auto& h : left)
            h = std::uint32_t(letter(random));
        for (auto& h : right)
            h = std::uint32_t(rightFirst + letter(random));
        // Half the pairs share most of their lines, as versions of a file do,
        // some of the others' edits being new lines.
        if (round % 2 && !left.empty()) {
            right = left;
            for (int edits = 1 + round % 5; edits > 0; --edits) {
                std::uniform_int_distribution<std::size_t> at(0, right.size());
                const std::size_t i = at(random);
                const std::uint32_t added = round % 4 == 1 ? std::uint32_t(100 + edits) : std::uint32_t(letter(random));
                if (round % 3 == 0 && i < right.size())
                    right.erase(right.begin() + std::ptrdiff_t(i));
                else
                    right.insert(right.begin() + std::ptrdiff_t(i), added);
            }
        }
        const int shortest = int(left.size() + right.size()) - 2 * Lcs(left, right);
        for (TDiff* search : {&diff, &walkingAll}) {
            ASSERT_TRUE(search->FindChanges(std::span(left), std::span(right))) << round;
            int cost = 0;
            ASSERT_EQ(Apply(left, right, search->Changes(), cost), right) << round;
            ASSERT_EQ(cost, shortest) << round << (search == &diff ? " set aside" : " walking all");
        }
        inParts.PartLines = 1 + round % 4;
        ASSERT_TRUE(inParts.FindChanges(std::span(left), std::span(right))) << round;
        ASSERT_EQ(inParts.Changes(), diff.Changes()) << round << " in parts of " << inParts.PartLines;

        // The same pair as lines of text, each letter written one of three
        // ways that the options may or may not tell apart, numbered under a
        // hash with a few values only: most different lines collide, and
        // the script is still the one of the exact comparison.
        const bool ignoreCase = round % 4 >= 2;
        const bool ignoreBlanks = round % 2 == 1;
        std::uniform_int_distribution<int> form(0, 2);
        const auto text = [&](const std::vector<std::uint32_t>& letters) {
            QStringList lines;
            for (const std::uint32_t l : letters) {
                const QString word = QStringLiteral("line %1").arg(l);
                switch (form(random)) {
                case 0: lines << word; break;
                case 1: lines << word.toUpper(); break;
                default: lines << QStringLiteral(" \t") + word; break;
                }
            }
            return lines;
        };
        const QStringList leftText = text(left);
        const QStringList rightText = text(right);
        std::map<QString, std::uint32_t> classes;
        const auto exact = [&](const QStringList& lines) {
            std::vector<std::uint32_t> values;
            for (QString line : lines) {
                if (ignoreBlanks)
                    line.remove(u' ').remove(u'\t');
                if (ignoreCase)
                    line = line.toLower();
                values.push_back(classes.emplace(line, std::uint32_t(classes.size())).first->second);
            }
            return values;
        };
        const std::vector<std::uint32_t> leftExact = exact(leftText);
        const std::vector<std::uint32_t> rightExact = exact(rightText);
        const TLineHashFunction fewValues = [&](QStringView line) {
            return LineCRC32(line, ignoreCase, ignoreBlanks) % 3;
        };
        const TNumberedLines numbered = NumberLines(leftText, rightText, ignoreCase, ignoreBlanks, fewValues);
        ASSERT_TRUE(diff.FindChanges(std::span(leftExact), std::span(rightExact))) << round;
        const std::vector<TDiffChange> exactScript = diff.Changes();
        int cost = 0;
        ASSERT_EQ(Apply(leftExact, rightExact, exactScript, cost), rightExact) << round;
        ASSERT_EQ(cost, int(leftExact.size() + rightExact.size()) - 2 * Lcs(leftExact, rightExact)) << round;
        ASSERT_TRUE(diff.FindChanges(std::span(numbered.Left), std::span(numbered.Right))) << round;
        ASSERT_EQ(diff.Changes(), exactScript) << round << " collisions";
    }
}

TEST(Diff, CancelFromThePumpStopsTheRun)
{
    TDiff diff;
    // The same lines in the opposite order: none is set aside, and the
    // search runs long.
    std::vector<std::uint32_t> left(400);
    std::vector<std::uint32_t> right(400);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::uint32_t(i);
        right[i] = std::uint32_t(left.size() - 1 - i);
    }
    int calls = 0;
    int ticks = 0;
    diff.Pump = [&] {
        if (++calls == 3)
            diff.CancelRun();
    };
    diff.ProgressInterval = 0;
    diff.OnDiffProgress = [&](TDiff*, int) { ++ticks; };
    EXPECT_FALSE(diff.FindChanges(std::span(left), std::span(right)));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(diff.GetChangeCount(), 0);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(diff.ProgressActive());
    EXPECT_FALSE(diff.Running());

    // A second run is not refused by the first one's cancel.
    diff.Pump = nullptr;
    const int ticksBefore = ticks;
    EXPECT_TRUE(diff.FindChanges(std::span(left), std::span(right)));
    int cost = 0;
    EXPECT_EQ(Apply(left, right, diff.Changes(), cost), right);
    EXPECT_EQ(cost, 2 * 399);
    EXPECT_GT(ticks, ticksBefore);
}

// Where every difference is a line of one side only, the search has nothing
// left to walk: setting those lines aside and building the runs are the
// whole run, over every line. They go a part at a time with a step (the pump,
// a look at a cancel) after each, and a cancel at any step stops the run.
TEST(Diff, LinesSetAsideAndRunsBuiltGoInPartsThatACancelStops)
{
    std::vector<std::uint32_t> left(1000);
    std::vector<std::uint32_t> right(1000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::uint32_t(i);
        right[i] = i % 10 == 3 ? std::uint32_t(5000 + i) : std::uint32_t(i);
    }
    TDiff whole;
    ASSERT_TRUE(whole.FindChanges(std::span(left), std::span(right)));
    ASSERT_EQ(whole.GetChangeCount(), 100);

    TDiff diff;
    diff.PartLines = 64;
    int steps = 0;
    diff.Pump = [&steps] { ++steps; };
    ASSERT_TRUE(diff.FindChanges(std::span(left), std::span(right)));
    EXPECT_EQ(diff.Changes(), whole.Changes());
    // Each side's lines looked up and set aside, and the runs built over
    // both sides, in parts of 64 lines.
    EXPECT_GE(steps, 3 * 2 * 1000 / 64);

    const int all = steps;
    for (int cancelAt = 1; cancelAt <= all; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        steps = 0;
        diff.Pump = [&] {
            if (++steps == cancelAt)
                diff.CancelRun();
        };
        EXPECT_FALSE(diff.FindChanges(std::span(left), std::span(right)));
        EXPECT_EQ(steps, cancelAt);
        EXPECT_EQ(diff.GetChangeCount(), 0);
        EXPECT_FALSE(diff.Running());
    }
}
