/*
 * Checks how text is split into lines, given or stripped of comment markers, and joined again.
 * Whatever breaks the input has, CommentText ends each line of its result with CR LF, the last one
 * too, and empty input stays empty. A style either marks each line or wraps the whole, with the
 * opening marker on the first line and the closing one on the last.
 */
#include "tools/dialogs/CommentText.h"

#include <gtest/gtest.h>

namespace {

struct TCommentCase
{
    const char* name;
    bool uncommentMode;
    int style;
    // Filled in for csCustom only; the other styles bring their own markers.
    QString begin;
    QString end;
    QString input;
    QString expected;
};

TEST(CommentText, ByModeAndStyle)
{
    // Uncommenting removes just the marker: "  // word" keeps its two leading blanks and the one
    // after the slashes. For a wrapping style, blanks behind the closing marker go too, but one
    // before it stays, so "x }   " becomes "x ".
    const TCommentCase cases[] = {
        {"slash every line", false, csSlash, {}, {}, "a\r\n b\r\n", "//a\r\n// b\r\n"},
        {"c++ wraps three lines", false, csCpp, {}, {}, "one\r\ntwo\r\nthree", "/*one\r\ntwo\r\nthree*/\r\n"},
        {"c style on one line", false, csC, {}, {}, "x := 1;", "(*x := 1;*)\r\n"},
        {"pascal wraps", false, csPascal, {}, {}, "a\nb\n", "{a\r\nb}\r\n"},
        {"custom begin only marks every line", false, csCustom, "#", {}, "a\r\nb", "#a\r\n#b\r\n"},
        {"custom begin and end wrap", false, csCustom, "<!--", "-->", "a\r\nb", "<!--a\r\nb-->\r\n"},
        {"custom without begin changes nothing", false, csCustom, {}, "-->", "a\rb", "a\r\nb\r\n"},
        {"uncomment slash keeps what stands around", true, csSlash, {}, {}, "  // word\r\n//x\r\ny",
         "   word\r\nx\r\ny\r\n"},
        {"uncomment slash only at the start", true, csSlash, {}, {}, "a // b", "a // b\r\n"},
        {"uncomment pascal drops trailing blanks", true, csPascal, {}, {}, "{a\r\nx }   ", "a\r\nx \r\n"},
        {"uncomment c++ on one line", true, csCpp, {}, {}, "  /*x*/  ", "  x\r\n"},
        {"uncomment c++ leaves inner markers", true, csCpp, {}, {}, "/*a\r\n/*b*/\r\nc*/", "a\r\n/*b*/\r\nc\r\n"},
        {"uncomment custom changes nothing", true, csCustom, "#", {}, "#a\r\n#b", "#a\r\n#b\r\n"},
        {"tabs count as blanks", true, csSlash, {}, {}, "\t//x", "\tx\r\n"},
        {"non-Latin-1 text survives", false, csSlash, {}, {}, QString::fromUtf8("ж € 日本"),
         QString::fromUtf8("//ж € 日本\r\n")},
        {"no lines", false, csCpp, {}, {}, "", ""},
        {"empty lines still carry the markers", false, csCpp, {}, {}, "\r\n\r\n", "/*\r\n*/\r\n"},
    };
    for (const TCommentCase& c : cases)
        EXPECT_EQ(CommentText(c.input, c.uncommentMode, c.style, c.begin, c.end), c.expected) << c.name;
}

TEST(CommentText, CommentThenUncommentGivesTheLinesBack)
{
    // The third line already starts with slashes. Commented with csSlash it begins with four, and
    // uncomment may take away only two.
    const QStringList lines{"int a;", "  b();", QString::fromUtf8("// Ω")};
    for (int style = csSlash; style <= csPascal; ++style)
        EXPECT_EQ(uncomment(comment(lines, style), style), lines) << style;
}

TEST(CommentText, SplitsAtEveryBreakKind)
{
    EXPECT_EQ(SplitCommentLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    // A break at the end closes the last line and does not open an empty one, while an empty line
    // in the middle counts.
    EXPECT_EQ(SplitCommentLines("a\n\nb\n"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitCommentLines("").isEmpty());
}

} // namespace
