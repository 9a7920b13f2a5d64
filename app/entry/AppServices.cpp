/*
 * Builds the program's long-lived objects one at a time and takes them down again in reverse. The
 * constructor is a run of Make calls, each with a function that creates an object or installs a
 * global hook and, where needed, one that undoes it; Make runs the first at once and stores the
 * second in m_made. The destructor empties that list from the back, so a step may rely on what was
 * made above it both while it is set up and while it is freed. Objects that need each other are
 * linked by setters once both exist.
 */
#include "app/entry/AppServices.h"

#include "app/commands/BookmarkCommands.h"
#include "app/dispatch/HighlightingAdapter.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/ContextFormU.h"
#include "app/entry/ExtensionHostU.h"
#include "app/extport/BrnExtensionPort.h"
#include "app/extport/DispatcherExtensionHost.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/routines/DataFolder.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/EditorPartMakers.h"
#include "platform/com/ComClassStore.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/Dialogs.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/wizard/DocClassWizardU.h"

namespace {

// The wizard's associations are the program's: the record in the classes
// root and the desktop's defaults, through the settings store.
class TProgramFileAssociations : public IFileAssociations
{
public:
    explicit TProgramFileAssociations(TRegistryHandler& registry) : m_registry(registry) {}
    bool RegisterFileType(const QString& extension, QString& error) override
    {
        return m_registry.RegisterFileType(extension, &error);
    }
    void UnregisterFileType(const QString& extension) override { m_registry.UnregisterFileType(extension); }

private:
    // A reference, not an owner: the registry handler has to outlive this object, so the settings
    // store step frees the associations first.
    TRegistryHandler& m_registry;
};

} // namespace

