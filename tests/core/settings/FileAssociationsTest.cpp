// File associations on both layers: the record in the classes root and the
// desktop's entry, defaults and MIME packages, read back the way the desktop
// reads them.

#include "SettingsFixture.h"

#include "core/routines/ExeVersionU.h"
#include "core/settings/DesktopEntryU.h"
#include "core/settings/FileAssociationsU.h"
#include "core/settings/RegistryHandlerU.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

// Checks what registering and unregistering file extensions leaves behind, in the classes root and
// on the desktop. Tests act through Handler and mostly read back with the helpers, which go
// straight to the process-wide registry store or ask xdg-mime, so a result does not rest on the
// handler's own word. The fixture moves both XDG folders below the test's own folder and turns
// desktop database updates off; DesktopAssociationsTest turns them on again for the tests that
// need the desktop's answer. A few tests cover neighbouring handler work: trimming the recent
// lists, resetting dialog answers and formatting version numbers.
class FileAssociationsTest : public SettingsTest
{
protected:
    FileAssociationsTest()
        : m_dataHome("XDG_DATA_HOME", Folders().Path(QStringLiteral("xdg-data")).toUtf8()),
          m_configHome("XDG_CONFIG_HOME", Folders().Path(QStringLiteral("xdg-config")).toUtf8()),
          m_desktop("XDG_CURRENT_DESKTOP", {}, true)
    {
        // A derived fixture's SetUp runs after this constructor, which is how
        // DesktopAssociationsTest can switch the updates on again.
        SetDesktopDatabaseUpdates(false);
    }
    // The switch is not a member and outlives the fixture, so it is put back here. The destructor
    // also runs for a skipped test.
    ~FileAssociationsTest() override { SetDesktopDatabaseUpdates(true); }

    QString ClassesValue(const QStringList& path, const QString& name = QString())
    {
        const auto data = TRegistryStore::Process().ReadValue(HKEY_CLASSES_ROOT, path, name);
        return data ? data->Text : QStringLiteral("<none>");
    }
    bool ClassesKey(const QStringList& path) { return TRegistryStore::Process().KeyExists(HKEY_CLASSES_ROOT, path); }
    // Writes the default value without going through Handler, so a test can lay down another
    // program's record first.
    void SetClassesValue(const QStringList& path, const QString& value)
    {
        TRegistryStore::Process().WriteValue(HKEY_CLASSES_ROOT, path, QString(), TRegValueData::String(value));
    }

