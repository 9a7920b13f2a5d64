#pragma once

// The program's single instances, held by one object: made one by one in a
// fixed order when the program starts and freed in the reverse order when it
// ends, each after everything it uses and before everything that uses it.
//
//   editor preferences           (read from the registry right away)
//   preference holders           general, internet, paths
//   log                          its files set up
//   document-class registry      what editors and highlighting read
//   highlighting manager         every editor made from now on is highlighted
//   document-class store
//   file-type manager
//   settings store               the general preferences read; the file
//                                associations the class wizard uses
//   bookmark handler             System/BookMarks.ini read
//   page collection, tab strip   (the tab strip works on the collection, so
//                                 the collection comes first)
//   recent files
//   dispatcher                   hooks the log, becomes the event sink
//   message window
//   extension port               its class served to the libraries and extensions
//
// The main window is made after all of them and goes before them.

#include "app/entry/WindowLinks.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IFileAssociations;
class TBookMarkHandler;
class TBrnHighlightingAdapter;
class TBrnLogger;
class TBrnMemoFileHandler;
class TBrnMemoPrefs;
class TContextForm;
class TExtensionManagerHost;
class TDispatcherExtensionHost;
class TFileExtManager;
class TFileHandler;
class TOvEventHandler;
class TPageCollectionManager;
class TPreferencesHandler;
class TRecentFileHandler;
class TMessageHandler;
class TRegistryHandler;
class TTabSetHandler;

struct TAppServicesOptions
{
    // Fills a fresh data folder from the files shipped with the program.
    bool SeedDataFolder = true;
    // Told the name of each single instance as it is made and as it is freed.
    std::function<void(const QString& name, bool made)> Journal;
};

class TAppServices
{
public:
    explicit TAppServices(TAppServicesOptions options = {});
    ~TAppServices();
    TAppServices(const TAppServices&) = delete;
    TAppServices& operator=(const TAppServices&) = delete;

    // When the program started.
    const QDateTime StartTime = QDateTime::currentDateTime();

    TMainWindowLink& WindowLink() { return m_windowLink; }
    TPagesWindowLink& PagesWindowLink() { return m_pagesWindowLink; }

    TOvEventHandler& Dispatcher() const { return *m_dispatcher; }
    TPageCollectionManager& Pages() const { return *m_pages; }
    TTabSetHandler& Tabs() const { return *m_tabs; }
    TContextForm& MessageWindow() const { return *m_contextForm; }

    // What went wrong filling the data folder; empty when nothing did.
    QString SeedProblem() const { return m_seedProblem; }

private:
    // Makes one single instance and records how it is freed.
    void Make(const QString& name, const std::function<void()>& make, std::function<void()> free);

    TAppServicesOptions m_options;
    QString m_seedProblem;
    std::vector<std::pair<QString, std::function<void()>>> m_made;

    TMainWindowLink m_windowLink;
    TPagesWindowLink m_pagesWindowLink;

    std::unique_ptr<TBrnMemoPrefs> m_memoPrefs;
    std::unique_ptr<TPreferencesHandler> m_preferences;
    std::unique_ptr<TBrnLogger> m_logger;
    std::unique_ptr<TBrnMemoFileHandler> m_memoFileHandler;
    std::unique_ptr<TBrnHighlightingAdapter> m_highlighting;
    std::unique_ptr<TFileHandler> m_fileHandler;
    std::unique_ptr<TFileExtManager> m_fileExtManager;
    std::unique_ptr<TRegistryHandler> m_registry;
    std::unique_ptr<IFileAssociations> m_fileAssociations; // the wizard's, while the store lives
    std::unique_ptr<TBookMarkHandler> m_bookmarks;
    std::unique_ptr<TPageCollectionManager> m_pages;
    std::unique_ptr<TExtensionManagerHost> m_extensionHost;
    std::unique_ptr<TTabSetHandler> m_tabs;
    std::unique_ptr<TRecentFileHandler> m_recentFiles;
    std::unique_ptr<TMessageHandler> m_messageHandler;
    std::unique_ptr<TOvEventHandler> m_dispatcher;
    std::unique_ptr<TContextForm> m_contextForm;
    std::unique_ptr<TDispatcherExtensionHost> m_portHost;
};
