/*
 * Checks the small text, path, colour and file helpers of the editor core against tables of inputs
 * and expected results. Many of the tests loop over a local array of rows and stream the row's
 * input into the assertion, so that a failure names its row. Helpers that work on strings alone
 * run as plain tests; those that touch the disk use a fixture with temporary folders and create
 * their files and links there first. The data folder test also depends on state kept between
 * calls, so it clears that cache before and after its work.
 */
#include "core/routines/BrnRoutines.h"
#include "core/routines/HtmlColors.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

namespace {

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

// A failed ASSERT_TRUE returns from this helper alone, not from the test that called it, so the
// test goes on to its own checks. The ASSERT macros also need an enclosing function that returns
// void.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

} // namespace

// The dot belongs to the extension: "cpp" without it gets TXT, just like an empty or plain text
// one. Upper and lower case are equal, so ".VCPROJ" and ".vcproj" both give XML.
TEST(BrnRoutines, DocumentClassesOfExtensions)
{
    struct Row { const char* Extension; const char* Class; };
    const Row rows[] = {
        {".VCPROJ", "XML"}, {".vcproj", "XML"}, {".ovp", "XML"}, {".inc", "PAS"}, {".DFM", "PAS"},
        {".css", "HTML"}, {".vb", "VBS"}, {".bas", "VB"}, {".dsp", "C++"}, {".s", "ASM"}, {".Py", "PYTHON"},
        {".x", "X"}, {".txt", "TXT"}, {"", "TXT"}, {"cpp", "TXT"}, {".rtf", "TXT"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExtToDocClass(Q(row.Extension)), Q(row.Class)) << row.Extension;

    // Known classes have indexes from 0 to 15 and are found in any letter case; 16 means not in
    // the list. "CSS" gives 16 although ".css" is a usable extension, because that extension maps
    // to the class HTML.
    EXPECT_EQ(DocClassIndex(u"TXT"), 0);
    EXPECT_EQ(DocClassIndex(u"c#"), 2);
    EXPECT_EQ(DocClassIndex(u"perl"), 15);
    EXPECT_EQ(DocClassIndex(u"CSS"), 16);
    EXPECT_EQ(DocClassIndex(u""), 16);
    // Every built-in class an extension can give has its own index.
    for (const char* ext : {".asm", ".cpp", ".cs", ".pas", ".java", ".bas", ".php", ".js", ".vbs", ".sql", ".html",
                            ".xml", ".x", ".py", ".pl", ".txt"})
        EXPECT_LT(DocClassIndex(ExtToDocClass(Q(ext))), 16) << ext;
}

TEST(BrnRoutines, ExtensionTests)
{
    for (const char* ext : {".DPR", ".vbp", ".Ovp", ".dsp", ".VCPROJ"})
        EXPECT_TRUE(IsProjectFileExt(Q(ext))) << ext;
    for (const char* ext : {".nfo", ".DIZ", ".1st"}) {
        EXPECT_TRUE(IsInfoFileExt(Q(ext))) << ext;
        EXPECT_TRUE(IsInfoOrRegFileExt(Q(ext))) << ext;
    }
    // The registry extension separates the two tests: it counts for the combined one but is no
    // info file.
    EXPECT_FALSE(IsInfoFileExt(u".reg"));
    EXPECT_TRUE(IsInfoOrRegFileExt(u".REG"));
    EXPECT_TRUE(IsShortcutExt(u".Lnk"));
    // The whole extension must match, dot included: ".dp" is a mere beginning of ".dpr", and
    // ".lnkx" merely begins with ".lnk".
    for (const char* ext : {"", ".", "dpr", ".dp", ".txt", ".lnkx"}) {
        EXPECT_FALSE(IsProjectFileExt(Q(ext))) << ext;
        EXPECT_FALSE(IsInfoOrRegFileExt(Q(ext))) << ext;
        EXPECT_FALSE(IsShortcutExt(Q(ext))) << ext;
    }
    // A shortcut resolves to an empty string here, while a path that is no shortcut comes back
    // unchanged. Only the end of the path decides: in "x.lnk/notes" the extension sits on a
    // folder, so the path is returned whole.
    EXPECT_EQ(ResolveShortcut(u"/home/u/Desktop/notes.LNK"_qs), QString());
    EXPECT_EQ(ResolveShortcut(u"/home/u/notes.txt"_qs), u"/home/u/notes.txt"_qs);
    EXPECT_EQ(ResolveShortcut(u"/home/u/x.lnk/notes"_qs), u"/home/u/x.lnk/notes"_qs);
}

TEST(BrnRoutines, ShortenPath)
{
    // Builds 150 nested folders, d0 to d149, to show that the depth of a path has no upper bound.
    QString deep;
    for (int i = 0; i < 150; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    deep += QStringLiteral("/file.txt");
    struct Row { QString Path; int Left; int Right; QString Expected; };
    // The right count includes the file name, so right 2 keeps "c/file.txt". The path is shortened
    // when it has at least left + right folders: "/a/b/c/file.txt" has 3, so 1 + 2 shortens it and
    // 2 + 2 does not. "/file.txt" with 0 and 1 has no folder at all and stays whole.
    const Row rows[] = {
        {u"/a/b/c/file.txt"_qs, 1, 1, u"/a/.../file.txt"_qs},
        {u"/a/b/c/file.txt"_qs, 1, 2, u"/a/.../c/file.txt"_qs}, // exactly left + right folders: shortened
        {u"/a/b/c/file.txt"_qs, 2, 2, u"/a/b/c/file.txt"_qs}, // fewer: whole
        {u"/a/b/c/file.txt"_qs, 1, 0, u"/a/.../file.txt"_qs}, // right below 1 counts as 1
        {u"/a/b/c/file.txt"_qs, 0, 1, u"/.../file.txt"_qs},
        {u"file.txt"_qs, 1, 1, u"file.txt"_qs},
        {u"/file.txt"_qs, 0, 1, u"/file.txt"_qs},
        {u"docs/a/b/file.txt"_qs, 1, 1, u"docs/a/.../file.txt"_qs}, // relative: the first folder is the head
        {deep, 2, 1, u"/d0/d1/.../file.txt"_qs}, // no limit on the number of folders
    };
    for (const Row& row : rows)
        EXPECT_EQ(ShortenPath(row.Path, row.Left, row.Right), row.Expected)
            << qPrintable(row.Path.left(40)) << " " << row.Left << " " << row.Right;
}

TEST(BrnRoutines, MakeTabCaption)
{
    const QString file = u"/home/user/projects/a_rather_long_name.cpp"_qs; // the name has 22 characters
    struct Row { bool Shorten; bool WithFolder; bool Modified; QString Expected; };
    // A shortened name keeps its first 15 characters, here "a_rather_long_n", followed by three
    // dots. The folder and the modified mark " *" are added outside that limit, so neither is ever
    // cut.
    const Row rows[] = {
        {false, false, false, u"a_rather_long_name.cpp"_qs},
        {true, false, false, u"a_rather_long_n..."_qs},
        {true, false, true, u"a_rather_long_n... *"_qs},
        {true, true, true, u"/home/user/projects/a_rather_long_n... *"_qs},
        {false, true, false, file},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MakeTabCaption(file, row.Shorten, row.WithFolder, row.Modified), row.Expected);
    // Exactly 15 characters still fit, so nothing is cut and no dots appear.
    EXPECT_EQ(MakeTabCaption(u"fifteen_chars.c"_qs, true, false, false), u"fifteen_chars.c"_qs);
    // A name without a folder has nothing to put in front, even when the folder is asked for.
    EXPECT_EQ(MakeTabCaption(u"Untitled1"_qs, true, true, true), u"Untitled1 *"_qs);
    // A character beyond U+FFFF that straddles the cut goes whole.
    EXPECT_EQ(MakeTabCaption(u"/x/fourteen_chars\U0001F600.txt"_qs, true, false, false), u"fourteen_chars..."_qs);
    // The emoji takes two UTF-16 units. After 13 characters it fills units 14 and 15 and just
    // fits; after 14, as in the case above, it would need unit 16 and is dropped rather than split
    // in half.
    EXPECT_EQ(MakeTabCaption(u"/x/thirteen_char\U0001F600.txt"_qs, true, false, false), u"thirteen_char\U0001F600..."_qs);
}

TEST(BrnRoutines, HtmlColourTable)
{
    const auto colors = HtmlColors();
    ASSERT_EQ(colors.size(), 140u);
    EXPECT_STREQ(colors.front().Name, "aliceblue");
    EXPECT_STREQ(colors.back().Name, "yellowgreen");
    std::set<std::string> names;
    for (size_t i = 0; i < colors.size(); ++i) {
        const std::string name = colors[i].Name;
        EXPECT_TRUE(names.insert(name).second) << name;
        // Strict ascending order of the names, which a binary search would rely on, also rules out
        // neighbours that are equal.
        if (i > 0) {
            EXPECT_LT(std::string(colors[i - 1].Name), name);
        }
        EXPECT_EQ(QString::fromLatin1(colors[i].Name), QString::fromLatin1(colors[i].Name).toLower());
        // "lightgrey" is the one name spelt with "grey"; the six other shades counted below use
        // "gray". That is why "lightgray" and "grey" are unknown names in the HtmlToColor test.
        EXPECT_EQ(name.find("grey") != std::string::npos, name == "lightgrey") << name;
    }
    EXPECT_EQ(names.count("gray") + names.count("darkgray") + names.count("dimgray") + names.count("slategray") +
                  names.count("lightslategray") + names.count("darkslategray"),
              6u);
    EXPECT_EQ(names.count("rebeccapurple"), 0u);
}

TEST(BrnRoutines, HtmlToColor)
{
    // Results have red in the lowest byte, the reverse of the HTML text: "#123456" becomes
    // 0x563412. The '#' may be left out, but there must be exactly six hex digits. Anything not
    // understood gives 0, which a caller cannot tell from black.
    struct Row { const char* Text; uint32_t Color; };
    const Row rows[] = {
        {"#FF0000", 0x0000FF}, {"FF0000", 0x0000FF}, {"#00ff80", 0x80FF00}, {"#123456", 0x563412},
        {"Red", 0x0000FF}, {"red", 0x0000FF}, {"aliceblue", 0xFFF8F0}, {"LightGrey", 0xD3D3D3},
        {"lightgray", 0}, {"grey", 0}, {"nosuchcolour", 0}, {"", 0}, {"#12345", 0}, {"#1234567", 0},
        {"#GG0000", 0}, {"#ff00ff", 0xFF00FF},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HtmlToColor(Q(row.Text)), row.Color) << row.Text;
    // The name table itself is exact: the caller lower-cases.
    EXPECT_EQ(HtmlColorNameToColor(u"Red"), 0u);
    for (const RColor& color : HtmlColors()) {
        // The table stores red in the high byte, so the expected value swaps the outer bytes and
        // keeps green: aliceblue 0xF0F8FF becomes 0xFFF8F0. The unmasked shift by 16 relies on the
        // top byte of the table value being zero.
        const uint32_t swapped = ((color.Value & 0xFF) << 16) | (color.Value & 0xFF00) | (color.Value >> 16);
        EXPECT_EQ(HtmlColorNameToColor(QString::fromLatin1(color.Name)), swapped) << color.Name;
    }
}

TEST(BrnRoutines, TextRoutines)
{
    struct Row { const char* Text; char16_t Prefix; const char* Expected; };
    // A code is the prefix followed by a run of decimal digits, taken modulo 256: 300 - 256 = 44,
    // a comma. Leading zeros do not count, even twenty of them. A prefix without a digit after it
    // stays as plain text, and the prefix character itself is chosen by the caller.
    const Row rows[] = {
        {"#13#10", u'#', "\r\n"}, {"#1#13", u'#', "\x01\r"}, {"a#b", u'#', "a#b"}, {"#", u'#', "#"},
        {"x#", u'#', "x#"}, {"#300", u'#', ","}, {"#065#066", u'#', "AB"}, {"~9x", u'~', "\tx"},
        {"#0000000000000000000065", u'#', "A"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodeCharCodes(Q(row.Text), QChar(row.Prefix)), Q(row.Expected))
            << row.Text;
    // Codes above 127 are bytes of the ANSI code page (1252 by default).
    EXPECT_EQ(DecodeCharCodes(u"#150", u'#'), QString(QChar(0x2013)));

    // The literals are split because a hex escape takes in all hex digits that follow: "\x01a"
    // would be the single character 0x1A. Codes 1 to 4 and 0x15 are removed, 5 stays, and the CJK
    // character and the emoji must come through intact.
    QString styled = QString::fromUtf8("\x01" "a\xE4\xB8\xAD\x02" "b\xF0\x9F\x98\x80\x03\x04" "c\x15" "\x05");
    StripStyleCodes(styled);
    EXPECT_EQ(styled, QString::fromUtf8("a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80" "c\x05"));

    struct Key { const char* Text; int Vk; };
    // The key code is 111 plus the number, so F1 is 112 and F12 is 123. Numbers outside 1 to 12, a
    // leading zero and modifiers give no value, which value_or turns into -1 for the comparison.
    const Key keys[] = {{"F1", 112}, {"F12", 123}, {"f5", 116}, {"F13", -1}, {"F0", -1}, {"F01", -1},
                        {"Fx", -1},  {"F", -1},    {"", -1},    {"Ctrl+F5", -1}, {"G5", -1}, {"F-1", -1}};
    for (const Key& key : keys)
        EXPECT_EQ(FunctionKeyToVK(Q(key.Text)).value_or(-1), key.Vk) << key.Text;
}

TEST(BrnRoutines, StyleFlagPacking)
{
    // The five flags map to 0x01, 0x02, 0x04, 0x10 and 0x20. Bit 0x08 is left out, so all flags
    // together give 0x37 and not 0x1F as for keyword styles.
    EXPECT_EQ(MakeFontStyles(true, false, false, false, false), 0x01);
    EXPECT_EQ(MakeFontStyles(false, true, true, false, true), 0x26);
    EXPECT_EQ(MakeFontStyles(true, true, true, true, true), 0x37);
    EXPECT_EQ(MakeKeywordStyles(true, true, true, true, true), 0x1F);
    EXPECT_EQ(MakeKeywordStylesAnsi(false, false, false, true, false), 0x08);
    EXPECT_EQ(MakeStartStopOptions(true, false, false), 0x01);
    // The second option brings the first one's bit with it: alone it gives 0x03, not 0x02.
    EXPECT_EQ(MakeStartStopOptions(false, true, false), 0x03);
    EXPECT_EQ(MakeStartStopOptionsAnsi(false, false, true), 0x04);
    EXPECT_EQ(MakeStartStopOptions(true, true, true), 0x07);
}

class BrnRoutinesFiles : public TempFoldersTest
{
};

TEST_F(BrnRoutinesFiles, FileSizes)
{
    const QString ten = Folders().Path(u"ten.txt"_qs);
    WriteFile(ten, "0123456789");
    const QString missing = Folders().Path(u"missing.txt"_qs);

    // The order is size, extra text, encoding, joined by a comma and two spaces; an empty part
    // drops out together with its separator. Without a readable file the whole text is empty,
    // whatever the other arguments say.
    struct Row { QString File; const char* Encoding; const char* Extra; const char* Expected; };
    const Row rows[] = {
        {ten, "UTF-16LE", "", "10 bytes,  UTF-16LE"},
        {ten, "UTF-8", "", "10 bytes,  UTF-8"},
        {ten, "UTF-8", "Unix", "10 bytes,  Unix,  UTF-8"},
        {ten, "", "", "10 bytes"},
        {ten, "", "Windows", "10 bytes,  Windows"},
        {missing, "ANSI", "Unix", ""},
        {Folders().Root(), "ANSI", "", ""}, // a folder is no file
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetFileSizeText(row.File, Q(row.Encoding), Q(row.Extra)), Q(row.Expected)) << row.Expected;

    EXPECT_EQ(GetFileSizeByName(ten), 10);
    // The two size functions report a missing file differently: 0 here, which looks like an empty
    // file, and -1 from GetFileSize64.
    EXPECT_EQ(GetFileSizeByName(missing), 0);
    EXPECT_EQ(GetFileSize64(missing), -1);
    // The length is in bytes: ten bytes stay 10, although they make just five UTF-16 units.
    EXPECT_EQ(GetFileTextLength(ten, u"UTF-16BE"_qs), 10);
}

TEST_F(BrnRoutinesFiles, ListSubFoldersKeepsNamesAndEndsOnLinkLoops)
{
    const QString root = Folders().Path(u"Tree"_qs);
    QDir().mkpath(root + u"/Src/Core"_qs);
    QDir().mkpath(root + u"/docs"_qs);
    QDir().mkpath(root + u"/.git/objects"_qs);
    // The link points back to the root, so a walk that followed it would go round through
    // Src/loop/Src/loop and so on.
    ASSERT_EQ(QFile::link(root, root + u"/Src/loop"_qs), true);

    QStringList list;
    EXPECT_TRUE(ListSubFolders(root + u'/', list));
    // The root comes first and without its trailing slash, and a folder stands before its
    // sub-folders. Hidden folders and links are left out with all below them. "Src" precedes
    // "docs" because capitals sort before small letters.
    EXPECT_EQ(list, (QStringList{root, root + u"/Src"_qs, root + u"/Src/Core"_qs, root + u"/docs"_qs}));
    for (const QString& folder : list)
        EXPECT_TRUE(QDir(folder).exists()) << qPrintable(folder);

    QStringList none;
    // The list still receives the folder that was asked for, so a caller must go by the return
    // value and not by an empty list.
    EXPECT_FALSE(ListSubFolders(root + u"/Missing"_qs, none));
    EXPECT_EQ(none, QStringList{root + u"/Missing"_qs});
}

TEST_F(BrnRoutinesFiles, DataFolderIsKeptUntilCleared)
{
    // An earlier test in the same process may have filled the cache with a folder of its own.
    ClearDataFolderCache();
    const QString first = GetAppDataFolder();
    EXPECT_EQ(first, Folders().DataDir());
    {
        TTempFolders other;
        // The second set of folders is active now, yet the kept path is still returned; it takes
        // the clearing below to look the folder up again.
        EXPECT_EQ(GetAppDataFolder(), first);
        ClearDataFolderCache();
        EXPECT_EQ(GetAppDataFolder(), other.DataDir());
    }
    // The cache now holds the path of `other`, which has gone out of scope, so it must not reach
    // later checks or tests.
    ClearDataFolderCache();
    EXPECT_TRUE(GetTempFolder().endsWith(u'/'));
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
}
