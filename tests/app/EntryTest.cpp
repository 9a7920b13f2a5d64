/*
 * Runs the program's start-up code piece by piece: sorting the command line, choosing between
 * starting and handing over, reading DDE open commands, showing tool output, and making and
 * freeing the global services. The first tests feed plain values to free functions.
 * ContextFormTest puts a form on the fixture's dispatcher and reads its effects back from spied
 * events, a recording panel and a callback counter. Two of the EntryServices tests build
 * TAppServices in an inner scope, so its destructor has run before the checks that follow; the
 * temporary folders are set up first and outlive it.
 */
#include "DispatcherFixture.h"

#include "app/entry/AppServices.h"
#include "app/entry/CommandLineU.h"
#include "app/entry/ContextFormU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/dispatch/EventSink.h"
#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/FileAssociationsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/com/ComClassStore.h"
#include "platform/registry/Registry.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/wizard/DocClassWizardU.h"

#include <QFile>

using enum TEventId;

TEST(EntryCommandLine, ToolkitOptionsAndAutomationSwitchesAreTakenOut)
{
    // Qt options go together with their values: "-platform" takes "offscreen" with it, while
    // "-style=fusion" is a single argument. "-f" and "-unknown" are neither Qt options nor
    // automation switches, so they stay, in their original order.
    const TCommandLine line = ParseProgramArguments(
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("a.txt"), QStringLiteral("--reverse"),
         QStringLiteral("-f"), QStringLiteral("/Embedding"), QStringLiteral("-style=fusion"), QStringLiteral("b.txt"),
         QStringLiteral("-unknown")});
    EXPECT_EQ(line.Arguments, QStringList({QStringLiteral("a.txt"), QStringLiteral("-f"), QStringLiteral("b.txt"),
                                           QStringLiteral("-unknown")}));
    // "/Embedding" is taken out above but not reported here, unlike "-UNREGSERVER" at the end of
    // this test.
    EXPECT_EQ(line.Registration, TAutomationSwitch::None);

    // A switch needs a prefix ("-", "--" or "/") and must match as a whole, in any case:
    // "REGSERVER" lacks the prefix and "-regserver2" has a character too many, so both give None.
    const std::pair<const char*, TAutomationSwitch> switches[] = {
        {"-REGSERVER", TAutomationSwitch::RegServer},   {"/regserver", TAutomationSwitch::RegServer},
        {"--UnRegServer", TAutomationSwitch::UnregServer}, {"-automation", TAutomationSwitch::Automation},
        {"-EMBEDDING", TAutomationSwitch::Embedding},   {"REGSERVER", TAutomationSwitch::None},
        {"-regserver2", TAutomationSwitch::None},
    };
    for (const auto& [text, which] : switches)
        EXPECT_EQ(AutomationSwitchOf(QString::fromLatin1(text)), which) << text;
    EXPECT_EQ(ParseProgramArguments({QStringLiteral("a.txt"), QStringLiteral("-UNREGSERVER")}).Registration,
              TAutomationSwitch::UnregServer);
}

