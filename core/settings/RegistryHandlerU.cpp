/*
 * Maps the preferences, window bounds, search history, tools and recent lists onto registry keys
 * below kProductKey. Preferences and tools are driven by tables: a row joins a value name, a
 * member pointer and a default, BindField turns the member into a typed pointer, and ReadRow or
 * WriteRow moves the value. The SMTP password goes to the secret store instead, under an account
 * made of login and host, so a load needs those two first and a save must read the old ones before
 * it overwrites them. Related writes are grouped in a TBatch.
 */
#include "core/settings/RegistryHandlerU.h"

#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/SecretStoreU.h"
#include "core/text/CommaText.h"
#include "platform/paths/OvPaths.h"
#include "platform/registry/Registry.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

TRegistryHandler* RegistryHandler = nullptr;

namespace {

const QString kDialogKey = QStringLiteral("Application\\DialogPreferences");
const QString kGeneralKey = QStringLiteral("Application\\GeneralPreferences");
const QString kBrowserKey = QStringLiteral("Application\\BrowserPreferences");
const QString kDimensionsKey = QStringLiteral("Dimensions");
const QString kSearchKey = QStringLiteral("SearchSettings");
const QString kBulletsKey = QStringLiteral("Application\\EditorPreferences\\Bullets");
const QString kEditorKey = QStringLiteral("Application\\EditorPreferences");

// The TRegistry, ReadString and ReadInteger calls here need this prefix; ReadRow and WriteRow are
// given the bare key.
QString ProductPath(const QString& key)
{
    return kProductKey + key;
}

QString RecentKey(bool isProject)
{
    return ProductPath(isProject ? QStringLiteral("Recent Projects") : QStringLiteral("Recent Files"));
}

// The keyring entry of the SMTP password.
QString SmtpAccount(const TInternetPersistent& internet)
{
    // Login "ann" at host "mail" gives "ann@mail", and a host alone gives "@mail". With both empty
    // there is no account, and no password is read or written.
    if (internet.SmtpLogin.isEmpty() && internet.SmtpHost.isEmpty())
        return QString();
    return internet.SmtpLogin + u'@' + internet.SmtpHost;
}

using G = TGeneralPersistent;
using I = TInternetPersistent;

// The row's value name is the field's name, so a row cannot point at another field.
#define OV_GENERAL(Key, Field, Default, Flags) TRegistryHandler::TGeneralRow{Key, QStringLiteral(#Field), &G::Field, Default, Flags}
#define OV_INTERNET(Key, Field, Default, Flags) TRegistryHandler::TGeneralRow{Key, QStringLiteral(#Field), &I::Field, Default, Flags}
// The key stays empty because it depends on the document class and the tool; the readers build it
// for each call.
#define OV_TOOL(Field, Default) TRegistryHandler::TToolRow{QString(), QStringLiteral(#Field), &TToolSettings::Field, Default, sfNone}

// One table serves loading, saving and the lookup by name, so a field without a row is not stored.
// FindGeneralRow searches the rows of both holders together and returns the first match, so a name
// must be unique across them.
std::vector<TRegistryHandler::TGeneralRow> MakeGeneralRows(const QString& dataFolder)
{
    // The start page of the help that comes with the data folder.
    const QString helpUrl = QUrl::fromLocalFile(dataFolder + QStringLiteral("HelpFiles/index.html")).toString();
    return {
        OV_GENERAL(kDialogKey, AutoReloadAnswer, false, sfNone),
        OV_GENERAL(kDialogKey, AutoReloadSetting, -1, sfNone),
        OV_GENERAL(kDialogKey, AutoDeletedAnswer, false, sfNone),
        OV_GENERAL(kDialogKey, AutoDeletedSetting, -1, sfNone),
        OV_GENERAL(kDialogKey, AutoReformatSetting, 0, sfCreate),
        OV_GENERAL(kDialogKey, AutoReformatAnswer, false, sfCreate),
        OV_GENERAL(kDialogKey, AutoEncodingMismatchSetting, 0, sfCreate),
        OV_GENERAL(kDialogKey, AutoEncodingMismatchAnswer, false, sfCreate),

        OV_GENERAL(kGeneralKey, DebugMode, false, sfCreate | sfNoSave), // the preferences dialog writes it
        OV_GENERAL(kGeneralKey, ShowSplashScreen, true, sfNone),
        OV_GENERAL(kGeneralKey, ShowToolTip, true, sfNone),
        OV_GENERAL(kGeneralKey, TipsOnStartup, true, sfNone),
        OV_GENERAL(kGeneralKey, ShowTrayIcon, true, sfNone),
        OV_GENERAL(kGeneralKey, ProgramIconOnRun, true, sfNone),
        OV_GENERAL(kGeneralKey, SaveGUIpos, true, sfNone),
        OV_GENERAL(kGeneralKey, WebOutsideCLipboard, true, sfNone),
        OV_GENERAL(kGeneralKey, WebOwnCLipboard, true, sfNone),
        OV_GENERAL(kGeneralKey, ShortenTabNames, false, sfNone),
        OV_GENERAL(kGeneralKey, ShowFullTabPath, false, sfCreate),
        OV_GENERAL(kGeneralKey, NoRecentFiles, 10, sfCreate),
        OV_GENERAL(kGeneralKey, NoRecentProjects, 5, sfNone),
        OV_GENERAL(kGeneralKey, LeftPathIndent, 1, sfNone),
        OV_GENERAL(kGeneralKey, RightPathIndent, 1, sfNone),
        OV_GENERAL(kGeneralKey, ShowMemoSearchBar, false, sfNone),
        // A first start shows no dock site: the window as it is designed.
        OV_GENERAL(kGeneralKey, ShowLeftToolPanel, false, sfNone),
        OV_GENERAL(kGeneralKey, ShowBottomToolPanel, false, sfNone),
        OV_GENERAL(kGeneralKey, ShowRightToolPanel, false, sfNone),
        OV_GENERAL(kGeneralKey, OpenToolPanels, QString(), sfNone),
        OV_GENERAL(kGeneralKey, FrontToolPanels, QString(), sfNone),
        OV_GENERAL(kGeneralKey, ShowSnipletBar, false, sfNone),
        OV_GENERAL(kGeneralKey, HideErrorMsgs, false, sfNone),
        OV_GENERAL(kGeneralKey, NoXMLParsing, false, sfNone),
        OV_GENERAL(kGeneralKey, CloseToTray, false, sfNone),
        OV_GENERAL(kGeneralKey, HideTaskbarIcon_CloseToTray, true, sfNone),
        OV_GENERAL(kGeneralKey, ProcParserTimeout, 20, sfCreate),
        OV_GENERAL(kGeneralKey, AllowMultipleInstances, false, sfNone),
        OV_GENERAL(kGeneralKey, ThemeIndex, 3, sfNone),
        OV_GENERAL(kGeneralKey, TabAlignmentIndex, 0, sfNone),
        OV_GENERAL(kGeneralKey, TabThemeIndex, 0, sfNone),
        OV_GENERAL(kGeneralKey, TabShapeIndex, 0, sfNone),
        OV_GENERAL(kGeneralKey, ReorderIconbars, false, sfCreate),
        OV_GENERAL(kGeneralKey, ShowExtensionToolbar, false, sfCreate),

        // The help command needs an address even before the key exists.
        OV_INTERNET(kBrowserKey, HelpURL, helpUrl, sfDefaultWhenKeyMissing),
        OV_INTERNET(kBrowserKey, SenderAddress, QString(), sfNone),
        OV_INTERNET(kBrowserKey, SmtpHost, QString(), sfNone),
        OV_INTERNET(kBrowserKey, SmtpLogin, QString(), sfNone),
        OV_INTERNET(kBrowserKey, SmtpAllowPlainLocal, false, sfNone),
    };
}

} // namespace

