#pragma once

#include "app/dispatch/CommandTable.h"
#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"
#include "app/dispatch/OneShotTimer.h"
#include "core/dispatch/Services.h"
#include "core/dispatch/EventSink.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include "core/log/BrnLoggerU.h"

class TDialogHandler;

// State the commands keep in the dispatcher, between calls.
struct TDispatcherState
{
    bool ShuttingDown = false; // the main window closes: no timer starts or fires any more
    bool StatusLock = false; // the circular progress is shown; the delayed commands are dropped
    bool StatusHold = false; // a document is parsed; status texts stay as they are
    bool Updating = false; // many changes at once; status and command states wait
    bool OpeningFiles = false; // several files are opened one by one
    bool DialogOpen = false; // the open dialog is shown
    bool ProjectLoading = false;
    bool Parsing = false; // a document is parsed for its procedures
    bool FileCheckRunning = false;
    bool CaptionUpdating = false; // a display name is being recomputed
    bool CommandStateLock = false; // the procedure box moves the caret
    bool Overwrite = false; // the editors' overwrite mode
    bool OverwriteToggleRunning = false;
    QString ReadOnlyStateText;
    bool CompareCancelled = false;
    // Run by evReloadQueryCancel while set.
    std::function<void()> CancelCallback;
    // Bold 1, italic 2, underline 4, highlight 8, alternate font 16.
    int MarkerStyle = 0;
    int BulletIndex = 0;
    // The resource file registered by evLoadResourceLibrary; empty until then.
    QString ResourceLibrary;
    // The shortcuts of the Tools menu's entries.
    std::array<int, 10> ToolShortcuts{};
    int StatusBarPaintStyle = 0;
    // The text colours of the status buttons that are on and off; an invalid
    // colour is the palette's own.
    QColor StatusOnColor;
    QColor StatusOffColor = QColor(0xC0, 0xC0, 0xC0);
};

// The dispatcher's one-shot timers.
enum class TDispatcherTimer : int {
    Focus, // evFocusEditorDeferred -> evFocusEditor
    FileCheck, // evCheckFileChangedDeferred -> evCheckFileChanged
    TabPopup, // evTabPopupDeferred -> the tab menu
    ProcParse, // evParseProceduresDeferred -> evParseProcedures
    Page, // evPageTimerDeferred -> the page collection's timer
    GotoLine, // evGotoLineDeferred -> evGotoLine
    FocusControl, // evFocusControlDeferred -> the stored control gets the focus
    Status, // evSetStatusTextDeferred -> evSetStatusText, which empties the text
    ExtensionLoad, // evLoadExtensionsDeferred -> evLoadExtensions
    Deferred, // evDeferEvent -> the stored event
};
inline constexpr int DispatcherTimerCount = 10;

// The program's command dispatcher. Menu items, buttons, tabs, pages, window
// events, timers and the extensions do not act on each other: they hand an
// event id with its arguments to one of the four entry points, and the
// command registered for the id (app/commands) carries it out and returns
// the result, 0 when the id has no command.
//
// Every entry point runs its command inside the same frame: the nesting
// counter goes up by one and the busy flag is set on the way in; on the way
// out, also when the command throws, the counter goes down and the busy
// flag is cleared, even when an outer command still runs. The frame catches
// nothing: an exception goes on to the caller.
//
// One dispatcher exists while the program runs. While it lives it is the
// core services' event sink, and its LogErrorHandler is the log's
// OnLogError. All of it runs on the user-interface thread.
class TOvEventHandler : public QObject
{
    Q_OBJECT

public:
    explicit TOvEventHandler(TDispatchServices services = {}, QObject* parent = nullptr);
    ~TOvEventHandler() override;
    TOvEventHandler(const TOvEventHandler&) = delete;
    TOvEventHandler& operator=(const TOvEventHandler&) = delete;

