/*
 * Runs the comma-text writer and reader over tables of cases, the first table in both directions
 * and the second through the reader alone.
 */
#include "core/text/CommaText.h"

#include <gtest/gtest.h>

TEST(CommaText, WritesAndReadsBackEveryList)
{
    // A single empty item is written as a pair of quotes, because the empty text already stands
    // for the empty list; beside other items it needs none.
    const struct
    {
        QStringList items;
        QString text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"CSS", "ASP"}, "CSS,ASP"},
        {{".", "->"}, ".,->"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"\""}, "\"\"\"\""},
        {{"", "a"}, ",a"},
        {{"a", ""}, "a,"},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there", "line\r\nbreak"}, "\"tab\there\",\"line\r\nbreak\""},
        {{"*.cpp", "*.h"}, "*.cpp,*.h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCommaText(c.items), c.text) << c.text.toStdString();
        EXPECT_EQ(FromCommaText(c.text), c.items) << c.text.toStdString();
    }
}

TEST(CommaText, ReadsTextsWrittenByHand)
{
    // A blank after the last comma matters: "a, " gives one item, "a," in the test above two. The
    // literal is split after \x01 because the escape would take the "b" as another hex digit.
    const struct
    {
        QString text;
        QStringList items;
    } cases[] = {
        {"a, b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"  a  ,  b  ", {"a", "b"}},
        {"a, ", {"a"}},
        {"a\x01" "b", {"a", "b"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"not closed", {"not closed"}},
        {"\"a\"\"", {"a\""}},
        {"   ", {}},
        {",", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromCommaText(c.text), c.items) << c.text.toStdString();
}