TEST(EntryCommandLine, WhoStartsAndWhoHandsOver)
{
    struct TRow
    {
        bool OtherRuns;
        int Arguments;
        bool AllowMultiple;
        TStartDecision Decision;
    };
    // With no other instance the program starts, whatever the arguments. With one running,
    // arguments are handed over even if several instances are allowed; AllowMultiple decides only
    // when there are none, as {true, 0, true} and {true, 0, false} show.
    const TRow rows[] = {
        {false, 0, false, TStartDecision::Start},   {false, 2, false, TStartDecision::Start},
        {true, 1, false, TStartDecision::HandOff},  {true, 1, true, TStartDecision::HandOff},
        {true, 0, true, TStartDecision::Start},     {true, 0, false, TStartDecision::HandOff},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(DecideStart(row.OtherRuns, row.Arguments, row.AllowMultiple), row.Decision)
            << row.OtherRuns << row.Arguments << row.AllowMultiple;
}

TEST(EntryDde, OpenCommandsAndConnections)
{
    // The quotes are optional but the verb is case-sensitive: "[open(" is no command, so the text
    // comes back unchanged, as a bare path does. Of two commands in a row only the first counts,
    // and one cut off after the bracket gives an empty name.
    const std::pair<const char*, const char*> commands[] = {
        {"[Open(\"/home/u/my file.txt\")]", "/home/u/my file.txt"},
        {"[Open(/home/u/plain.txt)]", "/home/u/plain.txt"},
        {"[open(\"/x.txt\")]", "[open(\"/x.txt\")]"},
        {"[Open(\"/first.txt\")][Open(\"/second.txt\")]", "/first.txt"},
        {"/just/a/path.txt", "/just/a/path.txt"},
        {"[Open(", ""},
    };
    for (const auto& [command, file] : commands)
        EXPECT_EQ(ParseDdeOpenCommand(QString::fromUtf8(command)), QString::fromUtf8(file)) << command;

    // Service and topic are compared without regard to case, and both must match.
    EXPECT_TRUE(AcceptsDdeConnection(QStringLiteral("ddeSERVER"), QStringLiteral("system")));
    EXPECT_FALSE(AcceptsDdeConnection(QStringLiteral("DdeServer"), QStringLiteral("Other")));
    EXPECT_FALSE(AcceptsDdeConnection(QStringLiteral("Other"), QStringLiteral("System")));
}

namespace {

// Keeps what a user would see: appended text piles up in Text until ClearOutput empties it.
// Scrolls is not reset by clearing, so it counts over the whole test.
class TRecordingPanel : public IOutputPanel
{
public:
    void ClearOutput() override { Text.clear(); }
    void AppendOutput(const QString& text) override { Text += text; }
    void ScrollOutputToEnd() override { ++Scrolls; }
    QString Text;
    int Scrolls = 0;
};

class ContextFormTest : public DispatcherTest
{
protected:
    ContextFormTest()
    {
        Spy(evOpenFile);
        Spy(evShowBottomPanel);
        Form.SetOutputPanel(&Panel);
        Form.BringBackMainWindow = [this] { ++BroughtBack; };
    }
    // Declared before Form and so destroyed after it, because Form is given a pointer to this
    // panel.
    TRecordingPanel Panel;
    TContextForm Form{*D};
    int BroughtBack = 0;
};

} // namespace

TEST_F(ContextFormTest, OpenCommandOpensTheFileAndBringsTheWindowBack)
{
    EXPECT_TRUE(Form.Execute(QStringLiteral("DdeServer"), QStringLiteral("System"),
                             QStringLiteral("[Open(\"/a b/c.txt\")]")));
    // A refused topic must leave no trace: the checks below come after both calls and still expect
    // one event and one BroughtBack.
    EXPECT_FALSE(Form.Execute(QStringLiteral("DdeServer"), QStringLiteral("Other"), QStringLiteral("/x")));
    ASSERT_EQ(CalledIds(), std::vector<TEventId>{evOpenFile});
    EXPECT_EQ(Calls()[0].S, u"/a b/c.txt");
    EXPECT_EQ(BroughtBack, 1);
}

TEST_F(ContextFormTest, ToolOutputPiecesAndFiles)
{
    Form.ProcessToolOutput(1, "a");
    // Text ends at the first NUL, so only "b" arrives. The length of 9 is passed because
    // QByteArray would otherwise stop at the NUL itself and the case would test nothing.
    Form.ProcessToolOutput(1, QByteArray("b\0ignored", 9));
    Form.ProcessToolOutput(0x101, "c"); // only the low byte counts
    EXPECT_EQ(Panel.Text, u"abc");
    // Every piece scrolls the panel and asks for it to be shown, hence three of each for three
    // pieces.
    EXPECT_EQ(Panel.Scrolls, 3);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].Id, evShowBottomPanel);
    EXPECT_EQ(Calls()[0].J1, 1);

    // A character split between two pieces arrives whole.
    const QByteArray euro = QStringLiteral("€").toUtf8();
    // The euro sign is E2 82 AC in UTF-8. The first call brings only E2, which has to be kept
    // until the next call brings 82 AC; decoding each piece alone would give replacement
    // characters.
    Form.ProcessToolOutput(1, euro.left(1));
    Form.ProcessToolOutput(1, euro.mid(1));
    EXPECT_EQ(Panel.Text, u"abc€");

    const QString file = Folders().Path(QStringLiteral("out.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("from the file\n");
    // Closing writes out QFile's buffer, so the form finds the text when it opens the file by
    // name.
    out.close();
    // Code 0 takes the bytes as a file name, not as text, and the file's contents replace what the
    // panel held: "abc€" is gone afterwards.
    Form.ProcessToolOutput(0, QFile::encodeName(file));
    EXPECT_EQ(Panel.Text, u"from the file\n");

    // Drops the events of the earlier pieces, so that the empty list below speaks for code 2
    // alone: it neither touches the text nor shows the panel.
    ClearCalls();
    Form.ProcessToolOutput(2, "ignored");
    EXPECT_EQ(Panel.Text, u"from the file\n");
    EXPECT_TRUE(Calls().empty());

    // A file that is gone: the user is told, the panel is left empty.
    Dialogs.QueueMessageAnswer(mrOk);
    Form.ProcessToolOutput(0, QFile::encodeName(Folders().Path(QStringLiteral("gone.txt"))));
    EXPECT_TRUE(Panel.Text.isEmpty());
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Dialogs.Shown()[0].Message.Message.contains(QStringLiteral("gone.txt")));

    // Puts text in the panel first, since the missing file left it empty and the clearing by
    // BeginToolRun would not show.
    Form.ProcessToolOutput(1, "x");
    Form.BeginToolRun();
    EXPECT_TRUE(Panel.Text.isEmpty());
}