// Built at the first call and shared by every handler from then on; the rows hold no state of a
// handler.
const std::vector<TRegistryHandler::TToolRow>& TRegistryHandler::ToolRows()
{
    static const std::vector<TToolRow> rows = {
        OV_TOOL(Executable, QString()),   OV_TOOL(Directory, QString()),     OV_TOOL(Params, QString()),
        OV_TOOL(OutputFilePath, QString()), OV_TOOL(Shortcut, QString()),    OV_TOOL(SearchPath, QString()),
        OV_TOOL(CatchOutput, false),      OV_TOOL(UseOutputFile, false),     OV_TOOL(PromptForParams, false),
        OV_TOOL(BackupAll, false),        OV_TOOL(RecursiveDirSearch, false),
    };
    return rows;
}

#undef OV_GENERAL
#undef OV_INTERNET
#undef OV_TOOL

// m_generalRows is made from DataFolder, and members are initialised in the order the class
// declares them, so DataFolder must stay declared before it. Without a secret store given, the one
// of the process is used.
TRegistryHandler::TRegistryHandler(TRegistryStore* store, ISecretStore* secrets)
    : TSettingsAccess(TStringReadRule::EmptyUsesDefault, store),
      DataFolder(OvDataFolder()),
      m_secrets(secrets ? secrets : &ProcessSecretStore()),
      m_knownPasswords(std::make_shared<QSet<QString>>()),
      m_generalRows(MakeGeneralRows(DataFolder))
{
    // A further handler works on its own but is not published, so StorePreferencesInUse keeps
    // saving through the first.
    if (!RegistryHandler)
        RegistryHandler = this;
}

