#pragma once

// The program's one main window. It holds the document tab strip with the
// pages under it, the places of the bars, the status bar and the three dock
// sites, and carries out almost nothing itself: its events become dispatcher
// events, and the commands act on the pages and tools.
//
// Layout, from the edges inwards:
//   top        the menu bar and the tool bars (the bar manager fills them)
//   bottom     the status bar dxMainStatusBar
//   docks      dxLeftDockSite, dxRightDockSite, dxBottomDockSite (hidden)
//   centre     SeparatorPanel (the tool strip, 15 pixels, hidden until the
//              deferred view command shows it), MailFrame_ (hidden, height 0)
//              and RightPanel: the tab strip oTabSet (27 pixels) over
//              TopPanel, which holds the document pages and, under them, the
//              logo label EmbededCompanyLogo.
//
// Life cycle: the constructor runs the creation steps and sends the start-up
// events; the first activation opens the files named on the command line (or
// a new document) and requests the extensions; a close asks
// evMainFormCloseQuery and, when that lets the window go, sends
// evMainFormClose. Everything the window does in an event handler runs
// guarded: no exception leaves it.

#include "core/dispatch/Services.h"
#include "app/entry/ContextFormU.h"
#include "app/shared/DockSites.h"
#include "app/shared/MainFormParts.h"
#include "app/shared/StatusPanelEdges.h"
#include "core/dispatch/PageServices.h"
#include "platform/ipc/InstanceFrame.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <set>

class QAction;
class QImage;
class QMenu;
class QDockWidget;
class QPushButton;
class QTableWidget;
class ITrayBackend;
class TBookmarker;
class TFormSysMenu;
class TTaskBarPopup;
struct TWindowTray;
class TCircularProgress;
class TCompareFrame;
class TMailFrame;
class TSearchResultFrame;
class TSelTextPopup;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class ISessionEnd;
class TDocTabBar;
class TInstanceRequestQueue;
class TMainUi;
class TMacroRecorder;
class TOvEventHandler;
class TOvStatusBar;
class TToolStrip;
class TBarManager;
class TBlockedWindowWatch;
class QTimer;
class TPageCollectionManager;
class TTabSetHandler;
struct TMainWindowFlags;

// True from the start of the program until the end of the main window's
// first activation; while it is set the bottom dock ignores its page changes.
extern bool Starting;

class TBrnMainForm;

// What the main window works with.
struct TMainFormContext
{
    TOvEventHandler* Dispatcher = nullptr;
    TTabSetHandler* Tabs = nullptr;
    TPageCollectionManager* Pages = nullptr;
    // The state flags the commands share; the window's own when null.
    TMainWindowFlags* Flags = nullptr;
    // The command line without the program (the toolkit's own options
    // already taken out).
    QStringList Arguments;
    // Told of the window once its controls exist and before the creation
    // steps send their events, so that the commands these run reach it.
    std::function<void(TBrnMainForm* window)> Attach;
    // Makes the tray icon's backend; none: the window system's tray.
    std::function<std::unique_ptr<ITrayBackend>()> MakeTrayBackend;
};

class TBrnMainForm : public QMainWindow, public IOutputPanel, public IPagesWindow, public IMainFormParts
{
    Q_OBJECT

public:
    explicit TBrnMainForm(const TMainFormContext& context, QWidget* parent = nullptr);
    ~TBrnMainForm() override;

    // --- State ------------------------------------------------------------
    TMainWindowFlags& Flags() const { return *m_flags; }
    // The files named on the command line, in order.
    QStringList StartupFiles;
    // The first activation does not check the files on disk.
    bool SkipFileCheck = true;
    bool InActivate = false;
    bool RestoreMaximized = false;
    bool SnipletBarVisible = false;
    TStatusPanelWidths StatusPanelWidths = StatusPanelDesignWidths;
    TStatusPanelEdges StatusPanelEdges{};
    // The help pages: the data folder's HelpFiles/index.html.
    QString HelpFile;

