#pragma once

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/SettingsRowsU.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

class ISecretStore;

// The program's registry settings under the product key of the current user:
// the general, dialog and browser preferences (into the preference holders),
// the main window's bounds, the search history, the external tools of each
// document class, the bullet characters, the list of extensions and the
// recent-file lists. No operation throws or fails to its caller: reads answer
// by the reading rules of TSettingsAccess, writes with false.
//
// The dialog library writes the same keys from its preferences dialog; the
// values here are the contract between the two.

// The dialog preferences: a remembered answer and setting of four questions.
#define OV_DIALOG_PREFERENCES(X) \
    X(AutoReloadAnswer, bool) \
    X(AutoReloadSetting, int) \
    X(AutoDeletedAnswer, bool) \
    X(AutoDeletedSetting, int) \
    X(AutoReformatSetting, int) \
    X(AutoReformatAnswer, bool) \
    X(AutoEncodingMismatchSetting, int) \
    X(AutoEncodingMismatchAnswer, bool)

// The values of one external tool, below Tools\<class>\<tool>.
#define OV_TOOL_VALUES(X) \
    X(Executable, QString) \
    X(Directory, QString) \
    X(Params, QString) \
    X(OutputFilePath, QString) \
    X(Shortcut, QString) \
    X(SearchPath, QString) \
    X(CatchOutput, bool) \
    X(UseOutputFile, bool) \
    X(PromptForParams, bool) \
    X(BackupAll, bool) \
    X(RecursiveDirSearch, bool)

struct TToolSettings
{
#define OV_TOOL_FIELD(Name, Type) Type Name{};
    OV_TOOL_VALUES(OV_TOOL_FIELD)
#undef OV_TOOL_FIELD
};

class TRegistryHandler : public TSettingsAccess
{
public:
    using TGeneralField =
        std::variant<bool TGeneralPersistent::*, int TGeneralPersistent::*, QString TGeneralPersistent::*,
                     QString TInternetPersistent::*, bool TInternetPersistent::*>;
    using TGeneralRow = TSettingRow<TGeneralField>;
    using TToolField = std::variant<bool TToolSettings::*, int TToolSettings::*, QString TToolSettings::*>;
    using TToolRow = TSettingRow<TToolField>;

    // On the process's registry store and secret store unless others are given.
    explicit TRegistryHandler(TRegistryStore* store = nullptr, ISecretStore* secrets = nullptr);
    ~TRegistryHandler();
    TRegistryHandler(const TRegistryHandler&) = delete;
    TRegistryHandler& operator=(const TRegistryHandler&) = delete;

    // The data folder, taken when the handler is made.
    QString DataFolder;

    // The general preference rows in reading order: the eight dialog values,
    // "DebugMode", the general values, then the browser values ("HelpURL" and
    // the mail settings).
    const std::vector<TGeneralRow>& GeneralRows() const { return m_generalRows; }
    static const std::vector<TToolRow>& ToolRows();

    // Generic access (ReadBool, ReadInteger, ReadString, WriteBool, WriteInteger,
    // WriteString, DeleteValue, ValueExists) comes from TSettingsAccess, with
    // an empty string read as the default.

    // Preferences, into and from GeneralPrefs and InternetPrefs or the holders
    // given. The SMTP password goes to the secret store only, never the registry;
    // a save with another login or host removes the old account's entry, and
    // one that clears a password the holder had removes its entry.
    void LoadGeneralPreferences();
    void LoadGeneralPreferences(TGeneralPersistent& general, TInternetPersistent& internet);
    void SaveGeneralPreferences();
    void SaveGeneralPreferences(TGeneralPersistent& general, TInternetPersistent& internet);
    bool ReadDebugMode();
    // One general value of the holder written at once, by its value name
    // ("ShowFullTabPath"): a switch outside the preferences dialog stores what
    // it set, so that the dialog and the next start show the same. False for
    // a name that is no general value, or when the write failed.
    bool SaveGeneralPreference(const TGeneralPersistent& general, const QString& name);

#define OV_DIALOG_ACCESS(Name, Type) \
    Type Read##Name(); \
    bool Write##Name(Type value);
    OV_DIALOG_PREFERENCES(OV_DIALOG_ACCESS)
#undef OV_DIALOG_ACCESS

    // Main window bounds; 0 while nothing is stored.
    void LoadWindowBounds(int& left, int& top, int& width, int& height);
    void SaveWindowBounds(int left, int top, int width, int height);
    // The code-completion popup's size, 163 x 170 while nothing is stored.
    void LoadCompletionPopupSize(int& width, int& height);
    void SaveCompletionPopupSize(int width, int height);

    // Search history: the stored comma text; the lists are saved as comma text.
    void LoadSearchHistory(QString& text);
    void LoadReplaceHistory(QString& text);
    // How many files search in files reads at once (SearchThreads); 0, the
    // default, for one a core.
    int LoadSearchThreads();
    void SaveSearchHistory(const QStringList& list);
    void SaveReplaceHistory(const QStringList& list);
    void GetLastFolderSearchPath(QString& path);
    void SetLastFolderSearchPath(const QString& path);

