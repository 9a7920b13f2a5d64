/*
 * Pins down how ini text is read, changed and written back, at two levels: TIniFile, whose changes
 * reach the disk with each call, and TMemIniFile, which holds them until UpdateFile, are tested on
 * real files in temporary folders. TIniData is tested on bytes in memory through Parse, the
 * lookups and changes, and Serialize. The file tests mostly seed a file with WriteAll, change it
 * through the class and compare raw bytes from ReadAll, so layout counts as well as values. The
 * larger tests keep a plain list of the expected entries beside the object, or parse the
 * serialized bytes again and compare both readings.
 */
#include "platform/ini/IniFiles.h"

#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// A file that cannot be opened and an empty file both give an empty array. A test that must tell
// them apart has to ask QFile::exists, as the memory file test does.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A row of a table as a test message shows it, on one line.
std::string Shown(const QString& text)
{
    // Works on a copy because QString::replace changes the string in place. Backslashes are not
    // doubled, so a line feed and a typed backslash followed by n look the same in a message.
    QString shown = text;
    shown.replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r")).replace(u'\t', QLatin1String("\\t"));
    return '"' + shown.toStdString() + '"';
}

// Makes the parent folder first, since QFile does not create folders. It has to return void
// because ASSERT_TRUE leaves the function with a bare return; after a failed open the test is
// marked as failed, but the caller runs on.
void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class IniFiles : public TempFoldersTest
{
protected:
    // Only names the path: a test that does not call WriteAll first starts without a file there.
    // No separator is added, so this counts on DataDir() ending in a slash.
    QString File() const { return Folders().DataDir() + QStringLiteral("System/Orvanta.ini"); }
};

TEST_F(IniFiles, ValuesComeBackAsWrittenWithTheProfileRules)
{
    // The byte-order mark and the CRLF line ends must not leak into names or values: a carriage
    // return left on the Classes line would already fail the first row of the table.
    WriteAll(Folders().DataDir() + QStringLiteral("a.ini"),
             "\xEF\xBB\xBF; a comment = not a value\r\n"
             "[DocumentClasses]\r\n"
             "Classes=CSS,\"A B\",\",\"\r\n"
             "  Spaced   =   around the equals   \r\n"
             "Equals=a=b\r\n"
             "Empty=\r\n"
             "Control=line1\x03line2\r\n"
             "\r\n"
             "[ Other ]\r\n"
             "key=second\r\n");
    TIniFile ini(Folders().DataDir() + QStringLiteral("a.ini"));
    // Every row is asked with "default" as the fallback, so that word in the expected column means
    // the key was not found. The Empty row expects an empty string instead: a key with nothing
    // after its "=" is present and must not fall back.
    const struct
    {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"DocumentClasses", "Classes", QStringLiteral("CSS,\"A B\",\",\"")}, // quotes are kept
        {"documentclasses", "CLASSES", QStringLiteral("CSS,\"A B\",\",\"")},
        {"DocumentClasses", "Spaced", QStringLiteral("around the equals")},
        {"DocumentClasses", "Equals", QStringLiteral("a=b")},
        {"DocumentClasses", "Empty", QString()},
        {"DocumentClasses", "Control", QStringLiteral("line1\x03line2")},
        {"Other", "Key", QStringLiteral("second")},
        {"DocumentClasses", "; a comment", QStringLiteral("default")},
        {"DocumentClasses", "Missing", QStringLiteral("default")},
        {"Missing", "Classes", QStringLiteral("default")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("default")),
                  c.expected)
            << c.section << "/" << c.key;
    // ReadString with an empty fallback could not tell an empty value from a missing key;
    // ValueExists is the call that can.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("DocumentClasses"), QStringLiteral("Empty")));

    // The lists follow file order. "[ Other ]" is listed without its inner blanks, the comment
    // line appears nowhere, and ReadSectionValues gives whole "key=value" lines rather than values
    // alone.
    QStringList sections, keys, values;
    ini.ReadSections(sections);
    ini.ReadSection(QStringLiteral("DocumentClasses"), keys);
    ini.ReadSectionValues(QStringLiteral("Other"), values);
    EXPECT_EQ(sections, (QStringList{"DocumentClasses", "Other"}));
    EXPECT_EQ(keys, (QStringList{"Classes", "Spaced", "Equals", "Empty", "Control"}));
    EXPECT_EQ(values, (QStringList{"key=second"}));
}