namespace {

// The single instances, by name: what the program's services make and free.
std::vector<std::pair<const char*, const void*>> SingleInstances()
{
    // Comparing two of these lists compares addresses, not contents. That holds for the names too,
    // as both lists point at the same literals. FileAssociations() returns a reference, so its
    // address tells which implementation is in place.
    return {{"MemoPrefs", MemoPrefs},           {"GeneralPrefs", GeneralPrefs},
            {"BrnLogger", BrnLogger},           {"MemoFileHandler", MemoFileHandler},
            {"BrnHilitManager", BrnHilitManager}, {"FileHandler", FileHandler},
            {"FileExtManager", FileExtManager}, {"RegistryHandler", RegistryHandler},
            {"PageCollection", PageCollection}, {"TabSetHandler", TabSetHandler},
            {"RecentFileHandler", RecentFileHandler}, {"EventSink", EventSink},
            {"ContextForm", ContextForm},       {"FileAssociations", &FileAssociations()}};
}

} // namespace

TEST(EntryServices, SingleInstancesAreMadeInOrderAndFreedInReverse)
{
    TTempFolders folders;
    ClearDataFolderCache();
    // Code that runs without the program's services (an editor made on its
    // own, a command run without the program's class store) makes a stand-in
    // that stays for the rest of the process; an earlier test may have.
    const auto before = SingleInstances();
    // These outlive the inner scope because the journal writes to them by reference, and the freed
    // names arrive only while the services are being destroyed.
    QStringList made;
    QStringList freed;
    bool hookedWhenMade = false;
    {
        TAppServicesOptions options;
        options.SeedDataFolder = false;
        options.Journal = [&](const QString& name, bool isMade) { (isMade ? made : freed) << name; };
        TAppServices services(std::move(options));

        // Read while the logger exists but checked after the scope. The pointer is tested first,
        // so a missing logger gives false instead of a crash.
        hookedWhenMade = BrnLogger && BrnLogger->OnLogError != nullptr;
        EXPECT_NE(MemoPrefs, nullptr);
        EXPECT_TRUE(MemoPrefs->Loaded);
        EXPECT_NE(GeneralPrefs, nullptr);
        EXPECT_NE(MemoFileHandler, nullptr);
        EXPECT_NE(BrnHilitManager, nullptr);
        EXPECT_NE(FileHandler, nullptr);
        EXPECT_NE(FileExtManager, nullptr);
        EXPECT_NE(RegistryHandler, nullptr);
        // The page collection, tab strip and message window are compared with the objects the
        // services hand out; for the other globals it is enough here that they are set.
        EXPECT_EQ(PageCollection, &services.Pages());
        EXPECT_EQ(TabSetHandler, &services.Tabs());
        EXPECT_NE(RecentFileHandler, nullptr);
        EXPECT_NE(EventSink, nullptr);
        EXPECT_EQ(ContextForm, &services.MessageWindow());
        EXPECT_TRUE(QFile::exists(folders.DataDir() + QStringLiteral("Logs/Errors.log")));
        // Registered classes are kept with the settings while the program runs.
        EXPECT_NE(dynamic_cast<TRegistryClassStore*>(CoClassStore().get()), nullptr);
    }
    // The cast gives null for a missing store as well as for one of another kind, so either is
    // accepted once the services are gone.
    EXPECT_EQ(dynamic_cast<TRegistryClassStore*>(CoClassStore().get()), nullptr);
    // The order is part of what is tested: a step added, dropped or moved in TAppServices needs
    // the same change here.
    const QStringList order = {QStringLiteral("editor preferences"),
                               QStringLiteral("preference holders"),
                               QStringLiteral("log"),
                               QStringLiteral("document-class registry"),
                               QStringLiteral("highlighting manager"),
                               QStringLiteral("editor units"),
                               QStringLiteral("code-completion popup"),
                               QStringLiteral("document-class store"),
                               QStringLiteral("file-type manager"),
                               QStringLiteral("settings store"),
                               QStringLiteral("bookmark handler"),
                               QStringLiteral("page collection"),
                               QStringLiteral("tab strip"),
                               QStringLiteral("recent files"),
                               QStringLiteral("message filter"),
                               QStringLiteral("COM"),
                               QStringLiteral("dispatcher"),
                               QStringLiteral("message window"),
                               QStringLiteral("extension port")};
    EXPECT_EQ(made, order);
    QStringList reversed = order;
    // Freeing mirrors making, so the extension port goes first and the editor preferences last,
    // and nothing outlives what was made before it.
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(freed, reversed);
    EXPECT_TRUE(hookedWhenMade);

    // Every instance the services made is gone again: each is as it was before.
    EXPECT_EQ(SingleInstances(), before);
}