TRegistryHandler::~TRegistryHandler()
{
    if (RegistryHandler == this)
        RegistryHandler = nullptr;
}

// ---- Preferences ----

void TRegistryHandler::LoadGeneralPreferences()
{
    // Does nothing outside the lifetime of a TPreferencesHandler, when both pointers are null.
    if (GeneralPrefs && InternetPrefs)
        LoadGeneralPreferences(*GeneralPrefs, *InternetPrefs);
}

void TRegistryHandler::LoadGeneralPreferences(TGeneralPersistent& general, TInternetPersistent& internet)
{
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    LoadRows(*this, m_generalRows, general, internet);
    batch.End();
    // Must follow LoadRows: the account is made from the login and host that were just loaded.
    LoadSmtpPassword(internet);
}

void TRegistryHandler::SaveGeneralPreferences()
{
    if (GeneralPrefs && InternetPrefs)
        SaveGeneralPreferences(*GeneralPrefs, *InternetPrefs);
}

void TRegistryHandler::SaveGeneralPreferences(TGeneralPersistent& general, TInternetPersistent& internet)
{
    // The account whose password the keyring holds is the one the settings name
    // until they are overwritten.
    TInternetPersistent stored;
    // Read before SaveRows, which replaces both values. Read afterwards they would always equal
    // the new account, and the password of the old one would stay in the keyring.
    stored.SmtpLogin = std::get<QString>(ReadGeneralRow(QStringLiteral("SmtpLogin")));
    stored.SmtpHost = std::get<QString>(ReadGeneralRow(QStringLiteral("SmtpHost")));
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    SaveRows(*this, m_generalRows, general, internet);
    batch.End();
    SaveSmtpPassword(internet, SmtpAccount(stored));
}

// Looks the password up by the login and host already in the holder. An answer may come during
// ReadSecret or after this method has returned, and the callback copes with both.
void TRegistryHandler::LoadSmtpPassword(TInternetPersistent& internet)
{
    const QString account = SmtpAccount(internet);
    if (account.isEmpty())
        return;
    // A keyring answers later, when the holder given may be gone: the answer
    // then goes to the program's holder, if it still names the same account.
    auto pending = std::make_shared<bool>(true);
    TInternetPersistent* given = &internet;
    // The callback holds the shared set itself and not this handler, so an answer that outlives
    // the handler still has a valid set to write to.
    m_secrets->ReadSecret(account, [pending, given, account, known = m_knownPasswords](std::optional<QString> secret) {
        // The flag is true only while ReadSecret runs: an answer within the call fills the holder
        // given, a later one finds false and goes to InternetPrefs, which may be null by then.
        TInternetPersistent* holder = *pending ? given : InternetPrefs;
        // The account is compared again because login or host may have changed while the answer
        // was pending; a password must not land beside another account. No secret leaves the
        // holder as it is.
        if (secret && holder && SmtpAccount(*holder) == account) {
            holder->SmtpPassword = *secret;
            // From here on an empty password in the holder counts as cleared by the user, which
            // SaveSmtpPassword relies on.
            known->insert(account);
        }
    });
    *pending = false;
}