    // The four entry points. Each takes its own copy of the arguments.
    int HandleEvent(QObject* sender, TEventId id, TMainArgs args = {});
    int HandleViewEvent(QObject* sender, TEventId id, TViewArgs args = {});
    // out carries text in and out of the command.
    int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, TExtArgs args = {});
    int HandleExtensionEvent(QObject* sender, TEventId id, TExtArgs args = {});
    int HandleSearchEvent(QObject* sender, TEventId id, TSearchRequest request = {});

    // The frame, for the entry points (and a command that must mark itself
    // busy around a wait): counter plus one and busy set; counter minus one
    // and busy cleared.
    void BeginEvent(TEventId id);
    void EndEvent(TEventId id);
    int NestingCount() const { return m_nesting; }
    bool Busy() const { return m_busy; }

    // The commands, registered by every file of app/commands.
    TCommandTable& Commands() { return m_commands; }

    IClock& Clock() const { return *m_services.Clock; }
    IShellService& Shell() const { return *m_services.Shell; }
    IMainWindow& MainWindow() const { return *m_services.MainWindow; }
    IPageAccess& Pages() const { return *m_services.Pages; }
    IHighlightingManager& Highlighting() const { return *m_services.Highlighting; }
    IProjectAccess& Projects() const { return *m_services.Projects; }

    // The file and task dialogs the commands share: made on the first
    // request, kept until FreeDialogHandler (shutdown) frees them.
    TDialogHandler& GetDialogHandler();
    bool HasDialogHandler() const { return m_dialogHandler != nullptr; }
    void FreeDialogHandler();

    // The editor a command acts on: Sender when it is an editor, else the
    // active editor of the current page; nullptr on a page without editors.
    IEditorAccess* TargetEditor(QObject* sender) const;

    // Run when the editors' popup opens: the message filter forgets the
    // spelling items of the last opening.
    std::function<void()> OnResetSpellPopup;

    TDispatcherState& State() { return m_state; }
    const TDispatcherState& State() const { return m_state; }

    // The data folder, with a trailing "/", as it was when the dispatcher
    // was made.
    QString DataFolder() const { return m_dataFolder; }
    // Files the commands wrote for a while; shutdown deletes them.
    QStringList& GetTempFileList() { return m_tempFiles; }
    // The external tools of the current document class.
    QStringList& GetToolList() { return m_tools; }

    // Starts (or starts again) one of the timers, creating it on first use;
    // when it fires, its handler runs once. Nothing happens, and false is
    // returned, once the program shuts down.
    bool RequestTimer(TDispatcherTimer timer, int milliseconds);
    // The timer while it exists.
    IOneShotTimer* Timer(TDispatcherTimer timer) const;
    // Frees every timer (shutdown); none fires afterwards, and a request
    // makes a new one unless the program shuts down.
    void FreeTimers();

    // Keeps one event to be fired after the given delay through the entry
    // point of kind (0 HandleEvent, 1 HandleViewEvent, 2
    // HandleExtensionEvent; any other kind fires nothing), with no sender
    // and every argument at its usual value. A newer request replaces one
    // that has not fired yet.
    bool DeferEvent(int kind, int id, int milliseconds);
    int DeferredKind() const { return m_deferredKind; }
    int DeferredId() const { return m_deferredId; }

    // What evGotoLineDeferred and evFocusControlDeferred keep for their
    // timers.
    void SetStoredLineColor(int color) { m_storedLineColor = color; }
    int StoredLineColor() const { return m_storedLineColor; }
    void SetControlToFocus(QObject* control) { m_controlToFocus = control; }
    QObject* ControlToFocus() const { return m_controlToFocus; }

    // The log's OnLogError: decides about an error entry before it is
    // written.
    //  - An access violation caught in "CloseBtnClick", or any error from a
    //    window's "FormCreate" or "FormShow": the program cannot go on. The
    //    user is told, and the main window closes; the entry is dropped.
    //  - A regular-expression error: the user is told, regular expressions
    //    are switched off for the current editor's document class (and saved
    //    so) and its highlighting is applied again; the entry is dropped.
    //  - Anything else is written.
    void LogErrorHandler(TBrnLogger* sender, const QString& exceptionClass, const QString& message,
                         const QString& methodName, bool& doLog);
    // Makes LogErrorHandler the logger's OnLogError (the constructor does it
    // for the program's logger when there is one).
    void InstallLogHook(TBrnLogger* logger);

    // Runs code that an event loop called (a timer, a signal) so that no
    // exception leaves it: an escaping error is written to the log under the
    // given class and method, and shown unless the log hook took care of it.
    void RunGuarded(const char* className, const char* methodName, const std::function<void()>& code);

    // A file load or save waits for its worker with the events let in. What
    // comes meanwhile and cannot be done then (an open or a save from a
    // menu, a drop or a timer; the keys the user types) is put off, and runs
    // once no load or save waits, one piece at a time, in the order it came
    // (also after a load that failed), and once the command that loaded or
    // saved is over. A command among it also waits while a modal dialog
    // shows; a key does not, and one goes in while a command runs when a
    // dialog or a menu is up, so that the keys typed after one that opened
    // a dialog go into that dialog.
    bool StreamWaitRuns() const;
    bool HasPutOffWork() const { return !m_putOff.empty(); }
    // The command that runs loads or saves a file: from now until it is
    // over, keys typed into the document window wait, also while it lets
    // events in before and after its load or save (a save takes the text as
    // it is when it starts, and a key after it runs after it). A dialog
    // that the command shows takes its own keys.
    void HoldKeysUntilCommandEnds();
    bool KeysWaitForCommand() const { return m_keyHoldLevel > 0; }
    // Whether the work put off (still to come back) is keys and nothing
    // else: no command among them waits for a dialog to close.
    bool HasOnlyPutOffKeys() const;
    // ready, when given, is asked before the work runs, as long as it
    // answers false (while the window the work needs gets ready).
    void PutOff(std::function<void()> work, bool command, std::function<bool()> ready = {});

