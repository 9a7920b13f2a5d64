#pragma once

#include <QString>

// The general, internet and path preferences, held in memory for the whole
// program. The registry settings store fills them at start-up and writes them
// back when they change; everything else reads the fields directly. The
// initial values here are the state before the first load, not the defaults of
// the stored settings.

class TGeneralPersistent
{
public:
    bool ShowSplashScreen = false;
    bool ShowToolTip = false;
    bool TipsOnStartup = false;
    bool ShowTrayIcon = false;
    bool ProgramIconOnRun = false;
    bool SaveGUIpos = false;
    bool WebOutsideCLipboard = false; // the clipboard history takes other programs' copies
    bool WebOwnCLipboard = false; // ... and the program's own
    bool ShortenTabNames = false;
    bool ShowFullTabPath = false;
    bool CloseToTray = false;
    bool HideTaskbarIcon_CloseToTray = false;
    bool AllowMultipleInstances = false;
    bool DebugMode = false;
    bool AutoReloadAnswer = false;
    bool AutoDeletedAnswer = false;
    bool AutoReformatAnswer = false;
    bool AutoEncodingMismatchAnswer = false;
    bool ShowExtensionToolbar = false;
    int NoRecentFiles = 0;
    int NoRecentProjects = 0;
    int LeftPathIndent = 0;
    int RightPathIndent = 0;
    // The task dialogs' default button when the caller names none (button
    // number + 100). Never stored and never changed.
    int DefaultTaskButton = 1;
    int ProcParserTimeout = 0; // seconds
    int AutoReloadSetting = 0;
    int AutoDeletedSetting = 0;
    int AutoReformatSetting = 0;
    int AutoEncodingMismatchSetting = 0;
    int ThemeIndex = 3;
    int TabAlignmentIndex = 0;
    int TabThemeIndex = 0;
    int TabShapeIndex = 0;
    bool ReorderIconbars = false;
    bool HideErrorMsgs = false;
    bool ShowMemoSearchBar = false;
    // The dock sites and panels and the Sniplet Bar as the last run left
    // them: written when the program closes, shown again at the next start.
    bool ShowLeftToolPanel = false;
    bool ShowBottomToolPanel = false;
    bool ShowRightToolPanel = false;
    QString OpenToolPanels; // the open dock panels by name, comma-separated
    QString FrontToolPanels; // the panel in front of each site that shows
    bool ShowSnipletBar = false;
    bool NoXMLParsing = false;
};

class TInternetPersistent
{
public:
    QString SenderAddress; // sender of mails sent over SMTP
    QString SmtpHost;
    QString SmtpLogin;
    // Held in memory only: it is never written to the settings file or a log.
    QString SmtpPassword;
    QString HelpURL; // opened by the help command
    // A server on this computer (a local relay) may be used without
    // encryption; any other server must offer it.
    bool SmtpAllowPlainLocal = false;
};

// The folders of the last file dialogs; in memory only.
class TPathsPersistent
{
public:
    QString LastOpenFolder;
    QString LastFileFolder;
};

// The single holders of the running program, or nullptr outside the lifetime
// of a TPreferencesHandler.
extern TGeneralPersistent* GeneralPrefs;
extern TInternetPersistent* InternetPrefs;
extern TPathsPersistent* PathsPrefs;

// Creates the three holders (general, internet, paths, in that order) and makes
// them the single instances above; frees them in reverse order. Exactly one
// lives at a time, owned by the program's start-up (or by a test).
class TPreferencesHandler
{
public:
    TPreferencesHandler();
    ~TPreferencesHandler();
    TPreferencesHandler(const TPreferencesHandler&) = delete;
    TPreferencesHandler& operator=(const TPreferencesHandler&) = delete;

private:
    TGeneralPersistent m_general;
    TInternetPersistent m_internet;
    TPathsPersistent m_paths;
};