// Brings the keyring in line with the settings just saved. If the stored account was "ann@a" and
// the holder now names "ann@b", the entry for "ann@a" is deleted and a password that is not empty
// is written under "ann@b".
void TRegistryHandler::SaveSmtpPassword(const TInternetPersistent& internet, const QString& storedAccount)
{
    const QString account = SmtpAccount(internet);
    // A password belongs to one login at one host: a changed account leaves no
    // entry behind. An empty password clears the entry only when the password
    // had come to the holder: a keyring that has not answered yet (or could not
    // be read) leaves the holder empty without the user clearing anything.
    if (!storedAccount.isEmpty() && storedAccount != account)
        m_secrets->DeleteSecret(storedAccount);
    if (account.isEmpty())
        return;
    if (!internet.SmtpPassword.isEmpty()) {
        m_secrets->WriteSecret(account, internet.SmtpPassword);
        // A password written here is known as well, so emptying it later in the same run deletes
        // its entry.
        m_knownPasswords->insert(account);
    } else if (m_knownPasswords->remove(account)) {
        // Reached only if the account was in the set. Removing it there means that a second save
        // with an empty password does not delete again.
        m_secrets->DeleteSecret(account);
    }
}

// The names are compared exactly. The pointer leads into m_generalRows and holds as long as that
// vector is not changed.
const TRegistryHandler::TGeneralRow* TRegistryHandler::FindGeneralRow(const QString& name) const
{
    for (const TGeneralRow& row : m_generalRows)
        if (row.Name == name)
            return &row;
    return nullptr;
}

// Reads one stored value by name without touching the holders in use: the row is bound to two
// temporary holders, filled there and copied out. The name must be in the table, and the result
// has the type of the field, so the caller's std::get must ask for exactly that type.
TSettingValue TRegistryHandler::ReadGeneralRow(const QString& name)
{
    const TGeneralRow* row = FindGeneralRow(name);
    Q_ASSERT(row);
    TGeneralPersistent general;
    TInternetPersistent internet;
    const TFieldRef field = BindField(row->Member, general, internet);
    ReadRow(row->Key, row->Name, row->Flags, row->Default, field);
    return std::visit([](auto* value) { return TSettingValue(*value); }, field);
}

// The row supplies only the key and the name; the type written is that of the value passed in,
// which must therefore match the field. Unlike SaveGeneralPreference, this does not look at
// sfNoSave.
bool TRegistryHandler::WriteGeneralRow(const QString& name, TSettingValue value)
{
    const TGeneralRow* row = FindGeneralRow(name);
    Q_ASSERT(row);
    // TFieldRef points into the by-value parameter, which lives until WriteRow has returned.
    return WriteRow(row->Key, row->Name, std::visit([](auto& v) { return TFieldRef(&v); }, value));
}

// Writes a single field from the holder given. An unknown name, a row with sfNoSave such as
// DebugMode, or a browser row such as SmtpHost gives false and writes nothing.
bool TRegistryHandler::SaveGeneralPreference(const TGeneralPersistent& general, const QString& name)
{
    const TGeneralRow* row = FindGeneralRow(name);
    // Only the holder's own values: the browser and mail settings are saved
    // together, with the password beside them.
    if (!row || (row->Flags & sfNoSave) || std::holds_alternative<QString TInternetPersistent::*>(row->Member) ||
        std::holds_alternative<bool TInternetPersistent::*>(row->Member))
        return false;
    // BindField needs holders it may point into for writing, so the const one is copied; the
    // second only fills the parameter.
    TGeneralPersistent values = general;
    TInternetPersistent unused;
    return WriteRow(row->Key, row->Name, BindField(row->Member, values, unused));
}