TAppServices::TAppServices(TAppServicesOptions options) : m_options(std::move(options))
{
    if (m_options.SeedDataFolder) {
        // Runs before the first Make, so the services below start with the folder already filled.
        // A failure does not stop the start: its message is kept for SeedProblem and construction
        // goes on.
        const TSeedReport seed = SeedDataFolder(GetAppDataFolder(), DataSeedFolder());
        if (!seed.Ok)
            m_seedProblem = seed.Message;
    }

    // Both functions capture this and not the object: the second one runs from the destructor,
    // long after this call has returned, and reaches the object through its member.
    Make(
        QStringLiteral("editor preferences"), [this] { m_memoPrefs = std::make_unique<TBrnMemoPrefs>(); },
        [this] { m_memoPrefs.reset(); });
    Make(
        QStringLiteral("preference holders"), [this] { m_preferences = std::make_unique<TPreferencesHandler>(); },
        [this] { m_preferences.reset(); });
    Make(
        QStringLiteral("log"),
        [this] {
            m_logger = std::make_unique<TBrnLogger>();
            // Set before SetupLogFiles, so that the logger can already show a message while its
            // files are set up.
            m_logger->SetMessageFunction([](const QString& text, const QString& caption) {
                ShowMessageDlg(text, mtWarning, mbOK, 0, caption);
            });
            m_logger->SetupLogFiles();
        },
        [this] { m_logger.reset(); });
    Make(
        QStringLiteral("document-class registry"),
        [this] { m_memoFileHandler = std::make_unique<TBrnMemoFileHandler>(); }, [this] { m_memoFileHandler.reset(); });
    Make(
        QStringLiteral("highlighting manager"),
        [this] { m_highlighting = std::make_unique<TBrnHighlightingAdapter>(InstallBrnHighlighting()); },
        [this] {
            // The adapter was built on what InstallBrnHighlighting returned, so it goes before the
            // highlighting is uninstalled.
            m_highlighting.reset();
            UninstallBrnHighlighting();
        });
    // The editors read their preferences once, before anything else reads
    // the general ones.
    Make(
        QStringLiteral("editor units"), [this] { m_memoPrefs->LoadFromRegistry(); }, [] {});
    // Gutters, fold bars, rulers and the one code-completion popup of the editors.
    Make(
        QStringLiteral("code-completion popup"), [] { InstallEditorParts(); }, [] { RemoveEditorParts(); });
    Make(
        QStringLiteral("document-class store"), [this] { m_fileHandler = std::make_unique<TFileHandler>(); },
        [this] { m_fileHandler.reset(); });
    // The manager is given the document-class store by reference, so this step has to stay below
    // the one that makes the store.
    Make(
        QStringLiteral("file-type manager"),
        [this] { m_fileExtManager = std::make_unique<TFileExtManager>(*m_fileHandler); },
        [this] { m_fileExtManager.reset(); });
    Make(
        QStringLiteral("settings store"),
        [this] {
            m_registry = std::make_unique<TRegistryHandler>();
            m_registry->LoadGeneralPreferences();
            m_fileAssociations = std::make_unique<TProgramFileAssociations>(*m_registry);
            // SetFileAssociations gets a plain pointer while m_fileAssociations keeps the
            // ownership. That is why the free function passes nullptr first, then frees the
            // associations, and frees the registry handler they refer to last.
            SetFileAssociations(m_fileAssociations.get());
        },
        [this] {
            SetFileAssociations(nullptr);
            m_fileAssociations.reset();
            m_registry.reset();
        });
    // Before the pages, which tell it of every bookmark change.
    Make(
        QStringLiteral("bookmark handler"), [this] { m_bookmarks = std::make_unique<TBookMarkHandler>(); },
        [this] {
            m_bookmarks->ReleaseIniFile();
            m_bookmarks.reset();
        });
    Make(
        QStringLiteral("page collection"),
        [this] {
            // The window link is a member of this object, so its address is valid here although
            // the main window is made later. The bookmark handler comes from the step before and
            // outlives the pages.
            m_pages = std::make_unique<TPageCollectionManager>(
                TPageServices{.Window = &m_pagesWindowLink, .Bookmarks = m_bookmarks.get()});
        },
        [this] { m_pages.reset(); });
    Make(
        QStringLiteral("tab strip"), [this] { m_tabs = std::make_unique<TTabSetHandler>(*m_pages); },
        [this] { m_tabs.reset(); });
    Make(
        QStringLiteral("recent files"),
        [this] {
            TRecentFileServices services;
            services.ConfirmYesNo = [](const QString& text, const QString& caption) {
                // Yes removes the entry: Enter keeps it.
                return ShowMessageDlg(text, mtConfirmation, mbYes | mbNo, 0, caption, mbNo) == mrYes;
            };
            // The recent files are made before the dispatcher and freed after it, so m_dispatcher
            // is looked up at each call instead of being captured. While there is none the answer
            // is 0, the same result the dispatcher gives for an id without a command.
            services.HandleEvent = [this](int id, const QString& s, int j1, int j2, int j3) {
                if (!m_dispatcher)
                    return 0;
                return m_dispatcher->HandleEvent(nullptr, static_cast<TEventId>(id),
                                                 {.S = s, .J1 = j1, .J2 = j2, .J3 = j3});
            };
            services.ShortenPath = [](const QString& path, int left, int right) {
                return ::ShortenPath(path, left, right);
            };
            services.LogError = [](const QString& message, const QString& errorClass, const QString& methodName) {
                if (BrnLogger)
                    BrnLogger->LogError(message, errorClass, QStringLiteral("TRecentFileHandler"), methodName);
            };
            m_recentFiles = std::make_unique<TRecentFileHandler>(*m_registry, std::move(services));
        },
        [this] { m_recentFiles.reset(); });
    // The window binds the filter to itself when it is made.
    Make(
        QStringLiteral("message filter"), [this] { m_messageHandler = std::make_unique<TMessageHandler>(); },
        [this] {
            m_messageHandler->Remove();
            m_messageHandler.reset();
        });
    // Registered classes are kept in the classes root of the settings. Libraries
    // loaded through the class table run their own shutdown before the
    // application object goes.
    Make(
        QStringLiteral("COM"), [] { CoSetClassStore(std::make_shared<TRegistryClassStore>()); },
        [] {
            // The libraries shut down while the class store is still set; the store is dropped
            // after them.
            CoShutdownLibraries();
            CoSetClassStore(nullptr);
        });
    Make(
        QStringLiteral("dispatcher"),
        [this] {
            // The dispatcher gets plain pointers to the window link, the pages and the
            // highlighting, and makes defaults for the services left null. These three have to
            // live longer than it does: the link is a member, the other two come from earlier
            // steps.
            m_dispatcher = std::make_unique<TOvEventHandler>(
                TDispatchServices{.MainWindow = &m_windowLink, .Pages = m_pages.get(), .Highlighting = m_highlighting.get()});
            // The pages and the bookmarks were made before the dispatcher, which itself needs the
            // pages, so the way back to it can be set only now.
            m_pages->SetDispatcher(m_dispatcher.get());
            m_bookmarks->SetServices(BookmarkServicesFor(*m_dispatcher));
            m_extensionHost = std::make_unique<TExtensionManagerHost>(*m_dispatcher);
            SetExtensionManagerHost(m_extensionHost.get());
        },
        [this] {
            // The manager goes before its host and the dispatcher it calls.
            FreeExtensionManagerFrm();
            SetExtensionManagerHost(nullptr);
            m_extensionHost.reset();
            // The ways back are cut while the dispatcher still exists. The pages and the bookmark
            // handler live on until their own steps are undone and would otherwise keep pointing
            // to a freed object.
            m_bookmarks->SetServices({});
            m_pages->SetDispatcher(nullptr);
            m_dispatcher.reset();
        });
    Make(
        QStringLiteral("message window"), [this] { m_contextForm = std::make_unique<TContextForm>(*m_dispatcher); },
        [this] { m_contextForm.reset(); });
    // The libraries and outside extensions reach the program through its port
    // class, served from here until shutdown.
    Make(
        QStringLiteral("extension port"),
        [this] {
            // The host is in place before the class is registered, so that a call arriving through
            // the port finds it. The free function goes the other way round: the class is revoked
            // first, then the host is unset and freed.
            m_portHost = std::make_unique<TDispatcherExtensionHost>(*m_dispatcher);
            SetExtensionHost(m_portHost.get());
            RegisterExtensionPortClass();
        },
        [this] {
            RevokeExtensionPortClass();
            SetExtensionHost(nullptr);
            m_portHost.reset();
        });
}

TAppServices::~TAppServices()
{
    while (!m_made.empty()) {
        // The entry is moved out and removed before its function runs, so m_made holds only what
        // is still to be freed. With A, B and C made in that order, C goes first, then B, then A,
        // and the journal hears of each after it is gone.
        auto [name, free] = std::move(m_made.back());
        m_made.pop_back();
        free();
        if (m_options.Journal)
            m_options.Journal(name, false);
    }
    // Comes last, so that the functions run above are not affected by the emptied cache.
    ClearDataFolderCache();
}

// The order of the calls is the order of m_made, and so decides the order of freeing: a new
// service belongs below everything it uses and above everything that uses it. The step is
// recorded, and the journal told, only after make has returned.
void TAppServices::Make(const QString& name, const std::function<void()>& make, std::function<void()> free)
{
    make();
    m_made.emplace_back(name, std::move(free));
    if (m_options.Journal)
        m_options.Journal(name, true);
}