    // External tools of a document class (written by the syntax editor library).
    void GetToolNames(const QString& docClass, QStringList& list);
    // "ToolCount", but never more than the tools that exist.
    int GetToolCount(const QString& docClass);
    TToolSettings LoadToolSettings(const QString& docClass, const QString& tool);
#define OV_TOOL_GETTER_QString(Name) void GetTool##Name(const QString& docClass, const QString& tool, QString& text);
#define OV_TOOL_GETTER_bool(Name) bool GetTool##Name(const QString& docClass, const QString& tool);
#define OV_TOOL_GETTER(Name, Type) OV_TOOL_GETTER_##Type(Name)
    OV_TOOL_VALUES(OV_TOOL_GETTER)
#undef OV_TOOL_GETTER
#undef OV_TOOL_GETTER_bool
#undef OV_TOOL_GETTER_QString
    // The tool writers of the syntax editor library (RegistryToolWritersU.cpp):
    // the eleven values of the tool's key and, on add and delete, "ToolCount"
    // set to the number of tool keys. They throw std::runtime_error when a
    // name cannot be a key or the settings cannot be written.
    void AddTool(const QString& docClass, const QString& tool, const TToolSettings& values);
    void UpdateTool(const QString& docClass, const QString& tool, const TToolSettings& values);
    void DeleteTool(const QString& docClass, const QString& tool);

    // Bullet characters: the value names of EditorPreferences\Bullets, in order;
    // "*", "-", "o" when there are none.
    void LoadBullets(QStringList& list);
    // Throws std::runtime_error when the list could not be written.
    void SaveBullets(const QStringList& list);
    // Extensions to load: the non-empty values "1".."100", up to the first missing number.
    void GetExtensions(QStringList& list);
    // Removes the spell checker's settings of a removed document class.
    void DeleteSpellCheckerEntry(const QString& docClass);

    // Recent files and projects ("counter" and the entries "1" (newest) .. "n").
    void GetRecentFiles(QStringList& list, bool isProject);
    int GetRecentCount(bool isProject);
    void AddRecentFile(const QString& fileName, bool isProject);
    void RemoveRecentFile(const QString& fileName, bool isProject);

    // File associations (FileAssociationsU.cpp). Register writes the record
    // in the classes root and makes the program the user's default for the
    // extension's type; Unregister takes away only an association that names
    // the program and gives the user's earlier default back. Both refuse an
    // extension that IsValidAssociationExtension rejects (false, nothing
    // written); "ascii" stands for .nfo, .diz and .1st. A register that
    // fails part way takes back what it wrote (the record, the desktop's
    // files) and says in error what failed.
    bool RegisterFileType(const QString& ext, QString* error = nullptr);
    bool UnregisterFileType(const QString& ext);
    // The record of ".ext" (ext without the dot) names the program.
    bool IsExtensionAssociated(const QString& ext);
    // Registers or unregisters every extension of a family; an unknown family
    // does nothing. False, with the first failure in error, when a register
    // failed.
    bool SetFamilyAssociation(const QString& family, bool doRegister, QString* error = nullptr);
    // Deletes the recent entries beyond the holder's count, up to entry 15.
    void TrimRecentList(bool isProject);
    // The four remembered answers back to "ask" (-1, false), in store and holder.
    void ResetDialogAnswers();

private:
    const TGeneralRow* FindGeneralRow(const QString& name) const;
    TSettingValue ReadGeneralRow(const QString& name);
    void ReadToolValue(const QString& docClass, const QString& tool, const QString& name, TFieldRef field);
    void WriteToolValues(const QString& docClass, const QString& tool, const TToolSettings& values);
    void WriteToolCountFromKeys(const QString& docClass);
    bool WriteGeneralRow(const QString& name, TSettingValue value);
    int RecentMax(bool isProject) const;
    int ReadRecentCounter(const QString& key, bool canCreate);
    void LoadSmtpPassword(TInternetPersistent& internet);
    // storedAccount: the account the settings named before this save.
    void SaveSmtpPassword(const TInternetPersistent& internet, const QString& storedAccount);

    ISecretStore* m_secrets;
    // Accounts whose password reached a holder or was written (shared with
    // keyring answers that may come after the handler is gone).
    std::shared_ptr<QSet<QString>> m_knownPasswords;
    std::vector<TGeneralRow> m_generalRows;
};

// The single instance of the module: the first handler made, until it goes.
extern TRegistryHandler* RegistryHandler;

// Which preferences StorePreferencesInUse writes.
enum class TPrefsInUse
{
    Editor, // the editor preferences
    EditorAndGeneral, // and the general ones
};

// The preferences in memory written to the store, before something runs that
// reads them from there and may then have the program load them again: the
// preferences dialog, the syntax editor, an extension. Switches outside the
// dialog (white space, bracket matching, the line height, the Paste+ text,
// the extension bar...) change the preferences in memory only; written here,
// they are what the dialog or the library reads and what the reload brings
// back. What those write after this wins. Editor preferences not loaded yet
// are not written (they would put their initial values over the store).
void StorePreferencesInUse(TPrefsInUse which);