// Asks the registry and not GeneralPrefs, so it works before the preferences are loaded and sees
// what was written since.
bool TRegistryHandler::ReadDebugMode()
{
    return std::get<bool>(ReadGeneralRow(QStringLiteral("DebugMode")));
}

// Makes a Read and a Write method for each pair in the list. Name must be the name of a general
// row and Type the exact type of its field, or std::get throws std::bad_variant_access.
#define OV_DIALOG_ACCESS(Name, Type) \
    Type TRegistryHandler::Read##Name() { return std::get<Type>(ReadGeneralRow(QStringLiteral(#Name))); } \
    bool TRegistryHandler::Write##Name(Type value) { return WriteGeneralRow(QStringLiteral(#Name), value); }
OV_DIALOG_PREFERENCES(OV_DIALOG_ACCESS)
#undef OV_DIALOG_ACCESS

// ---- Window bounds ----

void TRegistryHandler::LoadWindowBounds(int& left, int& top, int& width, int& height)
{
    const QString key = ProductPath(kDimensionsKey);
    left = ReadInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Left"), false, 50);
    top = ReadInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Top"), false, 50);
    width = ReadInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Width"), false, 800);
    height = ReadInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Height"), false, 480);
}

void TRegistryHandler::SaveWindowBounds(int left, int top, int width, int height)
{
    const QString key = ProductPath(kDimensionsKey);
    // Lives to the end of the function, so the four values are written as one group.
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    WriteInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Width"), width);
    WriteInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Height"), height);
    WriteInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Left"), left);
    WriteInteger(HKEY_CURRENT_USER, key, QStringLiteral("GUI_Top"), top);
}

void TRegistryHandler::LoadCompletionPopupSize(int& width, int& height)
{
    // A missing key would read 0 x 0, a popup nobody can see.
    ReadRow(kDimensionsKey, QStringLiteral("CC_Width"), sfDefaultWhenKeyMissing, 163, &width);
    ReadRow(kDimensionsKey, QStringLiteral("CC_Height"), sfDefaultWhenKeyMissing, 170, &height);
}

void TRegistryHandler::SaveCompletionPopupSize(int width, int height)
{
    // Groups both values, so that width and height are stored together.
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    WriteRow(kDimensionsKey, QStringLiteral("CC_Width"), &width);
    WriteRow(kDimensionsKey, QStringLiteral("CC_Height"), &height);
}

// ---- Search history ----

void TRegistryHandler::LoadSearchHistory(QString& text)
{
    // The text is the whole list in the comma form that SaveSearchHistory writes; the caller has
    // to split it.
    ReadString(HKEY_CURRENT_USER, ProductPath(kSearchKey), text, QString(), false, QStringLiteral("SearchHistory"));
}

void TRegistryHandler::LoadReplaceHistory(QString& text)
{
    // Unlike the search history, this read is allowed to create the value.
    ReadString(HKEY_CURRENT_USER, ProductPath(kSearchKey), text, QString(), true, QStringLiteral("ReplaceHistory"));
}

int TRegistryHandler::LoadSearchThreads()
{
    // A negative number in the registry comes back as 0.
    return std::max(0, ReadInteger(HKEY_CURRENT_USER, ProductPath(kSearchKey), QStringLiteral("SearchThreads"), false, 0));
}

void TRegistryHandler::SaveSearchHistory(const QStringList& list)
{
    // The whole list is one value, so each save replaces the history and adds nothing to it.
    WriteString(HKEY_CURRENT_USER, ProductPath(kSearchKey), QStringLiteral("SearchHistory"), ToCommaText(list));
}

void TRegistryHandler::SaveReplaceHistory(const QStringList& list)
{
    WriteString(HKEY_CURRENT_USER, ProductPath(kSearchKey), QStringLiteral("ReplaceHistory"), ToCommaText(list));
}

void TRegistryHandler::GetLastFolderSearchPath(QString& path)
{
    ReadString(HKEY_CURRENT_USER, ProductPath(kSearchKey), path, QString(), false, QStringLiteral("LastFolderSearchPath"));
}

