/*
 * Tests a registry kept as text files in the config folder. TRegistry is a cursor on one open key
 * and passes reads and writes to a TRegistryStore, by default the one of the process; a second
 * store on the same folder plays another process, since the two share nothing but the file. The
 * RegistryText tests work below that, on TRegNode trees in memory and their conversion to text and
 * back. Much of the rest is about failure: full disks, broken lines, unreadable files and
 * excessive depth must not cost the user the settings already stored.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"

#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here; tests that care ask QFile::exists as well.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it: the test goes on with
// whatever the file held before.
void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class Registry : public TempFoldersTest
{
protected:
    // The file behind HKEY_CURRENT_USER, the root these tests work on unless they set RootKey. The
    // name is appended directly, so ConfigDir() has to end in a slash.
    QString UserReg() const { return Folders().ConfigDir() + QStringLiteral("user.reg"); }
};

TEST_F(Registry, TypedValuesSurviveTheFileAndReachAnotherStore)
{
    // Holds what the text form uses for itself (quote, backslash, brackets, "=", ";"), line and
    // control characters, and a character beyond 16 bits. It serves both as a value and as a value
    // name.
    const QString awkward = QStringLiteral("quote \" back\\slash\nnew line\ttab \x01 \u00e9\u4e2d \U0001F600 = ; [x]");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Maker\\Product"), true));
        EXPECT_TRUE(reg.WriteString(QStringLiteral("Text"), awkward));
        EXPECT_TRUE(reg.WriteString(QStringLiteral("Empty"), QString()));
        EXPECT_TRUE(reg.WriteExpandString(QStringLiteral("Path"), QStringLiteral("%HOME%/x")));
        EXPECT_TRUE(reg.WriteInteger(QStringLiteral("Negative"), -600));
        EXPECT_TRUE(reg.WriteBool(QStringLiteral("Flag"), true));
        // The length is given because the first byte is zero and would end the text at once.
        EXPECT_TRUE(reg.WriteBinary(QStringLiteral("Bytes"), QByteArray("\x00\xff\x10", 3)));
        EXPECT_TRUE(reg.WriteBinary(QStringLiteral("NoBytes"), QByteArray()));
        EXPECT_TRUE(reg.WriteString(QString(), QStringLiteral("default value")));
        EXPECT_TRUE(reg.WriteString(awkward, QStringLiteral("odd name")));
    }
    // A store of its own on the same folder reads the file as another process would.
    TRegistryStore other(Folders().ConfigDir());
    TRegistry reg(&other);
    // Opened in another case than it was created in, so this also checks that keys from the file
    // are found without regard to case.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\software\\MAKER\\product")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Text")), awkward);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Empty")), QString());
    EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("%HOME%/x")); // not expanded
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Path")), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Negative")), -600);
    EXPECT_EQ(reg.ReadBool(QStringLiteral("Flag")), true);
    // A flag is stored as an integer, so true reads back as 1 through the other call.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Flag")), 1);
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("Bytes")), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("NoBytes")), QByteArray());
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default value"));
    EXPECT_EQ(reg.ReadString(awkward), QStringLiteral("odd name"));
    EXPECT_TRUE(other.Diagnostics().isEmpty());
}

// File names become key names, value names and values. Whatever the text
// form can carry reads back as written from the file with the other entries
// unchanged; a key name it cannot carry is refused and nothing is written.
TEST_F(Registry, NamesAndValuesFromFileNamesReadBackOrAreRefusedWithoutTouchingOtherEntries)
{
    // Each row is a key below the base, a value name, a value, and whether the three can be
    // stored. Names and values may hold line ends because they are escaped; a key line has no such
    // escape, so the rows with a line end or a lone surrogate in the key are refused.
    const struct
    {
        QString key, name, value;
        bool stored;
    } cases[] = {
        {"Files", "k", "line1\n[Evil]\n\"x\"=\"1\"", true},
        {"Files", "k", "lone\rCR", true},
        {"Files", "k", "ends in CR\r", true},
        {"Files", "k", "CR\r\nLF", true},
        {"Files", "k", " blanks at both ends\t ", true},
        {"Files", "k", "C:\\Users\\a\\file.txt", true},
        {"Files", "k", QString::fromUtf16(u"a\0b", 3), true},
        {"Files", "/home/u/new\nline.txt", "1", true},
        {"Files", "/home/u/x]\n[Evil", "1", true},
        {"Files", " blank ", "1", true},
        {"Files", "a=b;c", "1", true},
        {"/home/u/a]b.txt", "0", "1", true},
        {"[x]", "0", "1", true},
        {"]", "0", "1", true},
        {"[", "0", "1", true},
        {" blank ", "0", "1", true},
        {";x", "0", "1", true},
        {"/home/u/new\nline.txt", "0", "1", false},
        {"a\rb", "0", "1", false},
        {"a\r\nb", "0", "1", false},
        // Half of a pair alone: UTF-8 has no form for it. A value carries it
        // escaped; a key line cannot.
        {"Files", QStringLiteral("lone ") + QChar(0xD800), "1", true},
        {"Files", "k", QChar(0xDC00) + QStringLiteral(" low first, high last ") + QChar(0xD83D), true},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), "0", "1", false},
    };
    const QString base = QStringLiteral("\\Software\\Orvanta\\");
    for (const auto& c : cases) {
        // Each row starts from no file, otherwise the keys of earlier rows would upset the counts
        // and the order checked below.
        QFile::remove(UserReg());
        TRegistryStore store(Folders().ConfigDir());
        TRegistry reg(&store);
        // One neighbour is written in the same key as most rows and one in a later section, so
        // that damage on either side of the new entry shows.
        ASSERT_TRUE(reg.OpenKey(base + QStringLiteral("Files"), true));
        ASSERT_TRUE(reg.WriteString(QStringLiteral("before"), QStringLiteral("b")));
        ASSERT_TRUE(reg.OpenKey(base + QStringLiteral("Later"), true));
        ASSERT_TRUE(reg.WriteString(QStringLiteral("after"), QStringLiteral("a")));
        const QByteArray before = ReadAll(UserReg());

        const bool opened = reg.OpenKey(base + c.key, true);
        // The write is tried only when the key opened; a refusal at either step counts as not
        // stored.
        EXPECT_EQ(opened && reg.WriteString(c.name, c.value), c.stored) << c.key.toStdString();
        if (!c.stored) {
            EXPECT_EQ(ReadAll(UserReg()), before) << c.key.toStdString();
        }

        TRegistryStore other(Folders().ConfigDir());
        TRegistry again(&other);
        ASSERT_TRUE(again.OpenKeyReadOnly(base + QStringLiteral("Files")));
        // Names come back in the order written, so the new one follows "before". A row with a key
        // of its own leaves Files with "before" alone.
        EXPECT_EQ(again.GetValueNames(),
                  c.stored && c.key == u"Files" ? (QStringList{"before", c.name}) : QStringList{"before"});
        EXPECT_EQ(again.ReadString(QStringLiteral("before")), QStringLiteral("b"));
        ASSERT_TRUE(again.OpenKeyReadOnly(base + QStringLiteral("Later")));
        EXPECT_EQ(again.GetValueNames(), QStringList{"after"});
        EXPECT_EQ(again.ReadString(QStringLiteral("after")), QStringLiteral("a"));
        if (c.stored) {
            ASSERT_TRUE(again.OpenKeyReadOnly(base + c.key)) << c.key.toStdString();
            EXPECT_EQ(again.ReadString(c.name), c.value) << c.key.toStdString() << " / " << c.name.toStdString();
        }
        ASSERT_TRUE(again.OpenKeyReadOnly(base));
        // Files and Later make two keys; a stored row outside Files adds a third. A key name with
        // a line end that was split up on reading would change this count.
        EXPECT_EQ(again.GetKeyNames().size(), c.stored && c.key != u"Files" ? 3 : 2);
        EXPECT_TRUE(other.Diagnostics().isEmpty()) << other.Diagnostics().join(u'\n').toStdString();
    }
}

TEST_F(Registry, AReadOfAnotherTypeIsMissing)
{
    // The reads return an optional, so EXPECT_FALSE here asks that there is no value, not that the
    // value is zero or empty.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\K"), true));
    reg.WriteString(QStringLiteral("S"), QStringLiteral("3"));
    reg.WriteInteger(QStringLiteral("I"), 3);
    // These four bytes would be 3 as a little-endian integer, yet ReadInteger does not convert
    // them: the stored type decides.
    reg.WriteBinary(QStringLiteral("B"), QByteArray("\x03\0\0\0", 4));
    EXPECT_FALSE(reg.ReadInteger(QStringLiteral("S")));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("S")));
    EXPECT_FALSE(reg.ReadBinary(QStringLiteral("S")));
    EXPECT_FALSE(reg.ReadString(QStringLiteral("I")));
    EXPECT_FALSE(reg.ReadInteger(QStringLiteral("B")));
    EXPECT_FALSE(reg.ReadString(QStringLiteral("Missing")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("s")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Missing")));
}

// Lookups ignore case, while lists give the spelling of the first write and the order of creation.
// Nothing is sorted: "Zeta" stays ahead of "alpha".
TEST_F(Registry, NamesIgnoreCaseButKeepTheirSpellingAndOrder)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\List"), true));
    for (const char* name : {"-", "*", "o", "Zeta", "alpha"})
        reg.WriteString(QString::fromLatin1(name), QString());
    reg.WriteString(QStringLiteral("ALPHA"), QStringLiteral("again")); // the same value, not a new one
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"-", "*", "o", "Zeta", "alpha"}));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Alpha")), QStringLiteral("again"));

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub\\Beta"), true)); // relative to the open key
    // A leading backslash starts from the root again; without it this path would be looked for
    // below the key opened just before.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\List\\Sub\\alpha"), true));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\LIST\\sub\\BETA"), true));
    // CurrentPath repeats the spelling it was asked for, without the leading backslash, while
    // GetKeyNames below still gives "Beta" as first created.
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("LIST\\sub\\BETA"));
    reg.CloseKey();
    // With no key open, a path without a leading backslash starts at the root.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("List\\Sub"), false));
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"Beta", "alpha"}));

    // Another store reads the same order back from the file.
    TRegistryStore other(Folders().ConfigDir());
    EXPECT_EQ(other.ValueNames(HKEY_CURRENT_USER, {"list"}), (QStringList{"-", "*", "o", "Zeta", "alpha"}));
}

TEST_F(Registry, KeysOpenCreateAndDelete)
{
    TRegistry reg;
    // Without the create flag a missing key is only reported. The next line makes sure that the
    // attempt did not leave an empty settings file behind.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\A\\B"), false));
    EXPECT_FALSE(QFile::exists(UserReg())) << "a failed open writes nothing";
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\A\\B")));
    // Creates the missing parents too: A and A\B exist after this call, as the KeyExists check and
    // the later deletions rely on.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\A\\B\\C"), true));
    reg.WriteInteger(QStringLiteral("V"), 1);
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\a\\b")));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\A\\Bad\x01Name"), true));

    // Opening read-only is a property of the cursor, not of the key: writes and deletions through
    // it fail until the key is opened again with OpenKey.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\A\\B\\C")));
    EXPECT_FALSE(reg.WriteInteger(QStringLiteral("V"), 2));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("V")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("V")), 1);

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\A\\B\\C"), false));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("v")));
    // The second deletion finds nothing and says so, as DeleteKey does further down for a key
    // already gone.
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("v")));
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\A\\B"))); // with everything below
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\A\\B\\C")));
    // Deleting A\B takes C with it but leaves the parent, even though A has neither values nor
    // keys any more.
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\A")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\A\\B")));

    // Nothing of ours lives under the local machine root, and nothing is written there.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software"), true));
    EXPECT_FALSE(reg.WriteString(QStringLiteral("X"), QStringLiteral("y")));
}

// The root chosen decides the file: a write under HKEY_CLASSES_ROOT makes classes.reg and does not
// create user.reg. The value with an empty name is the default value of the key, written as "@".
TEST_F(Registry, TheClassesRootHasAFileOfItsOwn)
{
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.txt"), true));
    reg.WriteString(QString(), QStringLiteral("Orvanta.txt"));
    EXPECT_TRUE(ReadAll(Folders().ConfigDir() + QStringLiteral("classes.reg")).contains("@=\"Orvanta.txt\""));
    EXPECT_FALSE(QFile::exists(UserReg()));
}

// Pins the exact text: a heading line, then a section per key with a blank line before it. The
// integer 10 becomes eight hex digits, 0000000a, and quotes inside a string take a backslash.
TEST_F(Registry, TheFileIsReadableTextPrivateToTheUser)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Maker"), true));
    reg.WriteInteger(QStringLiteral("Count"), 10);
    reg.WriteString(QStringLiteral("Name"), QStringLiteral("a \"b\""));
    reg.WriteBinary(QStringLiteral("Raw"), QByteArray("\x01\xab", 2));
    // The path is relative, so this makes Software\Maker\Empty. It has no values, but no other
    // section names it, so it needs a line of its own to survive.
    reg.OpenKey(QStringLiteral("Empty"), true);
    // Software has no values of its own: the section below names it.
    EXPECT_EQ(ReadAll(UserReg()), QByteArray("; Orvanta settings, format 1\n"
                                             "\n[Software\\Maker]\n"
                                             "\"Count\"=dword:0000000a\n"
                                             "\"Name\"=\"a \\\"b\\\"\"\n"
                                             "\"Raw\"=hex:01,ab\n"
                                             "\n[Software\\Maker\\Empty]\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(UserReg()).constData(), &st), 0);
    // The mask keeps the set-id and sticky bits as well, so the mode has to be exactly 0600 and
    // not merely closed to others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Registry, AnotherProcessesWritesAreSeenAndNeverLost)
{
    TRegistry mine;
    TRegistryStore otherStore(Folders().ConfigDir());
    TRegistry other(&otherStore);
    ASSERT_TRUE(mine.OpenKey(QStringLiteral("\\Shared"), true));
    // Makes the first store look at the file before the other one writes, so that it has an older
    // picture to go wrong with.
    EXPECT_EQ(mine.ReadInteger(QStringLiteral("X")), std::nullopt);
    ASSERT_TRUE(other.OpenKey(QStringLiteral("\\Shared"), true));

    // Each writes while holding an older picture of the file: neither loses the other's value.
    mine.WriteInteger(QStringLiteral("X"), 1);
    other.WriteInteger(QStringLiteral("Y"), 2);
    mine.WriteInteger(QStringLiteral("Z"), 3);
    // Neither object is reopened or told to reload: a read by itself has to notice that the file
    // changed on disk.
    EXPECT_EQ(other.ReadInteger(QStringLiteral("X")), 1);
    EXPECT_EQ(other.ReadInteger(QStringLiteral("Z")), 3);
    EXPECT_EQ(mine.ReadInteger(QStringLiteral("Y")), 2);

    other.CloseKey();
    // The path is absolute and the key was closed first, so the whole shared key goes, although
    // the other cursor still has it open.
    other.DeleteKey(QStringLiteral("\\Shared"));
    EXPECT_FALSE(mine.KeyExists(QStringLiteral("\\Shared")));

    // A batch reads the other's writes first and writes everything once.
    other.WriteInteger(QStringLiteral("Root"), 7);
    {
        // The batch is put on the store that the first cursor writes through. Its writes succeed
        // at once in memory, and End() puts them into the file and tells whether that worked.
        TRegistryStore::TBatch batch(TRegistryStore::Process(), HKEY_CURRENT_USER);
        mine.OpenKey(QStringLiteral("\\Batch"), true);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(mine.WriteInteger(QString::number(i), i));
        EXPECT_FALSE(ReadAll(UserReg()).contains("Batch")) << "nothing is written before the batch ends";
        EXPECT_TRUE(batch.End());
    }
    otherStore.ReadValue(HKEY_CURRENT_USER, {}, QStringLiteral("Root"));
    EXPECT_EQ(otherStore.ValueNames(HKEY_CURRENT_USER, {"Batch"}), (QStringList{"0", "1", "2", "3", "4"}));
    // An empty path names the root itself. This value was written by the other store just before
    // the batch, so a batch working from its older picture would have dropped it.
    EXPECT_EQ(otherStore.ReadValue(HKEY_CURRENT_USER, {}, QStringLiteral("Root")), TRegValueData::Integer(7));
}

// A settings folder without room: a change is not written, the file stays
// byte for byte, and what the user hears is the system's reason, whether the
// lock file could not be made (no room at all) or the settings file itself
// (room for the lock only); never that another process holds the file.
TEST_F(Registry, AFullSettingsFolderSaysItIsFullAndKeepsTheFile)
{
    {
        TRegistryStore store(Folders().ConfigDir());
        // Larger than the lock file, so that a limit just above it leaves room for the lock.
        ASSERT_TRUE(
            store.WriteValue(HKEY_CURRENT_USER, {"Software"}, "Kept", TRegValueData::String(QString(2000, u'o'))));
    }
    // In the format pinned above this is 2051 bytes: 29 for the heading, 12 for the section with
    // its blank line, and 2010 for the value line with its 2000 letters.
    const QByteArray old = ReadAll(UserReg());
    struct TRow
    {
        const char* Name;
        qint64 Limit;
        const char* Said;
    };
    // The second limit is 2055 bytes. The lock file fits, but the new text with 4000 letters comes
    // to 4051 bytes and is cut off on the way.
    const TRow rows[] = {
        {"no room for the lock", 0, "cannot be locked for writing: "},
        {"room for the lock only", old.size() + 4, "Settings could not be written to "},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString answer = RunWithFileSizeLimit(row.Limit, [&]() -> QString {
            // A new store inside the limited run, so that nothing is left in it from the write
            // that had room.
            TRegistryStore store(Folders().ConfigDir());
            const bool written =
                store.WriteValue(HKEY_CURRENT_USER, {"Software"}, "Kept", TRegValueData::String(QString(4000, u'n')));
            // Everything to be checked travels in the one string the limited run returns: the
            // verdict first, then the diagnostics, and the last error at the very end, which is
            // why the checks use startsWith and endsWith.
            return (written ? QStringLiteral("written\n") : QStringLiteral("refused\n")) +
                   store.Diagnostics().join(u'\n') + QStringLiteral("\nlast error: ") + store.LastError();
        });
        EXPECT_TRUE(answer.startsWith(QStringLiteral("refused\n"))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QString::fromLatin1(row.Said))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(SystemErrorText(EFBIG))) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(QStringLiteral("last error: ") + SystemErrorText(EFBIG))) << answer.toStdString();
        EXPECT_FALSE(answer.contains(QStringLiteral("another process"))) << answer.toStdString();
        EXPECT_EQ(ReadAll(UserReg()), old);
        // The pattern takes in any name that begins like the settings file, hidden ones too, so a
        // temporary file left beside it would show up here.
        EXPECT_EQ(QDir(Folders().ConfigDir()).entryList({"user.reg*"}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("user.reg")});
    }
}

TEST_F(Registry, AFailureBeforeTheRenameLeavesTheOldFileWhole)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("Kept"), QStringLiteral("old")));
    const QByteArray before = ReadAll(UserReg());

    // Set on the store of the process, because that is the one a TRegistry without a store writes
    // to. It has to be switched off again before the last write, which is expected to succeed.
    TRegistryStore::Process().SetFailBeforeRenameForTesting(true);
    EXPECT_FALSE(reg.WriteString(QStringLiteral("Kept"), QStringLiteral("new")));
    // One failure changes a value and the other adds one, since each has to be undone in memory in
    // its own way.
    EXPECT_FALSE(reg.WriteString(QStringLiteral("Added"), QStringLiteral("x")));
    TRegistryStore::Process().SetFailBeforeRenameForTesting(false);

    EXPECT_EQ(ReadAll(UserReg()), before);
    const QStringList leftOver = QDir(Folders().ConfigDir()).entryList({"user.reg.tmp-*"}, QDir::Files);
    EXPECT_FALSE(leftOver.isEmpty()) << "the half-done write is left as a temporary file, as a crash would";
    // What was not stored is not pretended to be.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Kept")), QStringLiteral("old"));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Added")));
    TRegistryStore other(Folders().ConfigDir());
    // A store with nothing in memory yet, so this shows what is really on disk.
    EXPECT_EQ(other.ReadValue(HKEY_CURRENT_USER, {"Software"}, "Kept"), TRegValueData::String("old"));

    // The next write succeeds and clears the dead temporary files away.
    EXPECT_TRUE(reg.WriteString(QStringLiteral("Kept"), QStringLiteral("newer")));
    EXPECT_TRUE(QDir(Folders().ConfigDir()).entryList({"user.reg.tmp-*"}, QDir::Files).isEmpty());
}

TEST_F(Registry, MalformedLinesAreReportedOnceAndSkippedWithoutLosingTheRest)
{
    const QByteArray text = "\"Orphan\"=dword:1\n"
                            "[Software]\n"
                            "\"Before\"=\"kept\"\n"
                            "\"Number\"=dword:xyz\n"
                            "just some words\n"
                            "\"Open\"=\"not closed\n"
                            "\"After\"=dword:0000002a\n"
                            "[Bad\x01Key]\n"
                            "\"Lost\"=\"under the bad key\"\n"
                            "[Software\\Next]\n"
                            "@=\"default\"\n";
    WriteAll(UserReg(), text);

    TRegistryStore store(Folders().ConfigDir());
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Before")), QStringLiteral("kept"));
    // The line before this one in the file has an open quote. It must end with its own line and
    // not swallow the next, which holds hex 2a, that is 42.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("After")), 42);
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Number")));
    EXPECT_EQ(store.ReadValue(HKEY_CURRENT_USER, {"Software", "Next"}, QString()), TRegValueData::String("default"));

    const QStringList problems = store.Diagnostics();
    for (const char* line : {"line 1:", "line 4:", "line 5:", "line 6:", "line 8:"})
        EXPECT_EQ(problems.filter(QString::fromLatin1(line)).size(), 1) << line;
    EXPECT_TRUE(problems.filter(QStringLiteral("line 9:")).isEmpty());
    EXPECT_EQ(ReadAll(UserReg() + QStringLiteral(".broken")), text) << "the file as found is kept";

    // Reading on does not report the same file again; a write leaves a clean file.
    const qsizetype reported = store.Diagnostics().size();
    reg.ReadString(QStringLiteral("Before"));
    EXPECT_TRUE(reg.WriteString(QStringLiteral("New"), QStringLiteral("v")));
    EXPECT_EQ(store.Diagnostics().size(), reported);
    // The write put out only what had been understood, so a new store finds the good values and
    // nothing to complain about.
    TRegistryStore fresh(Folders().ConfigDir());
    EXPECT_EQ(fresh.ReadValue(HKEY_CURRENT_USER, {"Software"}, "After"), TRegValueData::Integer(42));
    EXPECT_TRUE(fresh.Diagnostics().isEmpty());
}

TEST_F(Registry, AnUnreadableFileIsNeverOverwritten)
{
    const QByteArray text = "[Software]\n\"A\"=dword:00000001\n";
    // Permissions do not stop root; a folder in the file's place cannot be read by anyone.
    const bool root = ::geteuid() == 0;
    if (root) {
        QDir().mkpath(UserReg());
    } else {
        WriteAll(UserReg(), text);
        QFile::setPermissions(UserReg(), QFileDevice::Permissions());
    }
    TRegistryStore store(Folders().ConfigDir());
    TRegistry reg(&store);
    // Even with the create flag the open fails. Treating the unreadable file as an empty one would
    // let the next write replace everything in it.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software"), true));
    EXPECT_FALSE(reg.WriteInteger(QStringLiteral("B"), 2));
    EXPECT_FALSE(reg.WriteInteger(QStringLiteral("C"), 3));
    // Three calls failed, but the reason is told once, so a program that keeps trying does not
    // fill the list.
    EXPECT_EQ(store.Diagnostics().filter(QStringLiteral("cannot be read")).size(), 1) << "reported once";
    if (root) {
        EXPECT_TRUE(QFileInfo(UserReg()).isDir());
    } else {
        // The permissions come back first, since the check itself has to read the file.
        QFile::setPermissions(UserReg(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(ReadAll(UserReg()), text);
    }
}

// A TRegistry made without a store is not tied to the folder that was current when it was made:
// each lookup goes by the config folder of the moment.
TEST_F(Registry, TheProcessStoreFollowsTheConfigFolder)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Here"), true);
    EXPECT_EQ(TRegistryStore::Process().FileName(HKEY_CURRENT_USER), UserReg());
    EXPECT_TRUE(QFile::exists(UserReg()));
    {
        // Moves the config folder for as long as this scope lasts. The same cursor then finds no
        // such key, and finds it again once the scope is left.
        TTempFolders elsewhere;
        EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Here")));
    }
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Here")));
}

namespace {

// Every key below root as "path: value names", in tree order.
QStringList Outline(const TRegNode& root)
{
    QStringList lines;
    // A stack of its own instead of recursion, so depth costs memory on the heap and not call
    // stack. Each entry carries the path down to its node.
    std::vector<std::pair<const TRegNode*, QString>> stack{{&root, QString()}};
    while (!stack.empty()) {
        // Copied, not bound by reference: the next line removes the entry this comes from.
        const auto [node, path] = stack.back();
        stack.pop_back();
        QStringList values;
        for (const TRegNamedValue& value : node->Values)
            values << value.Name;
        lines << path + u": " + values.join(u',');
        // Pushed last to first, so that the first key is on top and comes out next. With A holding
        // B, and G beside A, the lines come out as root, \A, \A\B, \G.
        for (auto key = node->Keys.rbegin(); key != node->Keys.rend(); ++key)
            stack.push_back({key->get(), path + u'\\' + (*key)->Name});
    }
    return lines;
}

// A section line with that many keys named k: depth 3 gives "[k\k\k]" and a line end. That is 8
// bytes, or twice the depth plus 2, just what is reserved.
QByteArray NestedKeyLine(qsizetype depth)
{
    QByteArray line = "[k";
    line.reserve(depth * 2 + 2);
    for (qsizetype i = 1; i < depth; ++i)
        line += "\\k";
    return line + "]\n";
}

} // namespace

// Keys with no values of their own have no section when keys below name
// them; reading the text back gives the same keys, values and order.
TEST(RegistryText, KeysWithoutValuesComeBackInTheirPlaces)
{
    TRegNode root;
    root.SetValue(QStringLiteral("Top"), TRegValueData::Integer(1));
    CreateRegPath(root, {"A", "B"})->SetValue(QStringLiteral("b"), TRegValueData::Integer(2));
    CreateRegPath(root, {"A", "Empty"});
    CreateRegPath(root, {"A", "C", "D", "E"})->SetValue(QString(), TRegValueData::String("e"));
    CreateRegPath(root, {"A", "C", "F"});
    // Finds the A made above and adds to it after its keys exist. In the text its values still
    // come directly below [A], ahead of the sections of its keys.
    CreateRegPath(root, {"A"})->SetValue(QStringLiteral("late"), TRegValueData::Integer(3));
    CreateRegPath(root, {"G", "H"});
    CreateRegPath(root, {"I"});

    const QByteArray text = WriteRegistryText(root);
    EXPECT_EQ(text, QByteArray("; Orvanta settings, format 1\n"
                               "\n[]\n\"Top\"=dword:00000001\n"
                               "\n[A]\n\"late\"=dword:00000003\n"
                               "\n[A\\B]\n\"b\"=dword:00000002\n"
                               "\n[A\\Empty]\n"
                               "\n[A\\C\\D\\E]\n@=\"e\"\n"
                               "\n[A\\C\\F]\n"
                               "\n[G\\H]\n"
                               "\n[I]\n"));
    QStringList problems;
    const auto read = ReadRegistryText(text, problems);
    EXPECT_TRUE(problems.isEmpty());
    // Comparing outlines covers names, nesting and order. The data of the values is not part of an
    // outline; the exact text above stands for that.
    EXPECT_EQ(Outline(*read), Outline(root));
}

// A key nested far deeper than any setting is written as one line and
// freed, with no call per level: neither runs out of stack, and the text is
// as long as the tree, not its depth times that.
TEST(RegistryText, AVeryDeepTreeIsWrittenAndFreedInOnePass)
{
    // Deep enough that a call per level would overrun an ordinary stack, and that a section for
    // each level would make text growing with the square of the depth.
    constexpr qsizetype kDepth = 400'000;
    auto root = std::make_unique<TRegNode>();
    TRegNode* node = root.get();
    for (qsizetype i = 0; i < kDepth; ++i)
        node = node->FindOrAddKey(QStringLiteral("k"));
    node->SetValue(QStringLiteral("v"), TRegValueData::Integer(1));
    // A second branch near the top: after the deepest key the writer has to come all the way back
    // up and name this one by its short path.
    CreateRegPath(*root, {"k", "k", "side"});

    const QByteArray text = WriteRegistryText(*root);
    const QByteArray header = "; Orvanta settings, format 1\n\n";
    const QByteArray deep = NestedKeyLine(kDepth);
    // sizeof counts the zero at the end of the literal, hence the minus one. The deep key line
    // makes up 800,002 bytes of the total, and no level in between adds a section.
    EXPECT_EQ(text.size(), header.size() + deep.size() + qsizetype(sizeof("\"v\"=dword:00000001\n\n[k\\k\\side]\n")) - 1);
    EXPECT_TRUE(text.startsWith(QByteArray(header + deep)));
    // Freed here on purpose, so that a destructor running out of stack fails inside this test.
    root.reset();
}

// A key nested deeper than any setting is damage: its line (and its values)
// is refused with the file named, the rest is read, the file as found is kept
// beside it, and a write then leaves a clean file. Both roots read alike.
TEST_F(Registry, KeysNestedTooDeepAreRefusedAndTheFileIsKept)
{
    // The first two rows sit on either side of the limit: kMaxRegKeyDepth is still read and one
    // more is refused. The last row tries the other root.
    const struct
    {
        TRootKey Root;
        const char* File;
        qsizetype Depth;
        bool Refused;
    } cases[] = {
        {HKEY_CURRENT_USER, "user.reg", kMaxRegKeyDepth, false},
        {HKEY_CURRENT_USER, "user.reg", kMaxRegKeyDepth + 1, true},
        {HKEY_CURRENT_USER, "user.reg", 12'000, true},
        {HKEY_CURRENT_USER, "user.reg", 400'000, true},
        {HKEY_CLASSES_ROOT, "classes.reg", 12'000, true},
    };
    for (const auto& c : cases) {
        const QString fileName = Folders().ConfigDir() + QLatin1String(c.File);
        const QString copy = fileName + QStringLiteral(".broken");
        // Rows share the file name. A copy left from an earlier row has other content, and the new
        // one would then get a numbered name instead of the one expected here.
        QFile::remove(copy);
        const QByteArray text = "[Software]\n\"Kept\"=\"yes\"\n" + NestedKeyLine(c.Depth) + "\"Deep\"=\"x\"\n" +
                                "[Software\\After]\n\"Also\"=dword:00000001\n";
        WriteAll(fileName, text);
        const QStringList deepPath(c.Depth, QStringLiteral("k"));
        const std::string label = std::to_string(c.Depth) + " " + c.File;

        TRegistryStore store(Folders().ConfigDir());
        EXPECT_EQ(store.ReadValue(c.Root, deepPath, QStringLiteral("Deep")).has_value(), !c.Refused) << label;
        EXPECT_EQ(store.ReadValue(c.Root, {"Software"}, QStringLiteral("Kept")), TRegValueData::String("yes")) << label;
        EXPECT_EQ(store.ReadValue(c.Root, {"Software", "After"}, QStringLiteral("Also")), TRegValueData::Integer(1))
            << label;
        if (!c.Refused) {
            EXPECT_TRUE(store.Diagnostics().isEmpty()) << label;
            EXPECT_FALSE(QFile::exists(copy)) << label;
            continue;
        }
        const QStringList problems = store.Diagnostics();
        const QString nested = QStringLiteral("Settings file %1, line 3: a key nested %2 levels deep").arg(fileName).arg(c.Depth);
        EXPECT_EQ(problems.filter(nested).size(), 1) << label << "\n" << problems.join(u'\n').left(2000).toStdString();
        EXPECT_EQ(problems.filter(QStringLiteral("line 4:")).size(), 0) << "its values go with it, unreported";
        EXPECT_TRUE(problems.contains(QStringLiteral("Settings file %1: the file as found is kept as %2.").arg(fileName, copy)))
            << label;
        // The refused path must not be quoted in full: at 400,000 levels it alone would be about
        // 800,000 characters.
        for (const QString& problem : problems)
            EXPECT_LT(problem.size(), 400) << label;
        EXPECT_EQ(ReadAll(copy), text) << label;

        // The copy is already there from reading, so the write may go ahead and drop the deep key
        // from the settings file.
        EXPECT_TRUE(store.WriteValue(c.Root, {"Software"}, QStringLiteral("New"), TRegValueData::Integer(2))) << label;
        const QByteArray written = ReadAll(fileName);
        // What is left is a heading, two short sections and three values, about 115 bytes, so no
        // part of the long line can have stayed.
        EXPECT_LT(written.size(), 200) << label;
        EXPECT_FALSE(written.contains("Deep")) << label;
        EXPECT_EQ(ReadAll(copy), text) << label;
        QFile::remove(fileName);
    }

    // Nothing deeper is made through the store either.
    TRegistryStore store(Folders().ConfigDir());
    // Exactly at the limit, which is still allowed; the level added next is one too many for
    // creating a key and for writing a value alike.
    QStringList path(kMaxRegKeyDepth, QStringLiteral("k"));
    EXPECT_TRUE(store.CreateKey(HKEY_CURRENT_USER, path));
    path << QStringLiteral("k");
    EXPECT_FALSE(store.CreateKey(HKEY_CURRENT_USER, path));
    EXPECT_FALSE(store.WriteValue(HKEY_CURRENT_USER, path, QStringLiteral("v"), TRegValueData::Integer(1)));
    TRegistry reg(&store);
    // Opens the deepest key allowed and then asks for one more level by a relative path. The limit
    // counts from the root, not from the length of the path passed in.
    ASSERT_TRUE(reg.OpenKey(QStringList(kMaxRegKeyDepth, QStringLiteral("k")).join(u'\\'), false));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("k"), true));
}

// What cannot be read is kept in a copy before any write drops it: never
// over an earlier copy of other content, and when no copy can be made the
// file is not written at all.
TEST_F(Registry, ABrokenFileIsNeverWrittenOverWithoutACopy)
{
    const QByteArray first = "[Software]\n\"A\"=dword:1\nnot a line\n";
    const QByteArray second = "[Software]\n\"A\"=dword:2\nnot a line either\n";
    const QString copy = UserReg() + QStringLiteral(".broken");
    {
        // Three broken files follow, each seen by a new store: the first takes the plain copy
        // name, the second finds that taken by other content, and the third finds no name free.
        WriteAll(UserReg(), first);
        TRegistryStore store(Folders().ConfigDir());
        EXPECT_TRUE(store.WriteValue(HKEY_CURRENT_USER, {"Software"}, QStringLiteral("B"), TRegValueData::Integer(1)));
    }
    {
        WriteAll(UserReg(), second);
        TRegistryStore store(Folders().ConfigDir());
        EXPECT_TRUE(store.WriteValue(HKEY_CURRENT_USER, {"Software"}, QStringLiteral("B"), TRegValueData::Integer(1)));
        // The marker is %2 followed by the text "-2", so the expected name ends in ".broken-2".
        EXPECT_TRUE(store.Diagnostics().contains(
            QStringLiteral("Settings file %1: the file as found is kept as %2-2.").arg(UserReg(), copy)));
    }
    EXPECT_EQ(ReadAll(copy), first);
    EXPECT_EQ(ReadAll(copy + QStringLiteral("-2")), second);

    // The same content again is kept once.
    WriteAll(UserReg(), first);
    TRegistryStore again(Folders().ConfigDir());
    // Only a read. It is enough to make the store load the file, find the broken line and look for
    // a copy.
    again.KeyExists(HKEY_CURRENT_USER, {"Software"});
    // The content equals the copy made first, so that one is named again; had the store compared
    // names only, it would have made a third.
    EXPECT_TRUE(again.Diagnostics().contains(QStringLiteral("Settings file %1: the file as found is kept as %2.").arg(UserReg(), copy)));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-3")));

    // Every name for a copy taken: the file stays as it is.
    for (int n = 3; n <= 100; ++n)
        WriteAll(copy + QStringLiteral("-%1").arg(n), QByteArray::number(n));
    // The fillers above hold just their own number, so none of them can pass for a copy of this
    // text.
    const QByteArray third = "[Software]\n\"A\"=dword:3\n[Bad\x01Key]\n";
    WriteAll(UserReg(), third);
    TRegistryStore store(Folders().ConfigDir());
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software"), false));
    // Being unable to keep a copy blocks writing only: the lines that were understood can still be
    // read.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("A")), 3);
    EXPECT_FALSE(reg.WriteInteger(QStringLiteral("B"), 1));
    {
        // A batch is no way round the refusal: the write inside it already says no, before the
        // batch ends.
        TRegistryStore::TBatch batch(store, HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.WriteInteger(QStringLiteral("C"), 1));
    }
    EXPECT_EQ(ReadAll(UserReg()), third);
    // Two writes were refused, one alone and one in a batch, but the missing copy is reported
    // once.
    EXPECT_EQ(store.Diagnostics().filter(QStringLiteral("no copy of it could be kept")).size(), 1);
}

// A key with many keys or values finds them by an index; the index agrees
// with the list on either side of where it starts, through removals, and
// tells names apart exactly as a case-blind comparison does.
TEST(RegistryText, ManyNamesAreFoundWithoutRegardToCase)
{
    // One below the size at which the index starts, exactly at it, one above, and well past it.
    // The names are looked up in two other spellings than they were added in.
    for (const size_t count : {TRegNode::IndexFrom - 1, TRegNode::IndexFrom, TRegNode::IndexFrom + 1, TRegNode::IndexFrom * 3}) {
        TRegNode node;
        for (size_t i = 0; i < count; ++i) {
            node.FindOrAddKey(QStringLiteral("Key%1").arg(i));
            node.SetValue(QStringLiteral("Value%1").arg(i), TRegValueData::Integer(quint32(i)));
        }
        for (size_t i = 0; i < count; ++i) {
            const QString key = QStringLiteral("KEY%1").arg(i), value = QStringLiteral("vALUE%1").arg(i);
            ASSERT_NE(node.FindKey(key), nullptr) << count << " " << i;
            EXPECT_EQ(node.FindKey(key)->Name, QStringLiteral("Key%1").arg(i));
            // Asking to add a key that differs only in case must return the one there. The size
            // check after the loop confirms that none was added.
            EXPECT_EQ(node.FindOrAddKey(key), node.FindKey(key));
            ASSERT_NE(node.FindValue(value), nullptr) << count << " " << i;
            EXPECT_EQ(node.FindValue(value)->Data.Number, i);
        }
        EXPECT_EQ(node.Keys.size(), count);
        // Removes the even numbers, front to back. The entries left move to other places in the
        // list, so an index that kept the old positions would return a wrong neighbour in the next
        // loop.
        for (size_t i = 0; i < count; i += 2) {
            EXPECT_TRUE(node.RemoveKey(QStringLiteral("key%1").arg(i)));
            EXPECT_TRUE(node.RemoveValue(QStringLiteral("value%1").arg(i)));
            EXPECT_FALSE(node.RemoveValue(QStringLiteral("value%1").arg(i)));
        }
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(node.FindKey(QStringLiteral("kEy%1").arg(i)) != nullptr, i % 2 == 1) << count << " " << i;
            const TRegNamedValue* value = node.FindValue(QStringLiteral("VALUE%1").arg(i));
            EXPECT_EQ(value != nullptr, i % 2 == 1) << count << " " << i;
            if (value) {
                EXPECT_EQ(value->Data.Number, i);
            }
        }
        // Number 1 is odd and so still there. The write in another case changes its data, keeps
        // the name "Value1" and adds no entry.
        node.SetValue(QStringLiteral("value1"), TRegValueData::Integer(99));
        EXPECT_EQ(node.FindValue(QStringLiteral("Value1"))->Name, QStringLiteral("Value1"));
        EXPECT_EQ(node.FindValue(QStringLiteral("Value1"))->Data.Number, 99u);
        // Half, rounded down, is what remains: of 5 values numbers 0, 2 and 4 go, and 2 stay.
        EXPECT_EQ(node.Values.size(), count / 2);
    }

    // Every character against its other cases, a few pairs beyond 16 bits and
    // lone surrogates.
    const auto same = [](const QString& a, const QString& b) {
        // Holds in both directions: two names share a lookup key exactly when Qt's case-blind
        // comparison calls them equal. Which answer is right is left to Qt, so pairs expected to
        // differ go through here too.
        EXPECT_EQ(RegNameKey(a) == RegNameKey(b), a.compare(b, Qt::CaseInsensitive) == 0)
            << a.toStdString() << " / " << b.toStdString();
    };
    // Goes through all 65,536 single units, surrogates included, each against its upper, lower,
    // title and folded form.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const QString a{QChar(char16_t(c))};
        for (const char32_t other : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c), QChar::toCaseFolded(c)})
            same(a, QString(QChar(char16_t(other))));
    }
    same(QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428X"));
    same(QString::fromUcs4(U"\U0001E900"), QString::fromUcs4(U"\U0001E922"));
    // Two different letters of the same script, which keeps the check from passing merely because
    // such characters are all lumped together.
    same(QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010401"));
    same(QString(QChar(char16_t(0xD801))), QString(QChar(char16_t(0xDC00))));
    // DC00 and DC28 are the second halves of the case pair tested above. Here they stand before
    // D801, in the wrong order, and so form no character that could have another case.
    same(QString(QChar(char16_t(0xDC00))) + QChar(char16_t(0xD801)), QString(QChar(char16_t(0xDC28))) + QChar(char16_t(0xD801)));
    same(QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE"));
    same(QStringLiteral("\u03a3"), QStringLiteral("\u03c2"));
}

// Any tree reads back from its text as it was: random names and strings of
// the characters that mean something to the text form (quotes, backslashes,
// brackets, "=", line ends, control characters, U+FEFF, pairs of surrogates
// and lone halves, "?"), of keys, values and the values' data. Names that
// differ only in a lone surrogate and "?" stay apart.
TEST(RegistryText, AnyTreeReadsBackAsItWas)
{
    const QString pieces[] = {"a", "B", "?", "\"", "\\", "[", "]", "=", "@", ";", " ", "\t", "\r", "\n",
                              QString(QChar(0x01)), QString(QChar(0xFEFF)), QString(QChar(0xD800)),
                              QString(QChar(0xDC00)), QString::fromUcs4(U"\U0001F600"), "\u00e9"};
    // Key names without what a key line refuses outright, so that most
    // paths can be made; a lone half still makes one that cannot.
    QStringList keyPieces(std::begin(pieces), std::end(pieces));
    keyPieces.removeIf([](const QString& piece) { return piece.contains(u'\\') || piece.front().unicode() < 0x20; });
    // Of the 20 pieces, the backslash, tab, carriage return, line feed and U+0001 go. The count
    // makes anyone who adds a piece think about whether a key line can carry it.
    ASSERT_EQ(keyPieces.size(), qsizetype(std::size(pieces)) - 5);
    // A fixed seed: each run draws the same trees, so a failure can be repeated.
    QRandomGenerator random(72);
    // The upper bound of bounded() is not included, hence the plus one: text(0, 4) gives 0 to 4
    // pieces. A high half followed by a low one joins into a whole character, so lone halves and
    // pairs both come up.
    const auto text = [&](int least, int most) {
        QString made;
        for (int length = random.bounded(least, most + 1); length > 0; --length)
            made += pieces[random.bounded(qsizetype(std::size(pieces)))];
        return made;
    };
    // One to three pieces, never none, as an empty name cannot stand between two backslashes of a
    // path.
    const auto keyName = [&] {
        QString made;
        for (int length = random.bounded(1, 4); length > 0; --length)
            made += keyPieces[random.bounded(keyPieces.size())];
        return made;
    };
    // A std::function because the lambda calls itself. The sizes are asserted before the loops,
    // since a shorter second list would otherwise be read past its end.
    const std::function<void(const TRegNode&, const TRegNode&)> same = [&](const TRegNode& a, const TRegNode& b) {
        ASSERT_EQ(a.Name, b.Name);
        ASSERT_EQ(a.Values.size(), b.Values.size()) << a.Name.toStdString();
        for (size_t i = 0; i < a.Values.size(); ++i) {
            EXPECT_EQ(a.Values[i].Name, b.Values[i].Name);
            EXPECT_TRUE(a.Values[i].Data == b.Values[i].Data) << a.Values[i].Name.toStdString();
        }
        ASSERT_EQ(a.Keys.size(), b.Keys.size()) << a.Name.toStdString();
        for (size_t i = 0; i < a.Keys.size(); ++i)
            same(*a.Keys[i], *b.Keys[i]);
    };
    int values = 0;
    for (int round = 0; round < 200; ++round) {
        TRegNode root;
        for (int n = random.bounded(1, 12); n > 0; --n) {
            QStringList path;
            for (int depth = random.bounded(1, 4); depth > 0; --depth)
                path << keyName();
            // Checked before anything is created, so a path with one bad name does not leave its
            // first keys in the tree.
            if (!IsValidRegPath(path))
                continue;
            TRegNode* key = CreateRegPath(root, path);
            const TRegDataType type = random.bounded(2) ? TRegDataType::rdString : TRegDataType::rdExpandString;
            // The name may come out empty, which sets the default value of the key, and a name
            // drawn again replaces the earlier value instead of adding one.
            key->SetValue(text(0, 4), TRegValueData::String(text(0, 8), type));
            ++values;
        }
        const QByteArray written = WriteRegistryText(root);
        QStringList problems;
        const std::unique_ptr<TRegNode> read = ReadRegistryText(written, problems);
        // Shown only when a check below fails, and then with the whole text, as the random tree
        // has no other name to find it by.
        SCOPED_TRACE(written.toStdString());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        same(root, *read);
        // Writing the tree just read must give the same bytes, so the text settles after one pass
        // and repeated saving does not change the file.
        ASSERT_EQ(WriteRegistryText(*read), written);
    }
    // About 1200 paths are drawn, 1 to 11 in each of 200 rounds. Without this check a stricter
    // IsValidRegPath could skip nearly all of them and the test would pass on empty trees.
    EXPECT_GT(values, 500); // the paths were mostly valid
}