    // --- Controls ---------------------------------------------------------
    TToolStrip* SeparatorPanel = nullptr;
    // The mail strip (Ctrl+M), hidden until first asked for.
    TMailFrame* MailFrame_ = nullptr;
    QWidget* RightPanel = nullptr;
    TDocTabBar* oTabSet = nullptr;
    QStackedWidget* TopPanel = nullptr;
    QLabel* EmbededCompanyLogo = nullptr;
    // The compare bar under the document pages (hidden until a compare).
    TCompareFrame* CompareFrame_ = nullptr;
    TOvStatusBar* dxMainStatusBar = nullptr;
    // The three dock sites and their panels (DockSites.h). A site shows or
    // hides apart from which of its panels are open.
    TDockSite* dxLeftDockSite = nullptr;
    TDockSite* dxRightDockSite = nullptr;
    TDockSite* dxBottomDockSite = nullptr;
    // The bottom site: the search results, the tool output, the bookmarks,
    // the snapshots and the docked hex editor.
    TDockPanel* SearchDP = nullptr;
    TDockPanel* OutputDP = nullptr;
    TDockPanel* BookMarksDP = nullptr;
    TDockPanel* SnapShotsDP = nullptr;
    TDockPanel* dxHexDocPanel = nullptr;
    // The right site: projects, the XML tree, the file explorer and the
    // clipboard history (closed at the start).
    TDockPanel* dxProjectDockPanel = nullptr;
    TDockPanel* dxXMLDockPanel = nullptr;
    TDockPanel* dxExplorerDockPanel = nullptr;
    TDockPanel* dxClipboardDockPanel = nullptr;
    // The left site: the HTML colour table and an empty panel.
    TDockPanel* dxHTMLColorDockPanel = nullptr;
    TDockPanel* dxDockPanel1 = nullptr;
    TSearchResultFrame* SearchResultFrame = nullptr;
    // The bookmark tree; none without a bookmark handler.
    TBookmarker* BookmarkFrame_ = nullptr;
    // The Output panel's text.
    QPlainTextEdit* CMDMemo = nullptr;
    // The clipboard history panel: the history list (a plain widget until
    // the history is put there) over "Clear All".
    QWidget* CLipboardContainer = nullptr;
    QPushButton* ClearClipboardBtn = nullptr;
    // "Clear All" empties the history through this, once it exists.
    std::function<void()> OnClearClipboard;
    // Puts the history list into the clipboard panel in place of the
    // placeholder; the panel takes it.
    void SetClipboardContainer(QWidget* container);
    // The history list's events. An entry chosen: its text goes in at the
    // caret of the active editor, which gets the focus; a picture goes to the
    // SnapShots page. The mouse over an entry's picture shows it in the
    // preview (the entry carries it in its "picture" property).
    void ClipboardEntryChosen(const QString& text, const QImage& picture);
    void ClipboardImageEnter(QObject* entry);
    void ClipboardImageLeave(QObject* entry);
    // The HTML colour table: one name per data row, filled once.
    QTableWidget* HTMLColorGrid = nullptr;
    QStringList HTMLColorNames;
    bool HTMLColorsLoaded = false;
    void FillHTMLColors();

    // The site toggles of the View menu, as their items are now.
    void ToggleBottomDock(bool down);
    void ToggleRightDock();
    void ToggleLeftDock();
    // The dock sites, their open and front panels and the Sniplet Bar: kept
    // in the general preferences when the window closes, shown as they were
    // at the first activation of the next run.
    void StoreToolPanels();
    void RestoreToolPanels();
    // "&Stay on Top": its check mark is the one record of the state; the
    // system menu, the popup and the tray menu show this action.
    QAction* dxStayOnTopPopupItem = nullptr;
    // The window menu's model; its "&Stay on Top" check mark is the record
    // of that state.
    TFormSysMenu* SysMenu() const;
    // The notification-area icon (shown only where the desktop has a tray).
    ITrayIcon* TrayIcon() const;
    // The tray icon's menu; none when another window holds the one instance.
    TTaskBarPopup* TaskBarPopup() const;
    // The application's message filter; taken out when the window closes.
    QPointer<QObject> MessageFilter;

