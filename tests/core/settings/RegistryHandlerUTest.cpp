/*
 * Checks how the registry handler moves settings between preference holders, the text file
 * user.reg and a secret store. The tests write through the handler or as raw keys with ProductKey,
 * then load and compare, and some also search the text of the file. The handler made in SetUp
 * works on the same keys as ProductKey and on the fixture's memory secret store, so what one side
 * writes the other can read. Within a test the steps build on the keys left by the steps before,
 * so their order matters.
 */
#include "SettingsFixture.h"

#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/CommaText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <iterator>
#include <set>

// Owns one handler per test. It gets a null store, which puts it on the same keys that ProductKey
// opens, and a plain pointer to m_secrets, which stays owned by the base fixture.
class RegistryHandlerTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the handler must find the fresh folders of this test and
        // not those of another.
        SettingsTest::SetUp();
        m_handler = std::make_unique<TRegistryHandler>(nullptr, &m_secrets);
    }
    void TearDown() override
    {
        // The handler goes before the base class takes its folders down, so it cannot outlive what
        // it works on.
        m_handler.reset();
        SettingsTest::TearDown();
    }
    TRegistryHandler& Handler() { return *m_handler; }

private:
    std::unique_ptr<TRegistryHandler> m_handler;
};

namespace {

// A value that differs from the default and from every other row's value.
TSettingValue OtherValue(const TSettingValue& defaultValue, int row)
{
    // A bool has just two values, so rows of this type differ from their default but not from each
    // other.
    if (const bool* b = std::get_if<bool>(&defaultValue))
        return !*b;
    // The row number makes the value unique: row 4 gives 1004, so two int rows that share a name
    // or a field show up as a wrong number.
    if (std::holds_alternative<int>(defaultValue))
        return 1000 + row;
    // The comma and the quotes make the text pass through the quoting of the settings file. Row 7
    // gives: value 7, with "quotes".
    return QStringLiteral("value %1, with \"quotes\"").arg(row);
}

} // namespace

TEST_F(RegistryHandlerTest, RowTablesAreWellFormed)
{
    // These holders stay at their initial values; they are here because BindField needs an object
    // whose field it can point to.
    TGeneralPersistent general;
    TInternetPersistent internet;
    std::set<QString> names;
    for (const auto& row : Handler().GeneralRows()) {
        // BindField yields a variant of field pointers. The type it holds must match the type of
        // the row's default, or the std::get calls in the save and load test would throw.
        EXPECT_TRUE(SameSettingType(BindField(row.Member, general, internet), row.Default)) << row.Name.toStdString();
        // insert reports false in its second member when the name is already in the set, which is
        // how a row listed twice is found.
        EXPECT_TRUE(names.insert(row.Name).second) << "twice: " << row.Name.toStdString();
    }
    // The sum is 47 names. Adding or removing a row of the general table means changing the
    // matching number here.
    EXPECT_EQ(names.size(), 8u + 34u + 5u);
    TToolSettings tool;
    for (const auto& row : TRegistryHandler::ToolRows())
        EXPECT_TRUE(SameSettingType(BindField(row.Member, tool), row.Default)) << row.Name.toStdString();
}

