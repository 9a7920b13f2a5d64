#pragma once

#include <QString>

#include <functional>

class TRegistryHandler;

// One entry of a recent-files menu, as the menu fill describes it.
struct TRecentMenuItem
{
    QString Caption; // "&1 " ... with the shortened path; "[None]" for an empty list
    int Tag = -1; // the 0-based entry number
    QString Hint; // the full path
    int ImageIndex = -1; // 17 a file, 30 a project, -1 none
    bool Enabled = true;
    bool BeginGroup = false; // a separator goes before it
};

// A menu the recent entries are filled into (the recent-files sub-menu, its
// pop-up, the recent-projects sub-menu). The window side adds one action per
// item and calls TRecentFileHandler::RecentItemClick with the item when it is
// chosen; one item added to two menus may be one shared action.
class IRecentMenuSink
{
public:
    virtual ~IRecentMenuSink() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(const TRecentMenuItem& item) = 0;
};

// What the recent lists need of the rest of the program, set when the program
// starts (the dialogs service, the dispatcher, the helper routines, the log).
struct TRecentFileServices
{
    // A confirmation with the buttons Yes and No; true for Yes.
    std::function<bool(const QString& text, const QString& caption)> ConfirmYesNo;
    // The dispatcher's HandleEvent with the arguments the lists use.
    std::function<int(int id, const QString& s, int j1, int j2, int j3)> HandleEvent;
    // Shortens a path for a menu caption to its first Left folders and last
    // Right elements; without it the whole path is shown.
    std::function<QString(const QString& path, int left, int right)> ShortenPath;
    // Writes an error-log entry.
    std::function<void(const QString& message, const QString& errorClass, const QString& methodName)> LogError;
};

// The recent files and projects: adding an entry, filling the menus, and the
// click on an entry. The lists themselves live in the registry
// (TRegistryHandler), and every fill reads them again.
class TRecentFileHandler
{
public:
    static constexpr int FileImage = 17;
    static constexpr int ProjectImage = 30;
    // The dispatcher's events that a click raises.
    static constexpr int evOpenFile = 8;
    static constexpr int evFillRecentFilesMenu = 109;

    explicit TRecentFileHandler(TRegistryHandler& registry, TRecentFileServices services = {});
    ~TRecentFileHandler();
    TRecentFileHandler(const TRecentFileHandler&) = delete;
    TRecentFileHandler& operator=(const TRecentFileHandler&) = delete;

    void SetServices(TRecentFileServices services) { m_services = std::move(services); }

    void AddRecent(const QString& fileName, bool isProject);
    // Rebuilds the recent files in both menus (either may be null), and with
    // withProjects appends the recent projects after them.
    void FillRecentFileMenu(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool withProjects);
    // The recent projects into the menus given; with append they follow a
    // separator and nothing is cleared.
    void FillRecentPrjFileMenu(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool append);
    // Opens the entry, or offers to remove it from the list when the file is gone.
    void RecentItemClick(const TRecentMenuItem& item);

    // The caption of entry i (0-based): access keys 1 to 9, "1&0" for the tenth, none after.
    static QString CaptionPrefix(int i);

private:
    void Fill(IRecentMenuSink* subItem, IRecentMenuSink* popupMenu, bool isProject, bool append);

    TRegistryHandler& m_registry;
    TRecentFileServices m_services;
};

// The single instance of the module: the first one made, until it goes.
extern TRecentFileHandler* RecentFileHandler;