    // The menus, bars and named controls.
    TMainUi& Ui() const { return *m_ui; }
    TBarManager& Bars() const;
    // The window's title; the application's name follows it.
    void SetCaption(const QString& caption);
    // The editor that drops of text and pictures go to.
    void SetDropEditor(QObject* editor) { m_dropEditor = editor; }
    QObject* DropEditor() const { return m_dropEditor; }
    // Shows the clipboard history (once it exists).
    Q_INVOKABLE void ShowClipboardPanel();
    // The status bar's circular progress, made on the first call.
    TCircularProgress* GetCircularProgress();

    // --- IPagesWindow -------------------------------------------------------
    void PopupEditorMenu(bool compareMenu, QPoint globalPos) override;
    void EnableHistoryButton(THistoryButton button, bool enabled) override;
    void SetBulletButtonDown(bool down) override;
    void SetCancelAltFocus(bool) override {}
    void MarkProcedureListStale() override;
    void SetCompareLeftLine(const QString& text, int paragraph) override;
    void SetCompareRightLine(const QString& text, int paragraph) override;
    void RepaintCompareOverview() override;
    QIcon TabIcon(int imageIndex) const override;

    // --- Creation and closing ---------------------------------------------
    // The creation steps ran to their end.
    bool CreationFinished() const { return m_creationFinished; }
    // A creation step failed; it was reported, and the window must not be
    // shown.
    bool CreationFailed() const { return m_creationFailed; }
    // Called once the window has closed for good (the program quits then).
    std::function<void()> OnClosed;
    // Closes the ordinary way after the current event: the close query may
    // still keep the window open.
    void RequestClose();
    // Closes after the current event without the close query and without
    // sending evMainFormClose.
    void CloseWithoutQuery();
    // The end of the desktop session (session) or a request to terminate
    // (nullptr). The close question is asked when the session allows it; a
    // refusal cancels the session's end. Otherwise the window closes in
    // order.
    void EndSession(ISessionEnd* session);
    bool Closed() const { return m_closed; }
    // A dialog, a menu, a progress window, a command or work that lets the
    // events run (platform/ui/LoopGuard.h) is below the current call.
    bool SomethingRunsBelow() const;
    // A command, or work that lets the events run, is below the current
    // call: what the window's close frees, it goes on with once it returns.
    bool WorkRunsBelow() const;
    // Requests of the user that came while work ran below, carried out in
    // their order once it has returned (nothing runs below any more): a
    // close of the window.
    int WaitingUserRequests() const { return int(m_afterWork.size()); }
    // The window system's close request while a modal window blocks the
    // window, which never gets it: while the progress window of work blocks
    // it, the window closes once the work is over, asking as usual.
    void CloseRequestedWhileBlocked();

    // --- Start-up ---------------------------------------------------------
    // StartupFiles from the command line: every argument but the switch "-f"
    // (so written), in order.
    void ParseCommandLine(const QStringList& arguments);

    // --- Commands of the window -------------------------------------------
    // Restores a minimised window, shows a hidden one and brings it to the
    // front with the keyboard focus.
    void BringAppToFront();
    // The colours of the platform changed: evApplyTheme.
    void ApplyThemeColors();
    // Pops up the tab strip's menu (once the bars provide it).
    void PopupTabMenu();
    // Toggles "Stay on Top".
    void ToggleStayOnTop();
    bool StayOnTop() const;
    // Opens dropped files: one with evOpenFile, several with evOpenFiles,
    // with the drop mode 263 while a split editor has the focus, else 262.
    void DropFiles(const QStringList& files);

    // --- Later starts -----------------------------------------------------
    // A request of a later start; it waits until the window may act on it.
    void EnqueueRequest(const TInstanceRequest& request);
    int WaitingRequests() const;
    // Carries a request out: files of a later start open (one with
    // evOpenFile, several with evOpenFiles), then the window comes to the
    // front (evBringToFront); an open command goes to the message window.
    void ProcessRequest(const TInstanceRequest& request);
    // The message window that takes open commands.
    void SetMessageWindow(TContextForm* form) { m_contextForm = form; }