TEST_F(RegistryHandlerTest, EveryRowSurvivesASaveAndALoad)
{
    TGeneralPersistent saved;
    TInternetPersistent savedNet;
    const auto& rows = Handler().GeneralRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Fill each bound field with a value made from its own row. std::get throws
        // std::bad_variant_access if the value's type is not the field's, so a badly typed row
        // stops the test here.
        const TSettingValue value = OtherValue(rows[i].Default, int(i));
        std::visit([&](auto* field) { *field = std::get<std::remove_pointer_t<decltype(field)>>(value); },
                   BindField(rows[i].Member, saved, savedNet));
    }
    // Set by name after the loop, so this is the password looked for below whatever the loop has
    // put into the holder.
    savedNet.SmtpPassword = QStringLiteral("s3cret-pw");
    Handler().SaveGeneralPreferences(saved, savedNet);

    // Another handler on its own store (as the dialog library would be) loads into fresh holders.
    TRegistryStore otherStore(Folders().ConfigDir());
    // The secret store is shared with the first handler but the registry store is not, so ordinary
    // values can reach this handler only through the file.
    TRegistryHandler other(&otherStore, &m_secrets);
    TGeneralPersistent loaded;
    TInternetPersistent loadedNet;
    other.LoadGeneralPreferences(loaded, loadedNet);
    for (const auto& row : rows) {
        // Rows with this flag are left out of the save, so the loaded holder has their default and
        // not the value set above.
        if (row.Flags & sfNoSave)
            continue;
        // The same member is bound in both holders. The visit then knows the pointer type of one
        // side and takes the same type from the other, so values are compared and not addresses.
        const TFieldRef want = BindField(row.Member, saved, savedNet);
        const TFieldRef got = BindField(row.Member, loaded, loadedNet);
        std::visit([&](auto* w) { EXPECT_EQ(*w, *std::get<decltype(w)>(got)) << row.Name.toStdString(); }, want);
    }
    EXPECT_FALSE(UserRegText().contains("DebugMode")) << "DebugMode is written by the preferences dialog only";
    // The password comes back from the secret store, never from the settings file.
    EXPECT_EQ(loadedNet.SmtpPassword, QStringLiteral("s3cret-pw"));
    // A fragment of the password is searched for, so a version of it that was cut off or escaped
    // near its end would be found too.
    EXPECT_FALSE(UserRegText().contains("s3cret")) << UserRegText().toStdString();
    EXPECT_FALSE(UserRegText().contains("SmtpPassword"));
    // Proves that the file was written. UserRegText gives an empty text for a file that cannot be
    // opened, and the checks for absent names would pass on that as well.
    EXPECT_TRUE(UserRegText().contains("\"SmtpLogin\"="));
}

TEST_F(RegistryHandlerTest, ReadingRulesOfTheGeneralPreferences)
{
    Handler().LoadGeneralPreferences(); // a first run creates the keys

    // A wrongly typed value reads as its default and is left alone when its read may not create.
    ProductKey("Application\\GeneralPreferences").WriteString(QStringLiteral("ThemeIndex"), QStringLiteral("abc"));
    // A missing value with creation is read as its default and written back.
    ProductKey("Application\\GeneralPreferences").DeleteValue(QStringLiteral("NoRecentFiles"));
    // Both fields are set to a value that is neither stored nor a default, so the 3 and the 10
    // expected below can only come from the second load.
    GeneralPrefs->ThemeIndex = 0;
    GeneralPrefs->NoRecentFiles = 0;
    Handler().LoadGeneralPreferences();
    EXPECT_EQ(GeneralPrefs->ThemeIndex, 3);
    // The text "abc" is still there: falling back to the default changed the field but not the
    // stored value.
    EXPECT_EQ(ProductKey("Application\\GeneralPreferences").ReadString(QStringLiteral("ThemeIndex")), QStringLiteral("abc"));
    EXPECT_EQ(GeneralPrefs->NoRecentFiles, 10);
    EXPECT_EQ(ProductKey("Application\\GeneralPreferences").ReadInteger(QStringLiteral("NoRecentFiles")), 10);

    // Without the key, "DebugMode" creates it again and the values that follow take their defaults.
    TRegistry reg;
    // Later checks mean nothing if the key is still there, hence the ASSERT, which ends the test
    // at this point.
    ASSERT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\GeneralPreferences")));
    // The opposite of the default, so that a load which skips the field is noticed.
    GeneralPrefs->ShowSplashScreen = false;
    Handler().LoadGeneralPreferences();
    EXPECT_TRUE(GeneralPrefs->ShowSplashScreen);
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\GeneralPreferences")));

    // An empty help address is the default one.
    ProductKey("Application\\BrowserPreferences").WriteString(QStringLiteral("HelpURL"), QString());
    // Cleared so that the default address has to be set by the load. A stored empty text counts
    // like a missing value here, while the non-empty one further down is taken as it is.
    InternetPrefs->HelpURL.clear();
    Handler().LoadGeneralPreferences();
    EXPECT_TRUE(InternetPrefs->HelpURL.endsWith(QStringLiteral("HelpFiles/index.html")));
    ProductKey("Application\\BrowserPreferences").WriteString(QStringLiteral("HelpURL"), QStringLiteral("https://example.org/help"));
    Handler().LoadGeneralPreferences();
    EXPECT_EQ(InternetPrefs->HelpURL, QStringLiteral("https://example.org/help"));
}

