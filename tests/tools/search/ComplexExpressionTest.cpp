#include "tools/search/ComplexExpression.h"

#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using TPositions = std::vector<int64_t>;

std::optional<QByteArray> Utf8(const QString& text)
{
    return text.toUtf8();
}

// The ANSI form: nothing for a character the code page lacks.
std::optional<QByteArray> Ansi1252(const QString& text)
{
    qsizetype replaced = 0;
    QByteArray bytes = TCodePage::Find(1252)->Encode(text, &replaced);
    if (replaced != 0)
        return std::nullopt;
    return bytes;
}

TPositions Find(const char* expression, const QByteArray& text)
{
    const TComplexExpression e(QString::fromUtf8(expression));
    EXPECT_TRUE(e.Valid()) << expression << ": " << e.Error().toStdString();
    const TPositions whole = e.Match(text, &Utf8, FoldAscii());
    // Read a few bytes at a time: matches cut by a window's end, NEAR
    // waiting for words to come, ANDs decided on a first pass.
    if (text.size() <= 4096)
        for (qsizetype window : {1, 2, 5, 13})
            EXPECT_EQ(e.Match(text, &Utf8, FoldAscii(), nullptr, window), whole) << expression << ", windows of " << window;
    return whole;
}

struct Row
{
    const char* Expression;
    TPositions Expected;
};

void RunRows(const QByteArray& text, std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_EQ(Find(row.Expression, text), row.Expected) << row.Expression;
}

// alpha, then `between` other words, then beta.
QByteArray AlphaBeta(int between)
{
    QByteArray text = "alpha";
    for (int i = 0; i < between; ++i)
        text += " w" + QByteArray::number(i);
    return text + " beta";
}

} // namespace

// A text read in windows, as a file is, gives what the whole text gives:
// nested operators whose ANDs must be known first, NEAR across many windows
// and across long runs of blanks, phrases cut by windows' ends.
TEST(ComplexExpression, WindowsGiveWhatTheWholeTextGives)
{
    QByteArray text;
    for (int i = 0; i < 400; ++i) {
        text += i % 7 == 0 ? "alpha " : i % 11 == 0 ? "beta   " : i % 13 == 0 ? "gamma delta " : "w ";
        if (i % 97 == 0)
            text += QByteArray(300, ' ');
    }
    text += "omega";
    const char* const expressions[] = {
        "alpha AND omega",      "(alpha AND omega) NEAR beta", "(alpha NEAR beta) AND NOT zeta",
        "\"gamma delta\" OR om*", "beta NEAR (gamma AND (alpha OR zeta))", "(al* AND NOT omega) OR gam?a",
        "alpha NEAR alpha",     "NOT zeta AND (beta NEAR omega)",
    };
    for (const char* expression : expressions) {
        const TComplexExpression e(QString::fromUtf8(expression));
        ASSERT_TRUE(e.Valid()) << expression;
        const TPositions whole = e.Match(text, &Utf8, FoldAscii(), nullptr, text.size() + 1);
        for (qsizetype window : {1, 7, 64, 333})
            EXPECT_EQ(e.Match(text, &Utf8, FoldAscii(), nullptr, window), whole) << expression << ", windows of " << window;
    }
    EXPECT_FALSE(TComplexExpression("(alpha AND omega) NEAR beta").Match(text, &Utf8, FoldAscii(), nullptr, 5).empty());
    EXPECT_TRUE(TComplexExpression("(alpha AND zeta) NEAR beta").Match(text, &Utf8, FoldAscii(), nullptr, 5).empty());
}

TEST(ComplexExpression, OperatorsWildcardsAndPhrases)
{
    //                    0   4    9   13       21   26   30
    const QByteArray text = "Foo bar, baz foolish\nfoo  BAR end";
    RunRows(text, {
                      {"foo AND bar", {0, 4, 21, 26}},
                      {"foo AND qux", {}},
                      {"\"foo bar\"", {0, 21}},
                      {"\"bar baz\"", {4}},
                      {"fo* OR baz", {0, 9, 13, 21}},
                      {"fo* OR qux", {0, 13, 21}},
                      {"fo?", {0, 21}},
                      {"f*h", {13}},
                      {"fool", {}},
                      // NOT is true without positions of its own.
                      {"NOT qux", {}},
                      {"NOT qux AND baz", {9}},
                      {"NOT foo AND baz", {}},
                      // NOT, then AND, then OR.
                      {"foo OR qux AND baz", {0, 21}},
                      {"(foo OR qux) AND baz", {0, 9, 21}},
                      {"NOT foo OR baz", {9}},
                      {"NOT (foo OR qux)", {}},
                      {"((baz AND (qux OR end)) OR (NOT (foolish)))", {9, 30}},
                  });
}