    // The default application for a type as the desktop's own tool answers.
    static QString XdgDefault(const QString& mimeType)
    {
        // The answer comes from a separate process, so it reflects the files on disk and nothing
        // this program holds in memory. If the tool cannot start, the text is empty and matches
        // none of the entry names the tests expect.
        QProcess process;
        process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // A desktop entry of another program whose command exists, so the
    // desktop accepts it as a default.
    static void OtherProgramEntry(const QString& id)
    {
        const QString file = OvXdgDataHome() + QStringLiteral("/applications/") + id;
        TDesktopFile entry;
        entry.Lines = {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                       QStringLiteral("Name=Other"), QStringLiteral("Exec=true %f")};
        // A fatal assertion needs a function returning void. On failure it leaves this helper
        // only; the calling test goes on and fails at its own checks.
        ASSERT_TRUE(entry.Save(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // Declared before the environment members, so it is constructed before the XDG variables
    // change. The handler must therefore look the folders up when it works, not when it is made.
    // The secrets object belongs to the base fixture and outlives it.
    TRegistryHandler Handler{nullptr, &m_secrets};

private:
    // Held as members so that the folders apply for the whole test, including the processes a test
    // starts, which inherit the environment.
    TScopedEnv m_dataHome;
    TScopedEnv m_configHome;
    TScopedEnv m_desktop;
};

// A register that fails part way (here the desktop's list of defaults, whose
// folder is a file) takes back all it wrote, and says what failed.
TEST_F(FileAssociationsTest, ARegisterThatFailsPartWayTakesBackWhatItWrote)
{
    // A regular file in the place of a parent folder: nothing can be created below
    // "blocked/config", whatever the user's rights are.
    const QString blocked = Folders().Path(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // With a value already there, taking back means restoring "otherfile"; merely deleting what
    // was written would fail the check below.
    SetClassesValue({".zqx"}, QStringLiteral("otherfile")); // another program's
    // Only the configuration folder is replaced. The data folder stays usable, so the MIME package
    // and the desktop entry can be written before the list of defaults fails.
    const TScopedEnv config("XDG_CONFIG_HOME", (blocked + QStringLiteral("/config")).toUtf8());

    EXPECT_FALSE(Handler.RegisterFileType(QStringLiteral("zqx")));
    EXPECT_EQ(ClassesValue({".zqx"}), QStringLiteral("otherfile"));
    // These three did not exist before the call, so for them taking back means being gone.
    EXPECT_FALSE(ClassesKey({"Orvanta.zqx"}));
    EXPECT_FALSE(QFile::exists(OvMimePackageFile(QStringLiteral("zqx"))));
    EXPECT_FALSE(QFile::exists(OvUserDesktopEntryFile()));

    // One name that stands for several extensions: a failure must leave no member of the group
    // registered, neither its extension key nor its program key.
    QString error;
    EXPECT_FALSE(Handler.RegisterFileType(QStringLiteral("ascii"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("mimeapps.list"))) << error.toStdString();
    for (const char* member : {"nfo", "diz", "1st"}) {
        EXPECT_FALSE(ClassesKey({QStringLiteral(".") + QLatin1String(member)})) << member;
        EXPECT_FALSE(ClassesKey({QStringLiteral("Orvanta.") + QLatin1String(member)})) << member;
    }
}

// What registering writes into the classes root, per extension.
TEST_F(FileAssociationsTest, RegisteringWritesTheRecord)
{
    const QString folder = QCoreApplication::applicationDirPath() + u'/';
    struct TCase
    {
        // Ext is what the caller passes and Member the extension whose keys are checked. They
        // differ for "ascii", which stands for nfo, diz and 1st.
        QString Ext, Member, Description;
        int Icon;
    };
    const TCase cases[] = {
        {"css", "css", "CSS File", 18},
        {".TXT", "txt", "Text Document", 14},
        {"ascii", "nfo", "<none>", 9},
        {"ascii", "diz", "<none>", 4},
        {"ascii", "1st", "<none>", 0},
        {".py", "py", "PY File", 21},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ext.toStdString() + " " + c.Member.toStdString());
        ASSERT_TRUE(Handler.RegisterFileType(c.Ext));
        const QString progId = QStringLiteral("Orvanta.") + c.Member;
        EXPECT_EQ(ClassesValue({u'.' + c.Member}), progId);
        EXPECT_EQ(ClassesValue({progId}), c.Description);
        // The icon is the library's path and an index joined by a comma, so css gives a value
        // ending in "BrnResources.dll,18".
        EXPECT_EQ(ClassesValue({progId, "DefaultIcon"}), folder + "BrnResources.dll," + QString::number(c.Icon));
        // The program's path is quoted because it may contain spaces. The command carries no %1;
        // the file name is passed in the ddeexec text instead.
        EXPECT_EQ(ClassesValue({progId, "shell", "open", "command"}),
                  u'"' + QCoreApplication::applicationFilePath() + "\" -f");
        EXPECT_EQ(ClassesValue({progId, "shell", "open", "ddeexec"}), "[Open(\"%1\")]");
        EXPECT_EQ(ClassesValue({progId, "shell", "open", "ddeexec", "Application"}), "DdeServer");
        EXPECT_TRUE(Handler.IsExtensionAssociated(c.Member));
    }
}

// Unregistering takes away only what names the program, and keeps the
// extension's key.
TEST_F(FileAssociationsTest, UnregisteringTouchesOnlyTheProgramsAssociations)
{
    // .abc and .nfo belong to other programs, while css and diz become ours. The group "ascii" is
    // thus mixed: nfo is foreign, diz is ours and 1st was never registered.
    SetClassesValue({".abc"}, "abcfile");
    SetClassesValue({"abcfile"}, "ABC Document");
    SetClassesValue({".nfo"}, "nfofile");
    ASSERT_TRUE(Handler.RegisterFileType("css"));
    ASSERT_TRUE(Handler.RegisterFileType("diz"));

    // Finding nothing of ours to remove counts as success, so a caller may unregister without
    // asking first.
    EXPECT_TRUE(Handler.UnregisterFileType(".abc"));
    EXPECT_TRUE(Handler.UnregisterFileType("css"));
    EXPECT_TRUE(Handler.UnregisterFileType("ascii"));

    EXPECT_EQ(ClassesValue({".abc"}), "abcfile");
    EXPECT_EQ(ClassesValue({"abcfile"}), "ABC Document");
    EXPECT_TRUE(ClassesKey({".css"}));
    EXPECT_EQ(ClassesValue({".css"}), "");
    EXPECT_FALSE(ClassesKey({"Orvanta.css"}));
    EXPECT_EQ(ClassesValue({".nfo"}), "nfofile");
    EXPECT_EQ(ClassesValue({".diz"}), "");
    EXPECT_FALSE(ClassesKey({"Orvanta.diz"}));
    EXPECT_FALSE(Handler.IsExtensionAssociated("css"));
}

// A name that could leave its folder or break a glob reaches neither layer.
TEST_F(FileAssociationsTest, UnsafeExtensionsWriteNothing)
{
    // The separators would lead out of a folder or split a key path, and "*" and "x]" have a
    // meaning in a glob. "." has nothing left after its dot, and the digits make 17 characters,
    // which is over the accepted length.
    for (const QString ext : {"../x", "a/b", "a\\b", "", ".", "*", "x]", "12345678901234567", "a b"}) {
        SCOPED_TRACE(ext.toStdString());
        EXPECT_FALSE(IsValidAssociationExtension(ext));
        EXPECT_FALSE(Handler.RegisterFileType(ext));
        EXPECT_FALSE(Handler.UnregisterFileType(ext));
    }
    // Neither the store's file nor the two XDG folders may exist, so a refused name must be turned
    // down before any folder is prepared. No earlier step of this test may create them.
    EXPECT_FALSE(QFile::exists(TRegistryStore::Process().FileName(HKEY_CLASSES_ROOT)));
    EXPECT_FALSE(QDir(OvXdgDataHome()).exists());
    EXPECT_FALSE(QDir(OvXdgConfigHome()).exists());
    // Capitals, digits, "+", "_", "-" and one leading dot are accepted, and so is the group name
    // "ascii".
    for (const QString ext : {"c++", ".A_b-1", "ascii", "1st"})
        EXPECT_TRUE(IsValidAssociationExtension(ext)) << ext.toStdString();
}

TEST_F(FileAssociationsTest, AssociationStateReadsTheRecord)
{
    // Only the exact program key counts: "orvanta.txt" differs in case and is not ours. The empty
    // value is what unregistering leaves. Nothing is set up on the desktop here, so the record
    // alone decides.
    const std::pair<QString, bool> cases[] = {
        {"Orvanta.txt", true}, {"txtfile", false}, {"orvanta.txt", false}, {"", false}};
    for (const auto& [value, associated] : cases) {
        SetClassesValue({".txt"}, value);
        EXPECT_EQ(Handler.IsExtensionAssociated("txt"), associated) << value.toStdString();
    }
}

TEST_F(FileAssociationsTest, FamiliesRegisterTheirExtensions)
{
    EXPECT_EQ(AssociationFamilies().size(), 18);
    EXPECT_EQ(FamilyExtensions("cpp", true).size(), 8);
    // Family names are compared exactly, unlike extensions, whose case is lowered: "CPP" is no
    // family and gives an empty list.
    EXPECT_TRUE(FamilyExtensions("CPP", true).isEmpty());
    EXPECT_EQ(FamilyExtensions("py", false), (QStringList{"py", "pyc", "pyw", "pyo"}));

    Handler.SetFamilyAssociation("CPP", true);
    // Must come before the first valid family is set, as that creates the store's file.
    EXPECT_FALSE(QFile::exists(TRegistryStore::Process().FileName(HKEY_CLASSES_ROOT)));
    Handler.SetFamilyAssociation("cpp", true);
    for (const QString ext : {"cpp", "h", "hpp", "cxx", "hxx", "inl", "rc", "c"})
        EXPECT_TRUE(Handler.IsExtensionAssociated(ext)) << ext.toStdString();
    Handler.SetFamilyAssociation("ascii", true);
    for (const QString ext : {"nfo", "diz", "1st"})
        EXPECT_TRUE(Handler.IsExtensionAssociated(ext)) << ext.toStdString();
    // The Python family goes as a whole.
    Handler.SetFamilyAssociation("py", true);
    // Registering first makes sure there is something to remove; the loop then expects all four
    // extensions to be gone, not just "py".
    Handler.SetFamilyAssociation("py", false);
    for (const QString ext : {"py", "pyc", "pyw", "pyo"})
        EXPECT_FALSE(Handler.IsExtensionAssociated(ext)) << ext.toStdString();
}

TEST_F(FileAssociationsTest, TrimmingKeepsTheConfiguredCount)
{
    struct TCase
    {
        int Count;
        int Kept;
    };
    for (const TCase c : {TCase{10, 10}, TCase{15, 15}, TCase{1, 1}}) {
        TRegistry files = ProductKey(QStringLiteral("Recent Files"));
        // Filled again in each round, because the round before may have deleted entries.
        for (int n = 1; n <= 15; ++n)
            files.WriteString(QString::number(n), QStringLiteral("/tmp/f%1").arg(n));
        // With a count of 10, entries 11 to 15 go; with 15 nothing goes; with 1 only the first
        // stays.
        GeneralPrefs->NoRecentFiles = c.Count;
        Handler.TrimRecentList(false);
        int kept = 0;
        for (int n = 1; n <= 15; ++n)
            kept += files.ValueExists(QString::number(n)) ? 1 : 0;
        EXPECT_EQ(kept, c.Kept) << c.Count;
        // The number kept does not tell which entries stayed. For a count of 1 this asks for entry
        // "1", so a cut from the wrong end fails.
        EXPECT_TRUE(files.ValueExists(QString::number(c.Kept)));
    }
    // The projects' list follows its own count.
    TRegistry projects = ProductKey(QStringLiteral("Recent Projects"));
    for (int n = 1; n <= 8; ++n)
        projects.WriteString(QString::number(n), QStringLiteral("/tmp/p%1").arg(n));
    GeneralPrefs->NoRecentProjects = 5;
    Handler.TrimRecentList(true);
    EXPECT_TRUE(projects.ValueExists("5"));
    EXPECT_FALSE(projects.ValueExists("6"));
}

TEST_F(FileAssociationsTest, ResettingAnswersAsksAgain)
{
    // These three go through the handler's write methods, while the two fields after them are set
    // directly in GeneralPrefs. The reset has to clear both what is stored and what is held in
    // memory.
    Handler.WriteAutoReloadSetting(2);
    Handler.WriteAutoReloadAnswer(true);
    Handler.WriteAutoEncodingMismatchAnswer(true);
    GeneralPrefs->AutoDeletedSetting = 3;
    GeneralPrefs->AutoReformatAnswer = true;
    Handler.ResetDialogAnswers();
    // After a reset a setting reads -1 and an answer reads false.
    EXPECT_EQ(Handler.ReadAutoReloadSetting(), -1);
    EXPECT_FALSE(Handler.ReadAutoReloadAnswer());
    EXPECT_EQ(Handler.ReadAutoDeletedSetting(), -1);
    EXPECT_EQ(Handler.ReadAutoReformatSetting(), -1);
    EXPECT_EQ(Handler.ReadAutoEncodingMismatchSetting(), -1);
    EXPECT_FALSE(Handler.ReadAutoEncodingMismatchAnswer());
    EXPECT_EQ(GeneralPrefs->AutoDeletedSetting, -1);
    EXPECT_FALSE(GeneralPrefs->AutoReformatAnswer);
}

TEST(ExeVersion, FormatsFourDecimalParts)
{
    // Each part takes 16 bits, the highest first. In the first case bits 16 to 31 are unset, so
    // the third part is 0: 1.5.0.12. 65535 is the largest part and must not spill into its
    // neighbour. The ull suffix is needed because shifting a 32-bit value by 48 is undefined.
    const std::pair<uint64_t, const char*> cases[] = {
        {(1ull << 48) | (5ull << 32) | 12, "1.5.0.12"},
        {(10ull << 48) | (65535ull << 32) | (100ull << 16) | 9, "10.65535.100.9"},
        {0, "0.0.0.0"},
    };
    for (const auto& [version, text] : cases)
        EXPECT_EQ(FormatFileVersion(version), QString::fromLatin1(text));
    // The program's own version changes between builds, so only its shape is checked: three dots,
    // four parts.
    EXPECT_EQ(GetExeVersionString().count(u'.'), 3);
}

// ---------------------------------------------------------------------------
// The desktop layer, read back with the desktop's own tools.

class DesktopAssociationsTest : public FileAssociationsTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, so a machine without the
        // tool reports skipped tests instead of failures.
        if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
            GTEST_SKIP() << "xdg-mime is not installed (scripts/install-deps)";
        SetDesktopDatabaseUpdates(true);
    }
};

// The user's earlier default comes back, and the entry lists the type only
// while it is associated.
TEST_F(DesktopAssociationsTest, TheUsersEarlierDefaultComesBack)
{
    OtherProgramEntry("earlier.desktop");
    // The other default has to be in place before registering, since that is the state
    // unregistering must bring back.
    ASSERT_TRUE(SetUserDefaultApplication("text/css", "earlier.desktop"));
    // Stops here if the desktop does not accept the prepared entry; the later comparisons would
    // mean nothing without it.
    ASSERT_EQ(XdgDefault("text/css"), "earlier.desktop");

    ASSERT_TRUE(Handler.RegisterFileType("css"));
    EXPECT_EQ(XdgDefault("text/css"), kDesktopFileId);
    EXPECT_TRUE(ProgramEntryMimeTypes().contains("text/css"));
    TDesktopFile entry;
    entry.Load(OvUserDesktopEntryFile());
    // The program by its absolute path: it need not be on any search path.
    EXPECT_EQ(UnescapeDesktopValue(entry.Value(kDesktopGroup, "Exec")),
              QuoteExecArgument(QCoreApplication::applicationFilePath()) + QStringLiteral(" %F"));

    ASSERT_TRUE(Handler.UnregisterFileType("css"));
    EXPECT_EQ(XdgDefault("text/css"), "earlier.desktop");
    EXPECT_FALSE(ProgramEntryMimeTypes().contains("text/css"));
}

// A default the user chose after ours is not taken away.
TEST_F(DesktopAssociationsTest, ALaterChoiceOfTheUserStays)
{
    OtherProgramEntry("later.desktop");
    ASSERT_TRUE(Handler.RegisterFileType("css"));
    // By the time of unregistering, the current default is no longer ours. Restoring an earlier
    // one regardless would overwrite this choice.
    ASSERT_TRUE(SetUserDefaultApplication("text/css", "later.desktop"));
    ASSERT_TRUE(Handler.UnregisterFileType("css"));
    EXPECT_EQ(XdgDefault("text/css"), "later.desktop");
}

// .htm and .html share text/html: it stays ours while one of them is.
TEST_F(DesktopAssociationsTest, ASharedTypeStaysWhileAnExtensionMapsToIt)
{
    OtherProgramEntry("browser.desktop");
    ASSERT_TRUE(SetUserDefaultApplication("text/html", "browser.desktop"));
    ASSERT_TRUE(Handler.RegisterFileType("htm"));
    // The default is already ours at this point. It must not be remembered as the earlier one, or
    // the last unregistering would bring back our own entry instead of browser.desktop.
    ASSERT_TRUE(Handler.RegisterFileType("html"));
    ASSERT_TRUE(Handler.UnregisterFileType("htm"));
    EXPECT_EQ(XdgDefault("text/html"), kDesktopFileId);
    ASSERT_TRUE(Handler.UnregisterFileType("html"));
    EXPECT_EQ(XdgDefault("text/html"), "browser.desktop");
}

// An extension no known type claims gets a type of its own that a program
// started afterwards knows.
TEST_F(DesktopAssociationsTest, AnUnknownExtensionGetsItsOwnType)
{
    // Given with a dot, while the package file and the later unregistering use plain "foo": both
    // spellings mean the same association.
    ASSERT_TRUE(Handler.RegisterFileType(".foo"));
    const QString package = OvMimePackageFile("foo");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<glob pattern=\"*.foo\"/>"));
    EXPECT_EQ(XdgDefault("text/x-orvanta-foo"), kDesktopFileId);

    QProcess probe;
    // A new process has to load the MIME database afresh, whereas this one may still hold what it
    // read earlier.
    probe.start(QStringLiteral(OV_MIME_PROBE), {QStringLiteral("x.foo")});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "text/x-orvanta-foo");

    ASSERT_TRUE(Handler.UnregisterFileType("foo"));
    EXPECT_FALSE(QFile::exists(package));
}

// Lines of the user's files that are not ours stay as they were.
TEST_F(DesktopAssociationsTest, OtherLinesOfMimeAppsStay)
{
    TDesktopFile apps;
    // The file has a group besides the defaults, and a default for a type that css does not touch.
    // It holds no text/css line, so after the round trip that key must be absent, not just empty.
    apps.Lines = {"[Added Associations]", "text/plain=kate.desktop;", "", "[Default Applications]",
                  "image/png=viewer.desktop;"};
    ASSERT_TRUE(apps.Save(OvUserMimeAppsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(Handler.RegisterFileType("css"));
    ASSERT_TRUE(Handler.UnregisterFileType("css"));
    TDesktopFile after;
    after.Load(OvUserMimeAppsFile());
    EXPECT_EQ(after.Value("Added Associations", "text/plain"), "kate.desktop;");
    EXPECT_EQ(after.Value(kDefaultAppsGroup, "image/png"), "viewer.desktop;");
    EXPECT_FALSE(after.HasKey(kDefaultAppsGroup, "text/css"));
}