TEST_F(RegistryHandlerTest, SingleDialogPreferences)
{
    // Without the key the reads that may not create it give false and 0.
    EXPECT_EQ(Handler().ReadAutoReloadSetting(), 0);
    // This must run before the reformat read below, which creates the key. Afterwards the same
    // reload read gives -1 instead of 0.
    EXPECT_FALSE(Handler().ReadAutoReloadAnswer());
    EXPECT_EQ(Handler().ReadAutoReformatSetting(), 0); // creates the key and writes 0
    EXPECT_EQ(Handler().ReadAutoReloadSetting(), -1) << "with the key there, a missing value is the default";

    // The answers and settings are read back through the handler, and one of them also as a raw
    // value, which pins the key and the value name it is stored under.
    EXPECT_TRUE(Handler().WriteAutoReformatAnswer(true));
    EXPECT_TRUE(Handler().WriteAutoDeletedSetting(2));
    EXPECT_TRUE(Handler().ReadAutoReformatAnswer());
    EXPECT_EQ(Handler().ReadAutoDeletedSetting(), 2);
    EXPECT_EQ(ProductKey("Application\\DialogPreferences").ReadInteger(QStringLiteral("AutoDeletedSetting")), 2);
    EXPECT_FALSE(Handler().ReadDebugMode());
    // DebugMode is written as a raw value because saving the general preferences leaves it out.
    ProductKey("Application\\GeneralPreferences").WriteBool(QStringLiteral("DebugMode"), true);
    EXPECT_TRUE(Handler().ReadDebugMode());
}

TEST_F(RegistryHandlerTest, WindowAndPopupBounds)
{
    // -1 is no possible result below, so an output the load does not touch would be seen.
    int size[2] = {-1, -1};
    Handler().LoadCompletionPopupSize(size[0], size[1]);
    EXPECT_EQ(size[0], 163) << "a missing key must not give a popup of 0 x 0";
    EXPECT_EQ(size[1], 170);

    Handler().SaveWindowBounds(10, 20, 640, 222);
    // The names are expected in the order width, height, left, top, although SaveWindowBounds
    // takes left and top first.
    EXPECT_EQ(ProductKey("Dimensions").GetValueNames(), (QStringList{"GUI_Width", "GUI_Height", "GUI_Left", "GUI_Top"}));
    int left = 0, top = 0, width = 0, height = 0;
    Handler().LoadWindowBounds(left, top, width, height);
    // The four numbers all differ, so two bounds that change places on the way make the comparison
    // fail.
    EXPECT_EQ(std::tie(left, top, width, height), std::make_tuple(10, 20, 640, 222));

    // SaveWindowBounds has created the key by now, so this load takes another path than the first
    // one but must end with the same default size.
    Handler().LoadCompletionPopupSize(size[0], size[1]);
    EXPECT_EQ(size[0], 163) << "the key exists now but the value does not";
    Handler().SaveCompletionPopupSize(300, 200);
    Handler().LoadCompletionPopupSize(size[0], size[1]);
    EXPECT_EQ(size[0], 300);
    EXPECT_EQ(size[1], 200);
}