private:
    class TSinkAdapter : public IEventSink
    {
    public:
        explicit TSinkAdapter(TOvEventHandler& owner) : m_owner(owner) {}
        int HandleEvent(QObject* sender, int id, const TEventArgs& args) override;

    private:
        TOvEventHandler& m_owner;
    };

    void ReportException(const QString& exceptionClass, const QString& message, const QString& className,
                         const QString& methodName);
    void CloseForSeriousError();
    void DisableRegularExpressions();
    QString SyntaxFileName(const QString& className) const;

    void TimerFired(TDispatcherTimer timer);
    void FocusTimerTimer();
    void FileCheckTimerTimer();
    void TabPopupTimerTimer();
    void ProcParseTimerTimer();
    void PageTimerTimer();
    void GotoLineTimerTimer();
    void FocusControlTimerTimer();
    void StatusTimerTimer();
    void ExtensionTimerTimer();
    void FireDeferredEvent();
    void RunPutOffWork();

    // Defaults for services the caller left null.
    std::unique_ptr<IClock> m_ownClock;
    std::unique_ptr<IShellService> m_ownShell;
    std::unique_ptr<ITimerFactory> m_ownTimers;
    std::unique_ptr<IMainWindow> m_ownMainWindow;
    std::unique_ptr<IPageAccess> m_ownPages;
    std::unique_ptr<IHighlightingManager> m_ownHighlighting;
    std::unique_ptr<IProjectAccess> m_ownProjects;
    TDispatchServices m_services;
    std::unique_ptr<TDialogHandler> m_dialogHandler;

    TCommandTable m_commands;
    TDispatcherState m_state;
    int m_nesting = 0;
    bool m_busy = false;
    // The nesting level of the command that keys wait for; 0 for none.
    int m_keyHoldLevel = 0;

    QString m_dataFolder;
    QStringList m_tempFiles;
    QStringList m_tools;

    std::array<std::unique_ptr<IOneShotTimer>, DispatcherTimerCount> m_timers;
    int m_deferredKind = 0;
    int m_deferredId = 0;
    int m_storedLineColor = -1;
    QPointer<QObject> m_controlToFocus;

    struct TPutOffWork
    {
        std::function<void()> Work;
        bool Command = false;
        std::function<bool()> Ready;
    };
    std::deque<TPutOffWork> m_putOff;
    QTimer m_putOffTimer;

    TSinkAdapter m_sink{*this};
    QPointer<TBrnLogger> m_hookedLogger;
    // Entries the log hook dropped so far, and whether it runs.
    int m_entriesDropped = 0;
    bool m_inLogHook = false;
};