    // The snapshot panel's entry for a dropped picture (once the panel
    // exists).
    std::function<void(const QImage& picture)> AddPicture;

    // The clipboard history's entry for a captured change (once the history
    // panel exists).
    std::function<void(bool isPicture, const QString& text, const QImage& picture)> ClipboardHistory;

    // The macro recorder, made on the first call: relative mouse points, fast
    // playback, this program's input only; its ends go to the message
    // filter. It goes with the window.
    TMacroRecorder* GetMacroRecorder() override;
    // The recorder when it has been made, else nullptr.
    TMacroRecorder* MacroRecorderIfMade() const override;

    // --- IMainFormParts (the rest) ------------------------------------------
    TMailFrame* MailStrip() const override { return MailFrame_; }
    bool SnipletBarShown() const override { return SnipletBarVisible; }
    void SetSnipletBarShown(bool shown) override { SnipletBarVisible = shown; }
    void SetPictureDrop(std::function<void(const QImage& picture)> drop) override { AddPicture = std::move(drop); }

    // --- IOutputPanel -----------------------------------------------------
    void ClearOutput() override;
    void AppendOutput(const QString& text) override;
    void ScrollOutputToEnd() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void BuildLayout();
    void FormCreate();
    void FormActivate();
    void ActivationSteps();
    void FormResize();
    void FormClose();
    // The session's end waits for what runs below to be cancelled and to
    // return; then the window closes.
    void EndOnceUnwound();
    // Carries request out once nothing runs below, after those before it.
    void RunOnceUnwound(std::function<void()> request);
    void RunWaitingRequest();
    // The progress window of work below blocks the window.
    bool ProgressBlocks() const;
    void OnClipboardChanged();
    void OnWindowStateChanged(Qt::WindowStates oldState);
    void BuildDockSites();
    void BottomPanelClosed(TDockPanel* panel);
    void LeftPanelClosed(TDockPanel* panel);
    bool RightPanelCloseQuery(TDockPanel* panel);
    void BottomActiveChildChanged(TDockPanel* child);
    void Guarded(const char* methodName, const std::function<void()>& code);

    TOvEventHandler& m_dispatcher;
    TTabSetHandler* m_tabs = nullptr;
    TPageCollectionManager* m_pages = nullptr;
    QStringList m_arguments;
    TMainWindowFlags* m_flags = nullptr;
    std::unique_ptr<TMainWindowFlags> m_ownFlags;
    QPointer<TContextForm> m_contextForm;
    TInstanceRequestQueue* m_requests = nullptr;
    std::unique_ptr<TMainUi> m_ui;
    QPointer<QObject> m_dropEditor;
    // The selection popup whose bar is one of this window's; it lets go of
    // the bar before the bar goes.
    QPointer<TSelTextPopup> m_selectionPopup;
    std::function<void(TBrnMainForm*)> m_attach;

    bool m_creationFinished = false;
    bool m_creationFailed = false;
    bool m_firstShowDone = false;
    bool m_skipQuery = false;
    bool m_closed = false;
    // The session ends, and the window waits for what runs below to return.
    bool m_sessionEnding = false;
    // The user's requests that wait for the work below, and whether a close
    // is among them.
    std::deque<std::function<void()>> m_afterWork;
    QTimer* m_afterWorkPoll = nullptr;
    bool m_closeWaits = false;
    // The window system's requests that a progress window keeps from it.
    std::unique_ptr<TBlockedWindowWatch> m_blockedWatch;
    bool m_applyingTheme = false;
    bool m_changingState = false;
    QString m_activationToken;
    QMetaObject::Connection m_clipboardLink;
    QPointer<QObject> m_macroRecorder; // a TMacroRecorder
    std::unique_ptr<TWindowTray> m_tray;
};