TEST_F(IniFiles, IntegersAndBooleans)
{
    TIniFile ini(File());
    // "$" and "0x" both introduce hexadecimal, so "$1F" is 1 * 16 + 15 = 31, and "$FFFFFFFF" is
    // taken as a 32-bit pattern, which is -1. Text that is not a number from end to end, such as
    // "12abc", or that does not fit an int, such as "99999999999", gives the fallback 99 and not a
    // partial or wrapped result.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {{"12", 12}, {" -3 ", -3}, {"$1F", 31}, {"0x10", 16}, {"$FFFFFFFF", -1},
                 {"abc", 99}, {"", 99}, {"12abc", 99}, {"99999999999", 99}};
    for (const auto& c : cases) {
        // WriteString refuses a value with blanks at either end, so the text is trimmed before it
        // is stored: the " -3 " row reaches the file as "-3".
        ASSERT_TRUE(ini.WriteString(QStringLiteral("N"), QStringLiteral("v"), QString::fromLatin1(c.text).trimmed()));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("v"), 99), c.expected) << c.text;
    }
    ini.WriteBool(QStringLiteral("N"), QStringLiteral("b"), true);
    // True is stored as the text "1", which ReadString shows as it stands in the file. ReadBool
    // falls back to its default only for the key that is missing.
    EXPECT_EQ(ini.ReadString(QStringLiteral("N"), QStringLiteral("b"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("b"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("missing"), true));
}

TEST_F(IniFiles, ChangesKeepTheRestOfTheFileAndItsLayout)
{
    // The input holds what a rewrite could easily lose: a comment before the first section, a line
    // that is no entry, and the blank line between two sections.
    WriteAll(File(), "; kept comment\n"
                     "[A]\n"
                     "one=1\n"
                     "a line without equals\n"
                     "\n"
                     "[B]\n"
                     "two=2\n");
    TIniFile ini(File());
    // A new key goes after the last line of its section that is not blank, so "New=x" lands before
    // the empty line that separates [A] from [B], not after it.
    EXPECT_TRUE(ini.WriteString(QStringLiteral("a"), QStringLiteral("New"), QStringLiteral("x")));
    // The key is found without regard to case and keeps the spelling it has in the file: writing
    // ONE gives "one=uno".
    EXPECT_TRUE(ini.WriteString(QStringLiteral("A"), QStringLiteral("ONE"), QStringLiteral("uno")));
    // A section that does not exist yet is appended at the end of the file with a blank line
    // before its header. The second one, [D], shows that the spacing stays the same when the
    // previous section was itself just added.
    EXPECT_TRUE(ini.WriteString(QStringLiteral("C"), QStringLiteral("three"), QStringLiteral("3")));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("D"), QStringLiteral("four"), QStringLiteral("4")));
    EXPECT_EQ(ReadAll(File()), QByteArray("; kept comment\n"
                                          "[A]\n"
                                          "one=uno\n"
                                          "a line without equals\n"
                                          "New=x\n"
                                          "\n"
                                          "[B]\n"
                                          "two=2\n"
                                          "\n"
                                          "[C]\n"
                                          "three=3\n"
                                          "\n"
                                          "[D]\n"
                                          "four=4\n"));
    // Erasing and deleting ignore case as well. DeleteKey reports whether there was something to
    // delete, so the second call for the same key returns false, and a section that has lost its
    // last key still exists.
    EXPECT_TRUE(ini.EraseSection(QStringLiteral("b")));
    EXPECT_TRUE(ini.DeleteKey(QStringLiteral("C"), QStringLiteral("THREE")));
    EXPECT_FALSE(ini.DeleteKey(QStringLiteral("C"), QStringLiteral("three")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("C"), QStringLiteral("three")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("C")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_FALSE(ReadAll(File()).contains("two=2"));
}

TEST_F(IniFiles, LongValuesAreNeverCut)
{
    QStringList classes;
    for (int i = 0; i < 300; ++i)
        classes << QStringLiteral("CLASS%1").arg(i);
    // The names CLASS0 to CLASS299 take 60 + 630 + 1600 = 2290 characters and their 299 commas
    // bring that to 2589, so the whole value is 7589 characters on one line. A fixed read buffer
    // of a few thousand characters would cut it.
    const QString value = classes.join(u',') + QString(5000, u'x');
    TIniFile ini(File());
    ASSERT_TRUE(ini.WriteString(QStringLiteral("DocumentClasses"), QStringLiteral("Classes"), value));
    // Writing another key makes the file go through a read and a rewrite, so the long value has to
    // survive being read and not just being written once.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("DocumentClasses"), QStringLiteral("Other"), QStringLiteral("y")));
    // A fresh object is asked so that the answer comes from the file and not from anything the
    // writing object may hold.
    EXPECT_EQ(TIniFile(File()).ReadString(QStringLiteral("DocumentClasses"), QStringLiteral("Classes"), QString()), value);
}

TEST_F(IniFiles, WhatAnIniLineCannotHoldIsRefusedAndNothingIsWritten)
{
    TIniFile ini(File());
    // One accepted write comes first, so that the refused ones have a file with content to leave
    // alone, and "before" is not just the empty array of a missing file.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    const QByteArray before = ReadAll(File());
    // Each row breaks one rule: a line feed or carriage return in the value, "=" in the key, an
    // empty key, a blank before the key, a key that would read as a comment or a section header,
    // and a line feed or leading blank in the section name.
    const struct
    {
        QString section, key, value;
    } refused[] = {
        {"S", "k", "two\nlines"}, {"S", "k", "cr\r"},   {"S", "a=b", "v"},   {"S", "", "v"},
        {"S", " k", "v"},         {"S", ";k", "v"},     {"S", "[k]", "v"},   {"S\nT", "k", "v"},
        {" S", "k", "v"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(ini.WriteString(r.section, r.key, r.value)) << r.section.toStdString() << "/" << r.key.toStdString();
    EXPECT_EQ(ReadAll(File()), before);
    // A section name may hold brackets, as file paths do.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("/home/u/[x]/a.txt"), QStringLiteral("0"), QStringLiteral("1:2")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("/home/u/[x]/a.txt"), QStringLiteral("0"), QString()), QStringLiteral("1:2"));
}

// Section names, keys and values from file names (a name here may hold a line
// break, brackets or blanks at either end) either read back exactly as written
// with every other entry unchanged, or are refused and the file is left alone.
TEST_F(IniFiles, NamesAndValuesReadBackAsWrittenOrAreRefusedWithoutTouchingOtherEntries)
{
    // Two sections, so that a change to S can be seen to leave T alone, and a comment that only
    // the byte comparison of refused writes covers. The path in T has backslashes, which have to
    // come back as plain characters and not as escapes.
    const QByteArray base = "; settings\n[S]\nk=v\nlast=end\n\n[T]\nx=C:\\dir\\file.txt\n";
    // Flattens a file into one list: "[name]" for each section, followed by its "key=value" lines.
    // As a key may not start with "[", a line that does is a section header, and the search
    // further down depends on that.
    const auto contents = [](TIniFile& ini) {
        QStringList sections, all;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList values;
            ini.ReadSectionValues(section, values);
            all << u'[' + section + u']' << values;
        }
        return all;
    };
    // "stored" tells the two permitted outcomes apart: true means the entry reads back exactly,
    // false means the write is refused and the file keeps its bytes. Nothing in between, such as
    // trimming a blank and storing the rest, passes.
    const struct
    {
        QString section, key, value;
        bool stored;
    } cases[] = {
        // Values.
        {"S", "k", "a]b", true},
        {"S", "k", "[Evil]", true},
        {"S", "k", "x=1", true},
        {"S", "k", "; not a comment", true},
        {"S", "k", "C:\\Users\\a\\new.txt", true},
        {"S", "k", "\"quoted\"", true},
        {"S", "k", "inner\ttab and  blanks", true},
        {"S", "k", "", true},
        {"S", "k", "line1\n[Evil]\nx=1", false},
        {"S", "k", "line1\nlast=changed", false},
        {"S", "k", "lone\rCR", false},
        {"S", "k", "ends in CR\r", false},
        {"S", "k", "CR\r\nLF", false},
        {"S", "k", "\nleading LF", false},
        {"S", "k", " leading blank", false},
        {"S", "k", "trailing blank ", false},
        {"S", "k", "\tleading tab", false},
        {"S", "k", QString::fromUtf16(u"a\0b", 3), false},
        {"S", "k", QString(QChar(0xD800)) + u'x', false},
        // Keys.
        {"S", "a]", "1", true},
        {"S", "a[b", "1", true},
        {"S", "k;", "1", true},
        {"S", "a\nb", "1", false},
        {"S", "a\r", "1", false},
        {"S", "[T]", "1", false},
        {"S", "[T", "1", false},
        {"S", ";k", "1", false},
        {"S", "a=b", "1", false},
        {"S", " k", "1", false},
        {"S", "k ", "1", false},
        {"S", "", "1", false},
        // Sections, as file names make them.
        {"/home/u/a]b.txt", "0", "1", true},
        {"/home/u/[dir]/f", "0", "1", true},
        {"[x]", "0", "1", true},
        {"]", "0", "1", true},
        {"[", "0", "1", true},
        {"a=b", "0", "1", true},
        {";x", "0", "1", true},
        {"/home/u/new\nline.txt", "0", "1", false},
        {"/home/u/a.txt]\n[T", "x", "1", false},
        {"S\r", "k", "1", false},
        {"a\r\nb", "0", "1", false},
        {" S", "k", "1", false},
        {"/home/u/blank ", "0", "1", false},
    };
    for (const auto& c : cases) {
        const std::string row = Shown(c.section) + " / " + Shown(c.key) + " / " + Shown(c.value);
        // Every row starts again from the same bytes, so no row depends on what an earlier one
        // stored.
        WriteAll(File(), base);
        TIniFile ini(File());
        // Taken before the write. The same change is then made to this list by hand, and the file
        // has to match it entry for entry.
        QStringList expected = contents(ini);
        EXPECT_EQ(ini.WriteString(c.section, c.key, c.value), c.stored) << row;
        // The message must give a reason and must itself stay on one line, even in the rows where
        // the refused name or value has a line feed in it.
        if (!c.stored) {
            EXPECT_EQ(ReadAll(File()), base) << row;
            EXPECT_FALSE(ini.LastError().isEmpty()) << row;
            EXPECT_FALSE(ini.LastError().contains(u'\n')) << row;
            continue;
        }
        // The odd fallback tells a lost entry from one stored as an empty string, which the row
        // with the value "" needs. A new TIniFile makes the answer come from disk.
        EXPECT_EQ(TIniFile(File()).ReadString(c.section, c.key, QStringLiteral("<missing>")), c.value) << row;
        // Every other entry is where it was, with its value.
        const qsizetype at = expected.indexOf(u'[' + c.section + u']');
        const QString line = c.key + u'=' + c.value;
        // A new section goes to the end of the list with its single entry, as it does in the file.
        if (at < 0) {
            expected << u'[' + c.section + u']' << line;
        } else {
            // Walks the entries of the section up to the next header. The base gives "[S]", "k=v",
            // "last=end", "[T]" and T's entry, so for S the walk starts at 1 and stops at 3: key
            // "k" is found at 1 and replaced there, while a new key such as "a]" is inserted at 3,
            // just before "[T]".
            qsizetype end = at + 1;
            qsizetype old = -1;
            for (; end < expected.size() && !expected[end].startsWith(u'['); ++end)
                if (expected[end].startsWith(c.key + u'=', Qt::CaseInsensitive))
                    old = end;
            // The replaced line takes the spelling of the row. That matches the file because the
            // rows that hit an existing key use its case; a row with "K" would fail here, since
            // the file keeps the old spelling.
            if (old >= 0)
                expected[old] = line;
            else
                expected.insert(end, line);
        }
        EXPECT_EQ(contents(ini), expected) << row;
    }
}

// The parsed form refuses the same things, so no caller can put a section
// inside a value.
TEST_F(IniFiles, TheParsedFormRefusesWhatItCouldNotWriteBack)
{
    TIniData data;
    data.Parse("[S]\nk=v\nlast=end\n");
    const QByteArray before = data.Serialize();
    // Written out unchecked, this value would put "[Evil]" on a line of its own, and the next
    // Parse would open a section there and move "last=end" into it.
    EXPECT_FALSE(data.SetValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("line1\n[Evil]\nx=1")));
    EXPECT_FALSE(data.SetValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\rb")));
    // The same through the section name: between brackets it would become the two lines "[S]" and
    // "[Evil]".
    EXPECT_FALSE(data.SetValue(QStringLiteral("S]\n[Evil"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(data.Serialize(), before);
    EXPECT_FALSE(data.SectionExists(QStringLiteral("Evil")));
    // The same text with blanks in place of the line feeds is accepted. Brackets and "=" inside a
    // value mean nothing to the parser; only line breaks are the trouble.
    EXPECT_TRUE(data.SetValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("line1 [Evil] x=1")));
    TIniData again;
    again.Parse(data.Serialize());
    EXPECT_EQ(again.Value(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("line1 [Evil] x=1"));
    EXPECT_EQ(again.Value(QStringLiteral("S"), QStringLiteral("last")), QStringLiteral("end"));
    EXPECT_EQ(again.Sections(), QStringList{QStringLiteral("S")});
}

TEST_F(IniFiles, AnAnsiFileIsReadThroughTheCodePageAndWrittenBackAsUtf8)
{
    // The byte E9 opens a three-byte sequence in UTF-8, so E9 followed by a line feed is not valid
    // UTF-8 and the file has to be read through the code page.
    WriteAll(File(), "[S]\nname=caf\xE9\n"); // Windows-1252
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("name"), QString()), QStringLiteral("caf\u00e9"));
    // The euro sign goes in beside the old text. The whole file changes its encoding, not just the
    // new line: the single byte E9 comes back as C3 A9, so that the result is valid UTF-8
    // throughout.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("\u20ac"));
    EXPECT_EQ(ReadAll(File()), QByteArray("[S]\nname=caf\xC3\xA9\nother=\xE2\x82\xAC\n"));
}

// A NUL byte means binary data (or UTF-16, or a file overwritten with zeros):
// nothing is read from it, and neither kind of file ever writes over it.
TEST_F(IniFiles, ABinaryFileReadsEmptyAndIsNeverWritten)
{
    // The length is given explicitly because the bytes contain a NUL, at which a C string would
    // end. sizeof also counts the terminator of the literal, hence the - 1.
    const char raw[] = "[S]\nname=v\n\0\x01\xFF";
    const QByteArray bytes(raw, sizeof raw - 1);
    WriteAll(File(), bytes);
    TIniFile ini(File());
    // The lines before the NUL would parse well by themselves, yet the fallback is returned: one
    // NUL anywhere rules out the whole file.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("1")));
    EXPECT_TRUE(ini.LastError().contains(u"binary")) << ini.LastError().toStdString();
    // A memory file could accept the change and lose the old bytes only at UpdateFile, so both
    // steps have to refuse.
    TMemIniFile mem(File());
    EXPECT_FALSE(mem.SectionExists(QStringLiteral("S")));
    EXPECT_FALSE(mem.WriteString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("1")));
    EXPECT_FALSE(mem.UpdateFile());
    EXPECT_EQ(ReadAll(File()), bytes);
}

TEST_F(IniFiles, AFileReadForEveryCallSeesOtherWriters)
{
    // Both objects are made before the file exists. If either kept what it saw at that time, the
    // second write would drop the first one's key, and the reads below would not see each other's
    // entries.
    TIniFile first(File());
    TIniFile second(File());
    first.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    second.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(first.ReadString(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("2"));
    EXPECT_EQ(second.ReadString(QStringLiteral("S"), QStringLiteral("a"), QString()), QStringLiteral("1"));
}

TEST_F(IniFiles, AMemoryFileWritesOnUpdateAndCanCompareSectionsExactly)
{
    // With the option on, the two paths that differ only in case are separate sections, as they
    // are separate files on a case-sensitive file system.
    TMemIniFile ini(File(), TIniOptions{.CaseSensitiveSections = true});
    ini.WriteString(QStringLiteral("/a/Readme"), QStringLiteral("0"), QStringLiteral("first"));
    ini.WriteString(QStringLiteral("/a/README"), QStringLiteral("0"), QStringLiteral("second"));
    // WriteString changes only the copy in memory; nothing may appear on disk before UpdateFile.
    EXPECT_FALSE(QFile::exists(File()));
    ASSERT_TRUE(ini.UpdateFile());

    TMemIniFile again(File(), TIniOptions{.CaseSensitiveSections = true});
    EXPECT_EQ(again.ReadString(QStringLiteral("/a/Readme"), QStringLiteral("0"), QString()), QStringLiteral("first"));
    EXPECT_EQ(again.ReadString(QStringLiteral("/a/README"), QStringLiteral("0"), QString()), QStringLiteral("second"));
    EXPECT_FALSE(again.SectionExists(QStringLiteral("/A/README")));
    EXPECT_EQ(TMemIniFile(File()).ReadString(QStringLiteral("/A/README"), QStringLiteral("0"), QString()),
              QStringLiteral("first"))
        << "without the option the first matching section answers";
}

// A change the disk has no room for leaves the file byte for byte, says why,
// and is not pretended to be stored, whichever kind of file makes it.
TEST_F(IniFiles, AChangeTheDiskHasNoRoomForLeavesTheFileAndSaysWhy)
{
    // The old file has 10 + 8 = 18 bytes, which makes the limit below 22. With the new value it
    // would need 10 + 16 = 26, so the existing file fits and the changed one does not.
    const QByteArray old = "[Section]\nKey=old\n";
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "in memory" : "on disk");
        WriteAll(File(), old);
        const QString section = QStringLiteral("Section");
        const QString key = QStringLiteral("Key");
        const QString answer = RunWithFileSizeLimit(old.size() + 4, [&]() -> QString {
            bool written = false;
            QString error;
            if (memory) {
                TMemIniFile ini(File());
                // Setting the value in memory can succeed; it is UpdateFile that meets the limit.
                // Both results count, so "written" is true only when the change has reached the
                // disk.
                written = ini.WriteString(section, key, QStringLiteral("a new value")) && ini.UpdateFile();
                error = ini.LastError();
            } else {
                TIniFile ini(File());
                written = ini.WriteString(section, key, QStringLiteral("a new value"));
                // The error is saved before the ReadString below, so that a later call on the same
                // object cannot change it.
                error = ini.LastError();
                // A refused write whose new value can still be read back counts as written too,
                // because the object would then claim something the disk does not hold.
                written = written || ini.ReadString(section, key, QString()) != u"old";
            }
            return (written ? QStringLiteral("written ") : QStringLiteral("refused ")) + error;
        });
        // The message has to name the file first and end in the system's own text for EFBIG, the
        // error for a write beyond the file size limit.
        EXPECT_TRUE(answer.startsWith(QStringLiteral("refused ") + File())) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(SystemErrorText(EFBIG))) << answer.toStdString();
        EXPECT_EQ(ReadAll(File()), old);
        // Hidden files are listed as well, so a partly written temporary file left beside the ini
        // file would be noticed.
        EXPECT_EQ(QDir(QFileInfo(File()).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Orvanta.ini")});
    }
}

// Lookups stay right through every change that adds, removes or reorders
// sections: the first section of a name answers, in any case.
TEST(IniData, SectionLookupsFollowEveryChange)
{
    TIniData data;
    // [One] and [ONE] are the same section when case is ignored, and the first "a" wins. The last
    // name begins with a letter outside ASCII, so folding only A to Z would not find it in the
    // other case.
    data.Parse("[One]\na=1\n[two]\nb=2\n[ONE]\na=shadowed\n[\xC3\x84pfel]\nc=3\n");
    EXPECT_EQ(data.Value(QStringLiteral("one"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(data.Value(QString::fromUtf8("\xC3\xA4PFEL"), QStringLiteral("c")), QStringLiteral("3"));
    EXPECT_EQ(data.Sections(), (QStringList{"One", "two", QString::fromUtf8("\xC3\x84pfel")}));

    ASSERT_TRUE(data.SetValue(QStringLiteral("Three"), QStringLiteral("d"), QStringLiteral("4")));
    EXPECT_EQ(data.Value(QStringLiteral("THREE"), QStringLiteral("d")), QStringLiteral("4"));
    // Erasing "two" moves the sections behind it up by one. A lookup that remembered positions
    // would now miss "Three" or answer from the wrong section.
    EXPECT_TRUE(data.EraseSection(QStringLiteral("two")));
    EXPECT_FALSE(data.SectionExists(QStringLiteral("two")));
    EXPECT_EQ(data.Value(QStringLiteral("three"), QStringLiteral("d")), QStringLiteral("4"));
    EXPECT_TRUE(data.EraseSection(QStringLiteral("one"))); // both sections of the name go
    EXPECT_FALSE(data.SectionExists(QStringLiteral("One")));
    // A name that was erased can be added again and then goes to the end, not back to its old
    // place.
    ASSERT_TRUE(data.SetValue(QStringLiteral("two"), QStringLiteral("b"), QStringLiteral("again")));
    EXPECT_EQ(data.Sections(), (QStringList{QString::fromUtf8("\xC3\x84pfel"), "Three", "two"}));

    // Parse replaces everything held before; sections of the earlier content must not be found any
    // more.
    data.Parse("[x]\nk=v\n");
    EXPECT_FALSE(data.SectionExists(QStringLiteral("Three")));
    EXPECT_EQ(data.Value(QStringLiteral("X"), QStringLiteral("k")), QStringLiteral("v"));
}

// A section or a key given twice reads as one, and every read, change, erase
// and rewrite agrees on it: nothing erased comes back, nothing read is lost.
TEST(IniData, RepeatedSectionsAndKeysReadAsOneAndAreChangedAsOne)
{
    // Exact comparison keeps a.txt and A.txt apart here, so only the two headers spelled the same
    // are merged.
    TIniData data(TIniOptions{.CaseSensitiveSections = true});
    // The first copy of the a.txt section is empty and its entries follow in the second, so a
    // lookup that stopped at the first header would find nothing.
    data.Parse("[/home/u/a.txt]\n"
               "\n"
               "[/home/u/b.txt]\n"
               "1=b\n"
               "\n"
               "[/home/u/a.txt]\n"
               "; kept\n"
               "0=3:45:2:05032024;x\n"
               "0=shadowed\n"
               "2=second\n"
               "\n"
               "[/home/u/A.txt]\n"
               "0=other file\n");
    EXPECT_EQ(data.Sections(), (QStringList{"/home/u/a.txt", "/home/u/b.txt", "/home/u/A.txt"}));
    EXPECT_EQ(data.Value(QStringLiteral("/home/u/a.txt"), QStringLiteral("0")), QStringLiteral("3:45:2:05032024;x"));
    EXPECT_EQ(data.SectionValues(QStringLiteral("/home/u/a.txt")),
              (QStringList{"0=3:45:2:05032024;x", "2=second"}));
    // The merged section stands where its first header was. The comment moves along with the
    // entries, and the repeated "0" line is gone from the output, as no read could reach it.
    EXPECT_EQ(data.Serialize(), QByteArray("[/home/u/a.txt]\n"
                                           "; kept\n"
                                           "0=3:45:2:05032024;x\n"
                                           "2=second\n"
                                           "\n"
                                           "[/home/u/b.txt]\n"
                                           "1=b\n"
                                           "\n"
                                           "[/home/u/A.txt]\n"
                                           "0=other file\n"));

    // A deleted key leaves no later copy behind, and an erase takes the lot.
    EXPECT_TRUE(data.DeleteKey(QStringLiteral("/home/u/a.txt"), QStringLiteral("0")));
    // If only the first "0" had been removed, the shadowed value would now answer in its place.
    EXPECT_FALSE(data.Value(QStringLiteral("/home/u/a.txt"), QStringLiteral("0")).has_value());
    EXPECT_TRUE(data.EraseSection(QStringLiteral("/home/u/a.txt")));
    EXPECT_FALSE(data.SectionExists(QStringLiteral("/home/u/a.txt")));
    EXPECT_EQ(data.Value(QStringLiteral("/home/u/A.txt"), QStringLiteral("0")), QStringLiteral("other file"));
}

// What is read is written back so that it reads the same, control
// characters at the end of a line included.
TEST(IniData, AValueEndingInACarriageReturnSurvivesARewrite)
{
    // Only the last carriage return before a line feed belongs to the line end; any before it are
    // part of the value. "A=x" followed by two carriage returns and a line feed therefore gives x
    // and one carriage return. The last row has such an ending on a comment, which must not
    // disturb the entry after it.
    const struct
    {
        const char* bytes;
        const char* key;
        QString value;
    } rows[] = {
        {"[S]\r\nA=x\r\r\n", "A", QStringLiteral("x\r")},
        {"[S]\nA=x\r\r\r\n", "A", QStringLiteral("x\r\r")},
        {"[S]\nA=x\ry\r\n", "A", QStringLiteral("x\ry")},
        {"[S]\nA=\r\r\nB=1\n", "A", QStringLiteral("\r")},
        {"[S]\n; note\r\r\nA=x\n", "A", QStringLiteral("x")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Shown(QString::fromLatin1(row.bytes)));
        TIniData first;
        first.Parse(row.bytes);
        ASSERT_EQ(first.Value(QStringLiteral("S"), QString::fromLatin1(row.key)), row.value);
        TIniData second;
        second.Parse(first.Serialize());
        EXPECT_EQ(second.Value(QStringLiteral("S"), QString::fromLatin1(row.key)), row.value);
        // Serializing a second time must give the same bytes, or each rewrite would add or lose a
        // carriage return.
        EXPECT_EQ(second.Serialize(), first.Serialize());
    }
}

// A long section has its keys looked up through an index: every lookup
// agrees with a plain list of the entries through inserts, changes and
// deletes anywhere in it, and a later copy of the section merges into it.
TEST(IniData, KeysOfALongSectionFollowEveryChange)
{
    QByteArray bytes = "[Long]\n; first\n";
    // The model: a plain list in file order. Every change below is made to it and to the data, and
    // check() compares the two.
    std::vector<std::pair<QString, QString>> expected; // in file order
    for (int i = 0; i < 40; ++i) {
        bytes += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + '\n';
        expected.emplace_back(QStringLiteral("Key%1").arg(i), QString::number(i));
    }
    // The later [LONG] adds only what is new: its key5 is shadowed by Key5, while Added joins the
    // end of the first copy, after Key39.
    bytes += "\n[Other]\nKey1=other\n\n[LONG]\nkey5=shadowed\nAdded=later copy\n\n";
    expected.emplace_back(QStringLiteral("Added"), QStringLiteral("later copy"));
    TIniData data;
    data.Parse(bytes);

    // Each key is asked in upper case and through another spelling of the section, so the lookup
    // has to ignore case in both. Key40 was never there, and Key1 of Other must not be mixed up
    // with the Key1 of the long section.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        QStringList lines;
        for (const auto& [key, value] : expected) {
            lines << key + u'=' + value;
            EXPECT_EQ(data.Value(QStringLiteral("long"), key.toUpper()), value) << key.toStdString();
        }
        EXPECT_EQ(data.SectionValues(QStringLiteral("Long")), lines);
        EXPECT_FALSE(data.Value(QStringLiteral("Long"), QStringLiteral("Key40")).has_value());
        EXPECT_EQ(data.Value(QStringLiteral("Other"), QStringLiteral("key1")), QStringLiteral("other"));
    };
    check("read");

    const auto erase = [&](const QString& key) {
        EXPECT_TRUE(data.DeleteKey(QStringLiteral("Long"), key)) << key.toStdString();
        std::erase_if(expected, [&](const auto& entry) { return entry.first.compare(key, Qt::CaseInsensitive) == 0; });
    };
    // Deleting at the front shifts every later entry by one, so positions kept in an index have to
    // be corrected or rebuilt.
    erase(QStringLiteral("key0"));
    erase(QStringLiteral("KEY20"));
    erase(QStringLiteral("Added"));
    EXPECT_FALSE(data.DeleteKey(QStringLiteral("Long"), QStringLiteral("Key20")));
    check("deleted first, middle and last");

    ASSERT_TRUE(data.SetValue(QStringLiteral("Long"), QStringLiteral("key7"), QStringLiteral("changed")));
    // With Key0 deleted, Key1 is at index 0 and so Key7 is at 6. Key20 was deleted too, but it
    // stood behind.
    expected[6].second = QStringLiteral("changed"); // Key7, keeping its name and place
    ASSERT_TRUE(data.SetValue(QStringLiteral("Long"), QStringLiteral("New"), QStringLiteral("n")));
    // A deleted key that is set again is a new one: it goes to the end, after New, and not back
    // between Key19 and Key21.
    ASSERT_TRUE(data.SetValue(QStringLiteral("Long"), QStringLiteral("Key20"), QStringLiteral("back")));
    expected.emplace_back(QStringLiteral("New"), QStringLiteral("n"));
    expected.emplace_back(QStringLiteral("Key20"), QStringLiteral("back"));
    check("changed and added");

    // Odd numbers only, Key1 to Key39, all still present at this point; the even ones and the two
    // added last stay.
    for (int i = 1; i < 40; i += 2)
        erase(QStringLiteral("Key%1").arg(i));
    check("every other deleted");

    EXPECT_TRUE(data.Serialize().startsWith("[Long]\n; first\nKey2=2\nKey4=4\nKey6=6\nKey8=8\n"));
    // Keys added at the end of the section still come before the blank line that closes it, and
    // the second [LONG] header does not appear again.
    EXPECT_TRUE(data.Serialize().endsWith("New=n\nKey20=back\n\n[Other]\nKey1=other\n\n"));
}

// Names are found by the rules of QString::compare without case, whether a
// section is looked up, or a key in a short or in a long section.
TEST(IniData, LookupsMatchNamesAsAComparisonWithoutCaseDoes)
{
    // Two related names to a line, as upper and lower case, special signs and lookalikes. Some
    // pairs are equal without case and some are not; the table does not say which, because
    // QString::compare decides that below.
    const QString names[] = {
        QStringLiteral("k"),        QString(QChar(0x212A)) /* Kelvin sign */,
        QStringLiteral("S"),        QString(QChar(0x017F)) /* long s */,
        QStringLiteral("SS"),       QString(QChar(0x00DF)) /* sharp s */,
        QString(QChar(0x00B5)),     QString(QChar(0x039C)) /* micro, capital mu */,
        QString(QChar(0x03C2)),     QString(QChar(0x03A3)) /* final sigma, capital sigma */,
        QStringLiteral("i"),        QString(QChar(0x0130)) /* capital I with dot */,
        QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428") /* Deseret */,
        QStringLiteral("\u00C4pfel"), QStringLiteral("\u00E4PFEL"),
    };
    for (const QString& stored : names) {
        QByteArray shortFile = "[" + stored.toUtf8() + "]\n" + stored.toUtf8() + "=short\n";
        QByteArray longFile = "[Long]\n";
        // The fillers make the section long enough for the index, so the same names are tried
        // through both ways of looking up a key.
        for (int i = 0; i < 30; ++i)
            longFile += "filler" + QByteArray::number(i) + "=x\n";
        longFile += stored.toUtf8() + "=long\n";
        TIniData small;
        small.Parse(shortFile);
        TIniData wide;
        wide.Parse(longFile);
        for (const QString& asked : names) {
            SCOPED_TRACE(Shown(stored + QStringLiteral(" asked as ") + asked));
            // Each of the 16 names is asked of each stored one, 256 pairs in all, so wrong matches
            // are caught as well as missed ones.
            const bool same = stored.compare(asked, Qt::CaseInsensitive) == 0;
            EXPECT_EQ(small.SectionExists(asked), same);
            // The section is asked by its stored name, so that only the key lookup can make the
            // difference here.
            EXPECT_EQ(small.Value(stored, asked).has_value(), same);
            EXPECT_EQ(wide.Value(QStringLiteral("Long"), asked).has_value(), same);
        }
    }
}

// Any file, read and written back, reads the same and writes the same lines
// again: random lines of the characters that mean something to the format
// (blanks, brackets, "=", ";", line ends, a U+FEFF anywhere, a byte-order
// mark before it all or not); and two files as such: a key after a tab that
// starts with U+FEFF, which a rewrite turned into the section "=", and a
// U+FEFF behind a byte-order mark, which is text.
TEST(IniData, AnyFileReadsTheSameAfterARewrite)
{
    const QString pieces[] = {" ", "\t", QString(QChar(0xFEFF)), "[", "]", "=", ";", "a", "B", "\u00e9",
                              "\r", "\n", "\r\n", QString::fromUcs4(U"\U0001F600"), "\"", "\\"};
    std::vector<QByteArray> files{QByteArray("\x09\xEF\xBB\xBF\x5B\x3D\x5D"),
                                  QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF;x\n[S]\nk=v\n")};
    // The fixed seed gives the same files on every run, so a failure can be repeated.
    QRandomGenerator random(72);
    for (int n = 0; n < 4000; ++n) {
        QString text;
        // The upper bound is exclusive: each text has 1 to 11 pieces, which is short enough for
        // the special characters to meet often.
        for (int length = random.bounded(1, 12); length > 0; --length)
            text += pieces[random.bounded(qsizetype(std::size(pieces)))];
        files.push_back((random.bounded(2) ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8());
    }
    const auto entries = [](const TIniData& data) {
        QStringList all;
        for (const QString& section : data.Sections())
            all << u'[' + section + u']' << data.SectionValues(section);
        return all;
    };
    // The lines written, every character of them, but for blank ones: a file
    // of one blank line is written empty.
    const auto lines = [](const QByteArray& written) {
        QStringList kept = QString::fromUtf8(written).split(u'\n');
        // all_of is true for an empty range, so empty lines are dropped together with those made
        // of blanks, tabs and carriage returns.
        kept.removeIf([](const QString& line) {
            return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; });
        });
        return kept;
    };
    for (const QByteArray& bytes : files) {
        // Hexadecimal, because the bytes that matter here are mostly invisible in a message.
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        TIniData first;
        first.Parse(bytes);
        const QByteArray written = first.Serialize();
        TIniData second;
        second.Parse(written);
        // Entries are compared between the original and its rewrite; the lines are compared
        // between the first and the second rewrite, as the first may still tidy up the layout.
        ASSERT_EQ(entries(second), entries(first));
        ASSERT_EQ(lines(second.Serialize()), lines(written));
    }
}