TEST(ComplexExpression, LowerCaseOperatorsAreWords)
{
    const QByteArray text = "rock and roll, or not";
    RunRows(text, {
                      {"\"rock and roll\"", {0}},
                      {"and AND or", {5, 15}},
                      {"not OR near", {18}},
                  });
    EXPECT_FALSE(TComplexExpression("rock and roll").Valid());
}

TEST(ComplexExpression, OverlappingPhrasesAreAllFound)
{
    RunRows("foo foo foo", {{"\"foo foo\"", {0, 4}}});
}

TEST(ComplexExpression, NearCountsWords)
{
    // Word index difference 10 is near, 11 is not.
    EXPECT_EQ(Find("alpha NEAR beta", AlphaBeta(9)), (TPositions{0, AlphaBeta(9).indexOf("beta")}));
    EXPECT_EQ(Find("beta NEAR alpha", AlphaBeta(9)), (TPositions{0, AlphaBeta(9).indexOf("beta")}));
    EXPECT_EQ(Find("alpha NEAR beta", AlphaBeta(10)), TPositions{});
    EXPECT_EQ(Find("alpha NEAR beta", AlphaBeta(11)), TPositions{});

    // Only the occurrences that have a partner count; a word is not its own.
    const QByteArray text = AlphaBeta(20) + " x alpha";
    const int64_t beta = text.indexOf("beta");
    EXPECT_EQ(Find("alpha NEAR beta", text), (TPositions{beta, beta + 7}));
    EXPECT_EQ(Find("alpha NEAR alpha", text), TPositions{});
    EXPECT_EQ(Find("alpha NEAR alpha", "alpha alpha"), (TPositions{0, 6}));
    EXPECT_EQ(Find("alpha NEAR NOT beta", text), TPositions{});
}

// A NEAR that an AND, a NOT or an OR waits on is decided before them, and
// its words still count then.
TEST(ComplexExpression, NearUnderOtherOperators)
{
    RunRows("alpha beta gamma", {
                                    {"(alpha NEAR beta) AND gamma", {0, 6, 11}},
                                    {"gamma AND (alpha NEAR beta)", {0, 6, 11}},
                                    {"NOT (alpha NEAR beta) AND gamma", {}},
                                    {"(alpha NEAR beta) OR (gamma AND zeta)", {0, 6}},
                                    {"(alpha NEAR (beta OR zeta)) AND gamma", {0, 6, 11}},
                                    {"(alpha NEAR NOT zeta) AND gamma", {}},
                                });
    const QByteArray far = AlphaBeta(12) + " gamma";
    const int64_t gamma = far.indexOf("gamma");
    RunRows(far, {
                     {"(alpha NEAR beta) AND gamma", {}},
                     {"NOT (alpha NEAR beta) AND gamma", {gamma}},
                 });
}

TEST(ComplexExpression, InvalidTemplatesFindNothing)
{
    // Each with where the fault lies, so that the user can be shown it.
    const struct {
        const char* expression;
        qsizetype position;
    } invalid[] = {
        {"*oo", 0},       {"?oo", 0},         {"", 0},       {"   ", 0},       {"\"\"", 1},
        {"(foo", 4},      {"foo)", 3},        {"foo bar", 4}, {"AND foo", 0},  {"foo AND", 7},
        {"NOT", 3},       {"a \"foo", 2},     {"\"fo* bar\"", 1}, {"-", 0}, {"foo OR ()", 8},
        {"(uint32_t AND", 13}, {"x AND ab*c?d OR *z", 16},
    };
    for (const auto& c : invalid) {
        const TComplexExpression e(QString::fromUtf8(c.expression));
        EXPECT_FALSE(e.Valid()) << c.expression;
        EXPECT_FALSE(e.Error().isEmpty()) << c.expression;
        EXPECT_EQ(e.ErrorPosition(), c.position) << c.expression;
        EXPECT_TRUE(e.Match("foo bar oo", &Utf8, FoldAscii()).empty()) << c.expression;
    }
    EXPECT_EQ(TComplexExpression(QStringLiteral("foo")).ErrorPosition(), -1);
    // Deep nesting is refused, not a stack overflow.
    EXPECT_FALSE(TComplexExpression(QString(10000, u'(') + "foo").Valid());
    EXPECT_FALSE(TComplexExpression(QString("NOT ").repeated(10000) + "foo").Valid());
}