void TRegistryHandler::SetLastFolderSearchPath(const QString& path)
{
    WriteString(HKEY_CURRENT_USER, ProductPath(kSearchKey), QStringLiteral("LastFolderSearchPath"), path);
}

// ---- Tools ----

namespace {

// A class or tool name becomes one key name; one that would name another key is never used.
bool UsableKeyName(const QString& name)
{
    return TRegistryStore::IsValidKeyName(name);
}

QString ToolsKey(const QString& docClass)
{
    return QStringLiteral("Tools\\") + docClass;
}

} // namespace

void TRegistryHandler::GetToolNames(const QString& docClass, QStringList& list)
{
    // Cleared first, so that a class name which cannot be a key leaves an empty list and not the
    // caller's old one.
    list.clear();
    if (!UsableKeyName(docClass))
        return;
    TRegistry reg(&Store());
    if (reg.OpenKey(ProductPath(ToolsKey(docClass)), true))
        list = reg.GetKeyNames();
}

// Never returns more than GetToolNames finds. A stored 7 with three tool keys gives 3, a stored 2
// gives 2, and a negative count gives 0.
int TRegistryHandler::GetToolCount(const QString& docClass)
{
    if (!UsableKeyName(docClass))
        return 0;
    const int count = ReadInteger(HKEY_CURRENT_USER, ProductPath(ToolsKey(docClass)), QStringLiteral("ToolCount"), true, 0);
    // The syntax editor library can leave a count that no longer matches the
    // tools; callers index the names by it.
    QStringList names;
    GetToolNames(docClass, names);
    return std::clamp(count, 0, int(names.size()));
}

// Leaves the field untouched if a name is unusable as a key or no row has the value name, so the
// caller must set it beforehand. The field must point at the type of the row.
void TRegistryHandler::ReadToolValue(const QString& docClass, const QString& tool, const QString& name, TFieldRef field)
{
    if (!UsableKeyName(docClass) || !UsableKeyName(tool))
        return;
    for (const TToolRow& row : ToolRows())
        if (row.Name == name)
            ReadRow(ToolsKey(docClass) + u'\\' + tool, row.Name, row.Flags, row.Default, field);
}

// Fills all rows from one tool key. With an unusable class or tool name the result is a
// TToolSettings as constructed, without the defaults of the rows being applied.
TToolSettings TRegistryHandler::LoadToolSettings(const QString& docClass, const QString& tool)
{
    TToolSettings settings;
    if (!UsableKeyName(docClass) || !UsableKeyName(tool))
        return settings;
    const QString key = ToolsKey(docClass) + u'\\' + tool;
    for (const TToolRow& row : ToolRows())
        ReadRow(key, row.Name, row.Flags, row.Default, BindField(row.Member, settings));
    return settings;
}