TEST_F(RegistryHandlerTest, SearchHistoriesAreCommaText)
{
    // One entry for each case of the quoting: a plain word, a blank, a comma and quotes. Without
    // quoting, "a,b" would come back as two entries.
    const QStringList searches{"plain", "with blank", "a,b", "say \"hi\""};
    Handler().SaveSearchHistory(searches);
    // A list with one empty text is not an empty list, and the stored form has to keep the two
    // apart.
    Handler().SaveReplaceHistory({""});
    QString text;
    Handler().LoadSearchHistory(text);
    EXPECT_EQ(text, ToCommaText(searches));
    EXPECT_EQ(FromCommaText(text), searches);
    // The variable still holds the search history, so the load must replace the text and not add
    // to it.
    Handler().LoadReplaceHistory(text);
    EXPECT_EQ(FromCommaText(text), QStringList{""});

    // This one is a single text and not a list: the semicolon and the quotes are stored and
    // returned as they are, with no splitting.
    Handler().SetLastFolderSearchPath(QStringLiteral("/home/u;\"/with blank\""));
    QString folders;
    Handler().GetLastFolderSearchPath(folders);
    EXPECT_EQ(folders, QStringLiteral("/home/u;\"/with blank\""));
}

TEST_F(RegistryHandlerTest, ToolsOfADocumentClass)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\C++"), true));
    reg.WriteInteger(QStringLiteral("ToolCount"), 5); // more than the tools below
    // A name without a leading backslash is opened below the current key, so the values that
    // follow belong to Tools\C++\Compile.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Compile"), true));
    reg.WriteString(QStringLiteral("Executable"), QStringLiteral("/usr/bin/g++"));
    reg.WriteString(QStringLiteral("Params"), QStringLiteral("-c %f"));
    reg.WriteBool(QStringLiteral("CatchOutput"), true);
    // A leading backslash starts from the root again; otherwise Lint would end up below Compile.
    // The key gets no values, yet it counts as a tool.
    reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\C++\\Lint"), true);

    QStringList names;
    Handler().GetToolNames(QStringLiteral("C++"), names);
    EXPECT_EQ(names, (QStringList{"Compile", "Lint"}));
    // The stored count of 5 is cut down to the 2 keys that exist.
    EXPECT_EQ(Handler().GetToolCount(QStringLiteral("C++")), 2) << "never more than the tools there are";

    // Both names are in lower case while the keys were made as "C++" and "Compile": key names are
    // found regardless of case.
    const TToolSettings tool = Handler().LoadToolSettings(QStringLiteral("c++"), QStringLiteral("compile"));
    EXPECT_EQ(tool.Executable, QStringLiteral("/usr/bin/g++"));
    EXPECT_EQ(tool.Params, QStringLiteral("-c %f"));
    EXPECT_TRUE(tool.CatchOutput);
    // BackupAll was not written, so it reads as false, and the load does not fail for the missing
    // value.
    EXPECT_FALSE(tool.BackupAll);
    EXPECT_TRUE(Handler().GetToolCatchOutput(QStringLiteral("C++"), QStringLiteral("Compile")));
    QString text = QStringLiteral("unchanged");
    Handler().GetToolExecutable(QStringLiteral("C++"), QStringLiteral("Missing"), text);
    EXPECT_EQ(text, QStringLiteral("unchanged")) << "a tool key that does not exist leaves the text";

    // A class without tools gets its key and a count of 0 written back.
    EXPECT_EQ(Handler().GetToolCount(QStringLiteral("TXT")), 0);
    // Opened without the right to create, so it is not this line that makes the key.
    EXPECT_EQ(ProductKey("Tools\\TXT", false).ReadInteger(QStringLiteral("ToolCount")), 0);
    // A name that would reach another key is not used.
    Handler().GetToolNames(QStringLiteral("C++\\Compile"), names);
    // The list still held Compile and Lint from above, so a refused name must also empty the
    // caller's list.
    EXPECT_TRUE(names.isEmpty());
}