TEST(ComplexExpression, Utf8FoldsAsciiOnly)
{
    // Café at 0, CAFÉ at 6, café at 12, U+3A40 at 18 and é at 22.
    const QByteArray text = "Café CAFÉ café \xE3\xA9\x80 é";
    RunRows(text, {
                      {"CAFÉ", {6}},
                      {"café", {0, 12}},
                      {"é", {22}},
                      {"caf*", {0, 6, 12}},
                      // "?" is one byte of the file's form.
                      {"caf?", {}},
                      {"caf??", {0, 6, 12}},
                  });
}

TEST(ComplexExpression, AnsiFoldsAccentedCapitals)
{
    const QByteArray text = "Caf\xC9 caf\xE9 \xC0";
    const TComplexExpression e(QString::fromUtf8("café OR à"));
    EXPECT_EQ(e.Match(text, &Ansi1252, Fold1252()), (TPositions{0, 5, 10}));
    // A phrase the code page cannot hold never occurs.
    EXPECT_EQ(TComplexExpression("café OR \u3A40").Match(text, &Ansi1252, Fold1252()), (TPositions{0, 5}));
    EXPECT_EQ(TComplexExpression("café AND \u3A40").Match(text, &Ansi1252, Fold1252()), TPositions{});
    // The same object over another file form compiles for that form.
    EXPECT_EQ(e.Match("Café caf\xC3\xA9", &Utf8, FoldAscii()), (TPositions{0, 6}));
    EXPECT_EQ(e.Match(text, &Ansi1252, Fold1252()), (TPositions{0, 5, 10}));
}

TEST(ComplexExpression, CancelledBeforehandFindsNothing)
{
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(TComplexExpression("foo OR NOT bar").Match("foo foo", &Utf8, FoldAscii(), &cancel).empty());
}

TEST(ComplexExpression, CancelledOnTheWayFindsNothing)
{
    // Set while the first phrase is being prepared, before any scanning.
    std::atomic<bool> cancel{false};
    const TComplexExpression::TEncoder encode = [&cancel](const QString& text) -> std::optional<QByteArray> {
        cancel = true;
        return text.toUtf8();
    };
    const QByteArray text = "foo bar";
    for (const char* expression : {"foo OR bar", "NOT qux AND foo", "foo NEAR bar"})
        EXPECT_TRUE(TComplexExpression(expression).Match(text, encode, FoldAscii(), &cancel).empty()) << expression;
}

// Large buffers are matched in slices; words and phrases across a slice's end
// must neither be cut nor lost.
TEST(ComplexExpression, WordsAcrossSliceEnds)
{
    const int64_t at = (int64_t(1) << 20) - 2;
    const QByteArray text = QByteArray(at, ' ') + "foobar foo";
    RunRows(text, {
                      {"foo", {at + 7}},
                      {"foobar", {at}},
                      {"\"foobar foo\"", {at}},
                  });

    // The slice's end falling at every place in and around a two-word match.
    const int64_t slice = int64_t(1) << 20;
    for (int64_t start = slice - 12; start <= slice + 1; ++start) {
        const QByteArray shifted = QByteArray(start, ' ') + "foobar foo fo";
        EXPECT_EQ(Find("\"foobar foo\" OR fo", shifted), (TPositions{start, start + 11})) << start;
        EXPECT_EQ(Find("foo", shifted), (TPositions{start + 7})) << start;
    }

    const QByteArray giant = QByteArray(3 << 20, 'a') + " b";
    RunRows(giant, {{"a*", {0}}, {"aa", {}}, {"a* NEAR b", {0, (3 << 20) + 1}}});
}

TEST(ComplexExpression, PathologicalWildcardsEnd)
{
    // The "b" is there, but not at the word's end: every way of splitting the
    // run of "a" among the wildcards fails, which the match limit cuts short.
    const QByteArray word = QByteArray(20000, 'a') + "bc";
    EXPECT_EQ(Find("a*a*a*a*a*a*b", word), TPositions{});
    EXPECT_EQ(Find("a*a*a*a*a*a*b OR c", word + " c"), TPositions{20003});
}
