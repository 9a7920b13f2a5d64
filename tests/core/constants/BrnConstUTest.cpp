/*
 * Checks the fixed tables that tie file extensions to document kinds, first through single lookups
 * and then by walking the whole table for duplicates and form. The built-in extension list gets
 * its own checks by count and membership, and a search hit is shown to give back the 64-bit offset
 * it was handed.
 */
#include "core/constants/BrnConstU.h"

#include <gtest/gtest.h>

#include <set>

TEST(BrnConstU, ExtensionsFindTheirKindInAnyCase)
{
    struct Row { const char* Extension; const char* Kind; };
    const Row rows[] = {
        {".vb", "VBS"}, {".bas", "VB"}, {".dsp", "C++"}, {".DFM", "PAS"}, {".s", "ASM"},
        {".Cpp", "C++"}, {".hXX", "C++"}, {".css", "HTML"}, {".xsd", "XML"}, {".PY", "PYTHON"},
        {".pl", "PERL"}, {".vcproj", "C++"}, {".txt", ""}, {"", ""}, {"cpp", ""},
    };
    // The lookup needs the point: ".Cpp" gives C++, while "cpp" and the empty string give no kind.
    for (const Row& row : rows)
        EXPECT_EQ(KindOfExtension(QString::fromLatin1(row.Extension)), QString::fromLatin1(row.Kind)) << row.Extension;
    EXPECT_TRUE(KindHasExtension(u"pas", u".inc"));
    EXPECT_FALSE(KindHasExtension(u"VB", u".vb"));
    EXPECT_TRUE(ExtensionsOfKind(u"RTF").empty());
}

// The table as a whole: every kind once, every extension in one list only,
// written with its point in upper case, and the default first.
TEST(BrnConstU, TablesAreWellFormed)
{
    std::set<std::string> kinds;
    std::set<std::string> extensions;
    for (const TExtensionList& list : ExtensionLists()) {
        EXPECT_TRUE(kinds.insert(list.Kind).second) << list.Kind;
        ASSERT_FALSE(list.Extensions.empty()) << list.Kind;
        for (const char* ext : list.Extensions) {
            EXPECT_TRUE(extensions.insert(ext).second) << ext;
            EXPECT_EQ(ext[0], '.');
            EXPECT_EQ(QString::fromLatin1(ext), QString::fromLatin1(ext).toUpper());
        }
    }
    EXPECT_EQ(kinds.size(), 15u);
    EXPECT_STREQ(ExtensionsOfKind(u"C++")[0], ".C");
    EXPECT_STREQ(ExtensionsOfKind(u"HTML")[0], ".HTML");
    EXPECT_EQ(ExtensionsOfKind(u"ASM").size(), 2u);
}

TEST(BrnConstU, BuiltInExtensions)
{
    EXPECT_EQ(BuiltInExtensions().size(), 37u);
    // Strings are compared by content here; a set of char pointers could take two equal literals
    // for different entries.
    std::set<std::string> distinct(BuiltInExtensions().begin(), BuiltInExtensions().end());
    EXPECT_EQ(distinct.size(), 37u);
    for (const char* ext : {"ovp", ".OVP", "Txt", "1st", "pl"})
        EXPECT_TRUE(IsBuiltInExtension(QString::fromLatin1(ext))) << ext;
    for (const char* ext : {"rtf", "log", "ini", "css", "", "."})
        EXPECT_FALSE(IsBuiltInExtension(QString::fromLatin1(ext))) << ext;
}

TEST(BrnConstU, SearchResultsKeepTheOffsetInHalves)
{
    // The values sit where joining two 32-bit halves can go wrong: 0x80000000 sets the top bit of
    // the low half, and 0x123456789AB splits into 0x123 and 0x456789AB.
    for (int64_t offset : {int64_t(0), int64_t(0x7FFFFFFF), int64_t(0x80000000), int64_t(0x123456789AB), int64_t(-1)}) {
        TSearchResults hit;
        hit.SetOffset(offset);
        EXPECT_EQ(hit.SplitOffset(), offset);
        EXPECT_EQ(hit.Offset, offset);
    }
    EXPECT_EQ(TSearchResults().Offset, -1);
}