// Every value of a tool, under the name the tool editor writes it, comes back
// in its own field, through the whole-tool load and through its own getter.
TEST_F(RegistryHandlerTest, EveryToolValueReadsBack)
{
    // The order matters: the expected texts are built from this array and compared with a list in
    // the order of OV_TOOL_VALUES, so both must name the texts in the same order.
    const char* const texts[] = {"Executable", "Directory", "Params", "OutputFilePath", "Shortcut", "SearchPath"};
    const char* const flags[] = {"CatchOutput", "UseOutputFile", "PromptForParams", "BackupAll", "RecursiveDirSearch"};
    // Tool "Texts" holds every text, each its own; tool "<flag>" has only that flag set.
    TRegistry textTool = ProductKey("Tools\\PAS\\Texts");
    for (const char* name : texts)
        textTool.WriteString(QString::fromLatin1(name), QStringLiteral("value of ") + QString::fromLatin1(name));
    // Every flag is written in each of these tools, one true and four false. Tool "BackupAll" has
    // BackupAll true and the rest false, so a field that reads its neighbour's name is caught in
    // two tools.
    for (const char* on : flags) {
        TRegistry tool = ProductKey(QStringLiteral("Tools\\PAS\\") + QString::fromLatin1(on));
        for (const char* flag : flags)
            tool.WriteBool(QString::fromLatin1(flag), qstrcmp(flag, on) == 0);
    }
    // 6 texts and 5 flags make 11. A new tool row fails here until its name is added to one of the
    // arrays.
    EXPECT_EQ(std::size(texts) + std::size(flags), TRegistryHandler::ToolRows().size());

    // OV_TOOL_VALUES calls the macro it is given with a name and a type. Pasting the type onto
    // OV_SEEN_ picks the variant: a QString adds an entry such as "Params=value of Params", a bool
    // expands to nothing.
    auto textsOf = [](const TToolSettings& s) {
        QStringList seen;
#define OV_SEEN_QString(Name) seen << QStringLiteral(#Name "=") + s.Name;
#define OV_SEEN_bool(Name)
#define OV_SEEN(Name, Type) OV_SEEN_##Type(Name)
        OV_TOOL_VALUES(OV_SEEN)
#undef OV_SEEN
#undef OV_SEEN_bool
#undef OV_SEEN_QString
        return seen;
    };
    // The counterpart for bools: it lists the names of the flags that are set and skips the texts.
    auto flagsOf = [](const TToolSettings& s) {
        QStringList on;
#define OV_ON_QString(Name)
#define OV_ON_bool(Name) if (s.Name) on << QStringLiteral(#Name);
#define OV_ON(Name, Type) OV_ON_##Type(Name)
        OV_TOOL_VALUES(OV_ON)
#undef OV_ON
#undef OV_ON_bool
#undef OV_ON_QString
        return on;
    };
    QStringList expected;
    for (const char* name : texts)
        expected << QString::fromLatin1(name) + QStringLiteral("=value of ") + QString::fromLatin1(name);
    EXPECT_EQ(textsOf(Handler().LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Texts"))), expected);
    // No flag was written for this tool, so each must read as false.
    EXPECT_TRUE(flagsOf(Handler().LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Texts"))).isEmpty());
    for (const char* on : flags)
        EXPECT_EQ(flagsOf(Handler().LoadToolSettings(QStringLiteral("PAS"), QString::fromLatin1(on))),
                  QStringList{QString::fromLatin1(on)});

    // The single getters read the same values.
    TToolSettings viaGetters;
// The text getters fill a reference and read from "Texts", so Params becomes GetToolParams("PAS",
// "Texts", viaGetters.Params).
#define OV_GET_QString(Name) Handler().GetTool##Name(QStringLiteral("PAS"), QStringLiteral("Texts"), viaGetters.Name);
// The flag getters return their value and read from the tool named after the flag, where that flag
// is the one set.
#define OV_GET_bool(Name) EXPECT_EQ(Handler().GetTool##Name(QStringLiteral("PAS"), QStringLiteral(#Name)), true) << #Name;
#define OV_GET(Name, Type) OV_GET_##Type(Name)
    OV_TOOL_VALUES(OV_GET)
#undef OV_GET
#undef OV_GET_bool
#undef OV_GET_QString
    EXPECT_EQ(textsOf(viaGetters), expected);
    // The loop over the getters expects true throughout, which a getter with a fixed answer would
    // also pass. This asks for a flag that is stored as false.
    EXPECT_FALSE(Handler().GetToolBackupAll(QStringLiteral("PAS"), QStringLiteral("CatchOutput")));
}

// The SMTP password lives in the secret store under "login@host". A save with
// another login or host removes the old entry; clearing a password the holder
// had removes its entry; an empty password that never came (the keyring has
// not answered) removes nothing.
TEST_F(RegistryHandlerTest, TheSmtpPasswordFollowsItsAccount)
{
    // Works because the memory store calls back before ReadSecret returns. With a store that
    // answers later, found would be returned empty and the callback would write to a local that is
    // gone.
    auto secretOf = [&](const QString& account) {
        std::optional<QString> found;
        m_secrets.ReadSecret(account, [&](std::optional<QString> secret) { found = std::move(secret); });
        return found;
    };
    TGeneralPersistent general;
    TInternetPersistent net;
    net.SmtpLogin = QStringLiteral("ann");
    net.SmtpHost = QStringLiteral("mail.one");
    net.SmtpPassword = QStringLiteral("pw-1");
    Handler().SaveGeneralPreferences(general, net);
    EXPECT_EQ(secretOf("ann@mail.one"), std::optional<QString>("pw-1"));

    // Gone and Kept are the accounts that must have no entry and an entry after the step; a null
    // pointer means there is nothing to check.
    struct Step { const char* Login; const char* Host; const char* Password; const char* Gone; const char* Kept; };
    const Step steps[] = {
        {"ann", "mail.two", "pw-1", "ann@mail.one", "ann@mail.two"}, // another host
        {"bob", "mail.two", "pw-2", "ann@mail.two", "bob@mail.two"}, // another login
        {"bob", "mail.two", "", "bob@mail.two", nullptr}, // the password cleared
        {"cy", "mail.two", "pw-3", nullptr, "cy@mail.two"},
        {"", "", "pw-3", "cy@mail.two", nullptr}, // no account any more
    };
    for (const Step& step : steps) {
        net.SmtpLogin = QString::fromLatin1(step.Login);
        net.SmtpHost = QString::fromLatin1(step.Host);
        net.SmtpPassword = QString::fromLatin1(step.Password);
        Handler().SaveGeneralPreferences(general, net);
        if (step.Gone) {
            EXPECT_EQ(secretOf(QString::fromLatin1(step.Gone)), std::nullopt) << step.Gone;
        }
        if (step.Kept) {
            // The entry must hold the password of this very step, so the change to bob has to
            // store "pw-2" and not carry "pw-1" over.
            EXPECT_EQ(secretOf(QString::fromLatin1(step.Kept)), std::optional<QString>(net.SmtpPassword)) << step.Kept;
        }
    }

    // A password loaded from the store and then cleared is removed as well.
    m_secrets.WriteSecret(QStringLiteral("dee@mail.two"), QStringLiteral("pw-4"));
    ProductKey("Application\\BrowserPreferences").WriteString(QStringLiteral("SmtpLogin"), QStringLiteral("dee"));
    ProductKey("Application\\BrowserPreferences").WriteString(QStringLiteral("SmtpHost"), QStringLiteral("mail.two"));
    // This handler has saved nothing yet, so what it knows about an existing password comes from
    // its load.
    TRegistryHandler other(nullptr, &m_secrets);
    TInternetPersistent loaded;
    other.LoadGeneralPreferences(general, loaded);
    ASSERT_EQ(loaded.SmtpPassword, QStringLiteral("pw-4"));
    loaded.SmtpPassword.clear();
    other.SaveGeneralPreferences(general, loaded);
    EXPECT_EQ(secretOf("dee@mail.two"), std::nullopt);

    // A keyring that has not answered leaves the holder empty: saving then is
    // no request to forget the password.
    class TSilentStore : public TMemorySecretStore
    {
    public:
        // Drops the callback without calling it, as a store does whose answer is still to come.
        // Writing and removing are inherited and work as usual.
        void ReadSecret(const QString&, std::function<void(std::optional<QString>)>) override {}
    } silent;
    silent.WriteSecret(QStringLiteral("dee@mail.two"), QStringLiteral("pw-5"));
    TRegistryHandler waiting(nullptr, &silent);
    TInternetPersistent pending;
    waiting.LoadGeneralPreferences(general, pending);
    EXPECT_TRUE(pending.SmtpPassword.isEmpty());
    // The same empty password as in the save before, with the opposite result: there the holder
    // had received one, here it had not.
    waiting.SaveGeneralPreferences(general, pending);
    std::optional<QString> kept;
    // The qualified name goes past the override above, which would not answer, and reads what the
    // store really holds.
    silent.TMemorySecretStore::ReadSecret(QStringLiteral("dee@mail.two"), [&](std::optional<QString> s) { kept = s; });
    EXPECT_EQ(kept, std::optional<QString>("pw-5"));
}

namespace {

// Global because a Qt message handler is a plain function and cannot carry a reference to a test's
// own list.
QStringList g_messages;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

} // namespace

// Whatever goes wrong on the way (a settings file that cannot be replaced, a
// keyring that cannot be reached), the password shows in no file of the config
// or data folder and in no message or log.
TEST_F(RegistryHandlerTest, TheSmtpPasswordReachesNoFileAndNoLog)
{
    const QString password = QStringLiteral("Pw-7f3a-never-written");
    // The list outlives a single test run, so messages from an earlier one are dropped before
    // counting and searching.
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    // Guards run in the reverse order of their declaration and also when an ASSERT leaves the test
    // early, so later tests get the previous handler back.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // The logs are written to this test's data folder, not one an earlier test
    // left cached.
    ClearDataFolderCache();
    const auto uncache = qScopeGuard([] { ClearDataFolderCache(); });
    TBrnLogger logger;
    // Real log files are needed here, because the search at the end also covers the data folder.
    ASSERT_TRUE(logger.SetupLogFiles());
    ASSERT_TRUE(logger.CreateDebugLog());

    TGeneralPersistent general;
    TInternetPersistent net;
    net.SmtpLogin = QStringLiteral("ann");
    net.SmtpHost = QStringLiteral("mail.one");
    net.SmtpPassword = password;
    // The switch sits on the process-wide store and must be turned off again before the next save.
    // So one save fails, one succeeds, and a third moves the password to another account.
    TRegistryStore::Process().SetFailBeforeRenameForTesting(true);
    Handler().SaveGeneralPreferences(general, net);
    TRegistryStore::Process().SetFailBeforeRenameForTesting(false);
    Handler().SaveGeneralPreferences(general, net);
    net.SmtpHost = QStringLiteral("mail.two");
    Handler().SaveGeneralPreferences(general, net);
    TInternetPersistent loaded;
    Handler().LoadGeneralPreferences(general, loaded);
    // Shows that the password did pass through the handler and was stored, so the searches below
    // look for something that was there to leak.
    EXPECT_EQ(loaded.SmtpPassword, password);

    // The keyring's own failures, where there is no keyring to reach (a real
    // one is never written to by a test).
    if (!TKeyringSecretStore::SessionBusPresent()) {
        TKeyringSecretStore keyring;
        TRegistryHandler viaKeyring(nullptr, &keyring);
        const qsizetype before = g_messages.size();
        viaKeyring.SaveGeneralPreferences(general, net);
        QElapsedTimer clock;
        clock.start();
        // The failure is reported from the event loop, so events must be processed while waiting.
        // The wait ends with the first new message or after 5 seconds.
        while (g_messages.size() == before && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GT(g_messages.size(), before);
        // The message has to name the account, which ties it to this save and not to some other
        // warning.
        EXPECT_TRUE(g_messages.last().contains(u"ann@mail.two")) << g_messages.last().toStdString();
    }

    for (const QString& message : std::as_const(g_messages))
        EXPECT_FALSE(message.contains(password)) << message.toStdString();
    for (const QString& folder : {Folders().ConfigDir(), Folders().DataDir()}) {
        // Hidden files and subfolders are included, so leftovers of the failed save are searched
        // as well.
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QByteArray bytes = file.readAll();
            // The bytes are searched in UTF-8 and in UTF-16, where each of the 21 characters takes
            // two bytes, 42 in all.
            EXPECT_FALSE(bytes.contains(password.toUtf8()) || bytes.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)))
                << file.fileName().toStdString();
            ++seen;
        }
        // A folder without files would pass the search with nothing looked at, so at least one
        // file is required.
        EXPECT_GT(seen, 0) << folder.toStdString();
    }
}

TEST_F(RegistryHandlerTest, BulletsKeepTheirOrderAndFallBackToTheDefaults)
{
    // The last bullet is not ASCII, so the stored text must also keep characters beyond the basic
    // set.
    Handler().SaveBullets({"-", "*", "o", "\u2022"});
    QStringList bullets;
    Handler().LoadBullets(bullets);
    EXPECT_EQ(bullets, (QStringList{"-", "*", "o", "\u2022"}));

    Handler().SaveBullets({});
    // Saving an empty list has to remove the four old values; if they stayed, the next load would
    // bring them back instead of the defaults.
    EXPECT_TRUE(ProductKey("Application\\EditorPreferences\\Bullets", false).GetValueNames().isEmpty());
    bullets.clear();
    Handler().LoadBullets(bullets);
    EXPECT_EQ(bullets, (QStringList{"*", "-", "o"}));
}

TEST_F(RegistryHandlerTest, ExtensionsUpToTheFirstMissingNumber)
{
    // The numbers are the value names. Reading goes 1, 2, 3 and ends at the missing 4, so the
    // entry under 5 is not reached.
    TRegistry ext = ProductKey("Extensions");
    ext.WriteString(QStringLiteral("1"), QStringLiteral("Brn.FTP"));
    ext.WriteString(QStringLiteral("2"), QString());
    ext.WriteString(QStringLiteral("3"), QStringLiteral("Brn.Hex"));
    ext.WriteString(QStringLiteral("5"), QStringLiteral("Brn.Late"));
    QStringList list;
    Handler().GetExtensions(list);
    EXPECT_EQ(list, (QStringList{"Brn.FTP", "Brn.Hex"})) << "an empty 2 is skipped, 3 still read, 5 never";
}

TEST_F(RegistryHandlerTest, SpellCheckerEntryOfARemovedClass)
{
    ProductKey("SpellChecker\\CSS").WriteString(QStringLiteral("Dictionary"), QStringLiteral("en"));
    ProductKey("SpellChecker\\PHP").WriteString(QStringLiteral("Dictionary"), QStringLiteral("en"));
    // With an empty class name the path would end at the SpellChecker key itself, and deleting
    // that would take the other classes with it. The PHP key checked below shows that nothing of
    // the kind happens.
    Handler().DeleteSpellCheckerEntry(QString());
    Handler().DeleteSpellCheckerEntry(QStringLiteral("CSS"));
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\SpellChecker\\CSS")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\SpellChecker\\PHP")));
}