#define OV_TOOL_GETTER_QString(Name) \
    void TRegistryHandler::GetTool##Name(const QString& docClass, const QString& tool, QString& text) \
    { \
        ReadToolValue(docClass, tool, QStringLiteral(#Name), &text); \
    }
// The value starts as false because ReadToolValue may return without setting it; the QString form
// leaves the caller's text as it was in that case.
#define OV_TOOL_GETTER_bool(Name) \
    bool TRegistryHandler::GetTool##Name(const QString& docClass, const QString& tool) \
    { \
        bool value = false; \
        ReadToolValue(docClass, tool, QStringLiteral(#Name), &value); \
        return value; \
    }
// Pastes the type onto the macro name to choose the form: a QString goes to an out parameter, a
// bool is returned. The list must spell the type as exactly one of these two words.
#define OV_TOOL_GETTER(Name, Type) OV_TOOL_GETTER_##Type(Name)
OV_TOOL_VALUES(OV_TOOL_GETTER)
#undef OV_TOOL_GETTER
#undef OV_TOOL_GETTER_bool
#undef OV_TOOL_GETTER_QString

// ---- Bullets, extensions, spell checker ----

void TRegistryHandler::LoadBullets(QStringList& list)
{
    TRegistry reg(&Store());
    // Each bullet is the name of a value with empty data, so the value names are the list. They
    // are appended to what the caller passed in.
    if (reg.OpenKey(ProductPath(kBulletsKey), true))
        list << reg.GetValueNames();
    // The three standard bullets come in only if the caller's list was empty too and nothing was
    // stored.
    if (list.isEmpty())
        list << QStringLiteral("*") << QStringLiteral("-") << QStringLiteral("o");
}

void TRegistryHandler::SaveBullets(const QStringList& list)
{
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    TRegistry reg(&Store());
    // The old key goes first because the bullets are value names: writing alone would add new ones
    // but never drop a bullet taken off the list. An empty list leaves an empty key, which
    // LoadBullets answers with its standard bullets.
    if (reg.OpenKey(ProductPath(kEditorKey), false))
        reg.DeleteKey(QStringLiteral("Bullets"));
    // A save that did not reach the file must not look like success: the
    // dialog that asked keeps its list open.
    bool written = reg.OpenKey(ProductPath(kBulletsKey), true);
    // After the first failed write the rest are skipped, and the flag stays false.
    for (const QString& bullet : list)
        written = written && reg.WriteString(bullet, QString());
    // End stands first in the condition so that the batch is ended even if a write has failed.
    if (!batch.End() || !written)
        throw std::runtime_error("The bullet characters could not be saved.");
}

void TRegistryHandler::GetExtensions(QStringList& list)
{
    const QString key = ProductPath(QStringLiteral("Extensions"));
    // The values are named "1" to "100" and the first missing number ends the list, while an empty
    // value is only skipped. With 1 = "pas", 2 = "", 3 = "txt" and 5 = "c" the caller gets "pas"
    // and "txt".
    for (int n = 1; n <= 100; ++n) {
        const QString name = QString::number(n);
        if (!ValueExists(HKEY_CURRENT_USER, key, name))
            break;
        QString extension;
        ReadString(HKEY_CURRENT_USER, key, extension, QString(), false, name);
        if (!extension.isEmpty())
            list << extension;
    }
}

void TRegistryHandler::DeleteSpellCheckerEntry(const QString& docClass)
{
    // Only the class's own key: an empty or compound name must not reach the whole SpellChecker key.
    if (!UsableKeyName(docClass))
        return;
    TRegistry reg(&Store());
    reg.DeleteKey(ProductPath(QStringLiteral("SpellChecker\\") + docClass));
}

// ---- Recent files ----

int TRegistryHandler::RecentMax(bool isProject) const
{
    // Without a holder the limits are those of the preference table. With one they are 0 until the
    // preferences are loaded, and GetRecentFiles would then cut the stored counter to 0, so
    // loading has to come first.
    const int max = GeneralPrefs ? (isProject ? GeneralPrefs->NoRecentProjects : GeneralPrefs->NoRecentFiles)
                                 : (isProject ? 5 : 10);
    return std::max(max, 0);
}

int TRegistryHandler::ReadRecentCounter(const QString& key, bool canCreate)
{
    QString text = QStringLiteral("0");
    ReadString(HKEY_CURRENT_USER, key, text, QStringLiteral("0"), canCreate, QStringLiteral("counter"));
    // A counter that is no number would stop every later add: it counts as 0
    // and the next add puts a number there.
    bool ok = false;
    // " 12 " gives 12, while "abc" and "-4" both give 0.
    const int counter = text.trimmed().toInt(&ok);
    return ok ? std::max(counter, 0) : 0;
}

void TRegistryHandler::GetRecentFiles(QStringList& list, bool isProject)
{
    const QString key = RecentKey(isProject);
    const int max = RecentMax(isProject);
    int counter = ReadRecentCounter(key, true);
    // A lowered limit is written back: with a limit of 5 a counter of 8 becomes 5. The values "6"
    // to "8" are not deleted here, they are just no longer read.
    if (counter > max) {
        WriteString(HKEY_CURRENT_USER, key, QStringLiteral("counter"), QString::number(max));
        counter = max;
    }
    for (int n = 1; n <= counter; ++n) {
        QString entry;
        ReadString(HKEY_CURRENT_USER, key, entry, QString(), false, QString::number(n));
        // Appended even when empty, so that position i in a list passed in empty always belongs to
        // value i + 1.
        list << entry;
    }
}

int TRegistryHandler::GetRecentCount(bool isProject)
{
    // Returns the counter as stored, neither cut to the limit nor created when missing, so it can
    // exceed what GetRecentFiles delivers.
    return ReadRecentCounter(RecentKey(isProject), false);
}

// Puts the name at the front and moves the others down. With a limit of 4 and the list a, b, c,
// adding b gives b, a, c and leaves the counter at 3; adding d gives d, a, b, c and a counter of
// 4.
void TRegistryHandler::AddRecentFile(const QString& fileName, bool isProject)
{
    const QString key = RecentKey(isProject);
    const int max = RecentMax(isProject);
    const auto entry = [&](int n) {
        QString text;
        ReadString(HKEY_CURRENT_USER, key, text, QString(), false, QString::number(n));
        return text;
    };
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    int counter = ReadRecentCounter(key, true);
    if (counter > max) {
        WriteString(HKEY_CURRENT_USER, key, QStringLiteral("counter"), QString::number(max));
        counter = max;
    }
    // File names are compared exactly: two names that differ in case are two files.
    int found = 0;
    for (int n = 1; n <= counter && !found; ++n)
        if (entry(n) == fileName)
            found = n;
    // All old entries are collected before the first write, since moving them one by one would
    // overwrite value 2 before it was read.
    QStringList others;
    for (int n = 1; n <= max; ++n)
        if (n != found)
            others << entry(n);
    // Only a new name with room left raises the counter; a full list keeps its count and loses its
    // last entry.
    if (counter < max && !found)
        WriteString(HKEY_CURRENT_USER, key, QStringLiteral("counter"), QString::number(counter + 1));
    WriteString(HKEY_CURRENT_USER, key, QStringLiteral("1"), fileName);
    // others[0] goes to value 2, hence i + 2. The limit drops the oldest entry, and the first
    // empty one ends the list.
    for (int i = 0; i < others.size() && i + 2 <= max && !others[i].isEmpty(); ++i)
        WriteString(HKEY_CURRENT_USER, key, QString::number(i + 2), others[i]);
}

// Closes the gaps as it removes: from a, b, an empty entry and d, removing b leaves a and d as
// values 1 and 2 and a counter of 2. Every match goes, not just the first.
void TRegistryHandler::RemoveRecentFile(const QString& fileName, bool isProject)
{
    const QString key = RecentKey(isProject);
    const int max = RecentMax(isProject);
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    QStringList kept;
    for (int n = 1; n <= max; ++n) {
        QString text;
        ReadString(HKEY_CURRENT_USER, key, text, QString(), false, QString::number(n));
        if (!text.isEmpty() && text != fileName)
            kept << text;
    }
    // All values go before the rest is written back. Otherwise the old last entry would remain
    // behind the shorter list, and AddRecentFile, which reads up to the limit, would pick it up
    // again.
    for (int n = 1; n <= max; ++n)
        DeleteValue(HKEY_CURRENT_USER, key, QString::number(n));
    // The list is never left empty after a removal.
    if (kept.isEmpty())
        kept << DataFolder + QStringLiteral("Licence Agreement.txt");
    for (int i = 0; i < kept.size(); ++i)
        WriteString(HKEY_CURRENT_USER, key, QString::number(i + 1), kept[i]);
    // Taken from the list as written, so it also counts the substitute entry of an emptied list as
    // 1.
    WriteString(HKEY_CURRENT_USER, key, QStringLiteral("counter"), QString::number(kept.size()));
}

void StorePreferencesInUse(TPrefsInUse which)
{
    // Editor preferences that were never loaded are not saved, so their initial values cannot
    // replace the stored ones.
    if (MemoPrefs && MemoPrefs->Loaded)
        MemoPrefs->SaveToRegistry();
    if (which == TPrefsInUse::EditorAndGeneral && RegistryHandler)
        RegistryHandler->SaveGeneralPreferences();
}