// While the program runs, the class wizard associates a class's files
// through the program's settings store, not a stand-in that does nothing.
TEST(EntryServices, TheWizardAssociatesThroughTheProgram)
{
    TTempFolders folders;
    // The XDG variables say where a user's desktop entries and file associations live; pointing
    // them at the temporary folders keeps the test out of the real ones.
    const TScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(folders.Path(QStringLiteral("xdg-data"))));
    const TScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(folders.Path(QStringLiteral("xdg-config"))));
    // This setting is not tied to a scope, so the last line of the test has to turn updates on
    // again for later tests.
    SetDesktopDatabaseUpdates(false);
    ClearDataFolderCache();
    {
        TAppServicesOptions options;
        options.SeedDataFolder = false;
        TAppServices services(std::move(options));
        QString error;
        // Registered with the dot but looked up without it. Asking RegistryHandler shows that the
        // association went through the program's own store.
        EXPECT_TRUE(FileAssociations().RegisterFileType(QStringLiteral(".zqw"), error)) << error.toStdString();
        EXPECT_TRUE(RegistryHandler->IsExtensionAssociated(QStringLiteral("zqw")));
        FileAssociations().UnregisterFileType(QStringLiteral(".zqw"));
        EXPECT_FALSE(RegistryHandler->IsExtensionAssociated(QStringLiteral("zqw")));
    }
    SetDesktopDatabaseUpdates(true);
}

TEST(EntryServices, AutomationClassIsRegisteredAndRemoved)
{
    TTempFolders folders;
    ASSERT_TRUE(RegisterAutomationServer(QStringLiteral("/opt/orvanta/orvanta")));
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    ASSERT_TRUE(registry.OpenKeyReadOnly(QStringLiteral("\\Orvanta.BrnExtensionPort\\CLSID")));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("{DE6B0A2D-5200-443E-B277-F52765DFDC4B}"));
    // The leading backslash makes the path start at RootKey, not at the key opened before. The two
    // lookups follow COM's way from class name to class id to program path.
    ASSERT_TRUE(
        registry.OpenKeyReadOnly(QStringLiteral("\\CLSID\\{DE6B0A2D-5200-443E-B277-F52765DFDC4B}\\LocalServer32")));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("/opt/orvanta/orvanta"));
    registry.CloseKey();

    EXPECT_TRUE(UnregisterAutomationServer());
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\Orvanta.BrnExtensionPort")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\CLSID\\{DE6B0A2D-5200-443E-B277-F52765DFDC4B}")));
}
