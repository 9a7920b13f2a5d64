/*
 * Routes numbered commands to their registered handlers and keeps the state around them: nesting
 * depth, timers, one deferred event and a queue of put-off work. The entry points look a handler
 * up in a table of their own and call it inside a frame that counts it in and out; the core's
 * event sink and several timers come in through the same entry points. Timer handlers and queued
 * work run under a guard that turns an exception into a report. That report goes through the
 * logger, whose hook may deal with it instead. Once shutdown is flagged, timers and new work are
 * refused.
 */
#include "app/dispatch/OvEventHandlerU.h"

#include "app/commands/ProjectCommands.h"

#include "app/commands/Commands.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/DesktopShellService.h"
#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "platform/ui/Dialogs.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace {

// Stands in when no window was given. It keeps real flags, because StreamWaitRuns and
// CloseForSeriousError use them without asking, and reports its creation as unfinished, so a
// serious error takes the branch without a query, which does nothing here.
class TNoMainWindow : public IMainWindow
{
public:
    TMainWindowFlags& Flags() override { return m_flags; }
    bool CreationFinished() const override { return false; }
    void RequestClose() override {}
    void CloseWithoutQuery() override {}
    void PopupTabMenu() override {}

private:
    TMainWindowFlags m_flags;
};

class TNoHighlighting : public IHighlightingManager
{
public:
    void ReplaceSyntaxDoc(const QString&, const TXMLSyntaxDoc&) override {}
    void SetMemoHighlight(IEditorAccess&) override {}
    void RemoveMemoHighlight(IEditorAccess&, bool) override {}
};

// Counts a command in and out, also when it throws.
class TEventFrame
{
public:
    TEventFrame(TOvEventHandler& dispatcher, TEventId id) : m_dispatcher(dispatcher), m_id(id)
    {
        m_dispatcher.BeginEvent(id);
    }
    ~TEventFrame() { m_dispatcher.EndEvent(m_id); }
    TEventFrame(const TEventFrame&) = delete;
    TEventFrame& operator=(const TEventFrame&) = delete;

private:
    TOvEventHandler& m_dispatcher;
    TEventId m_id;
};

// A service the caller did not give is one of the dispatcher's own.
template <typename TImpl, typename TService>
void UseOrOwn(TService*& service, std::unique_ptr<TService>& own)
{
    if (service)
        return;
    own = std::make_unique<TImpl>();
    service = own.get();
}

// Gives the method name under which RunGuarded reports an exception from a timer, so it has to
// stay in step with the switch in TimerFired.
const char* TimerMethodName(TDispatcherTimer timer)
{
    switch (timer) {
    case TDispatcherTimer::Focus: return "FocusTimerTimer";
    case TDispatcherTimer::FileCheck: return "FileCheckTimerTimer";
    case TDispatcherTimer::TabPopup: return "TabPopupTimerTimer";
    case TDispatcherTimer::ProcParse: return "ProcParseTimerTimer";
    case TDispatcherTimer::Page: return "PageTimerTimer";
    case TDispatcherTimer::GotoLine: return "GotoLineTimerTimer";
    case TDispatcherTimer::FocusControl: return "FocusControlTimerTimer";
    case TDispatcherTimer::Status: return "StatusTimerTimer";
    case TDispatcherTimer::ExtensionLoad: return "ExtensionTimerTimer";
    case TDispatcherTimer::Deferred: return "FireDeferredEvent";
    }
    return "";
}

} // namespace

TOvEventHandler::TOvEventHandler(TDispatchServices services, QObject* parent) : QObject(parent), m_services(services)
{
    // From here on these pointers are set, given or owned, which is why RequestTimer and
    // StreamWaitRuns use theirs without a null check.
    UseOrOwn<TSystemClock>(m_services.Clock, m_ownClock);
    UseOrOwn<TDesktopShellService>(m_services.Shell, m_ownShell);
    UseOrOwn<TQtTimerFactory>(m_services.Timers, m_ownTimers);
    UseOrOwn<TNoMainWindow>(m_services.MainWindow, m_ownMainWindow);
    UseOrOwn<TNoPages>(m_services.Pages, m_ownPages);
    UseOrOwn<TNoHighlighting>(m_services.Highlighting, m_ownHighlighting);
    // The program's own projects: the list of open projects and their tree.
    if (!m_services.Projects) {
        // Unlike the services above, this one is built from the dispatcher itself, so UseOrOwn,
        // which constructs without arguments, cannot make it.
        m_ownProjects = NewProjectAccess(*this);
        m_services.Projects = m_ownProjects.get();
    }

    m_dataFolder = GetAppDataFolder();
    RegisterAllCommands(m_commands);
    m_putOffTimer.setSingleShot(true);
    connect(&m_putOffTimer, &QTimer::timeout, this, &TOvEventHandler::RunPutOffWork);

    // A sink that is already installed stays. The destructor makes the matching test and clears
    // the global only if it still points to this dispatcher's own sink.
    if (!EventSink)
        EventSink = &m_sink;
    if (BrnLogger)
        InstallLogHook(BrnLogger);
}

TOvEventHandler::~TOvEventHandler()
{
    // Timers first: none may fire into a dispatcher that is half gone.
    FreeTimers();
    if (EventSink == &m_sink)
        EventSink = nullptr;
    // The hook's lambda holds this dispatcher's address, so it must not stay in a logger that
    // lives on.
    if (m_hookedLogger)
        m_hookedLogger->OnLogError = nullptr;
}

// ---------------------------------------------------------------------------
// Entry points

int TOvEventHandler::HandleEvent(QObject* sender, TEventId id, TMainArgs args)
{
    // The frame lasts until the handler has returned or thrown, so commands that a handler sends
    // in turn are counted one level deeper. An id without a handler answers 0.
    TEventFrame frame(*this, id);
    if (const TMainHandler* handler = m_commands.FindMain(id))
        return (*handler)(*this, sender, id, args);
    return 0;
}

int TOvEventHandler::HandleViewEvent(QObject* sender, TEventId id, TViewArgs args)
{
    TEventFrame frame(*this, id);
    if (const TViewHandler* handler = m_commands.FindView(id))
        return (*handler)(*this, sender, id, args);
    return 0;
}

int TOvEventHandler::HandleExtensionEvent(QObject* sender, TEventId id, QString& out, TExtArgs args)
{
    TEventFrame frame(*this, id);
    if (const TExtHandler* handler = m_commands.FindExt(id))
        return (*handler)(*this, sender, id, out, args);
    return 0;
}

int TOvEventHandler::HandleExtensionEvent(QObject* sender, TEventId id, TExtArgs args)
{
    QString out;
    // For callers with no use for the text result: it is collected in a local string and dropped.
    return HandleExtensionEvent(sender, id, out, std::move(args));
}

int TOvEventHandler::HandleSearchEvent(QObject* sender, TEventId id, TSearchRequest request)
{
    TEventFrame frame(*this, id);
    if (const TSearchHandler* handler = m_commands.FindSearch(id))
        return (*handler)(*this, sender, id, request);
    return 0;
}

void TOvEventHandler::BeginEvent(TEventId)
{
    ++m_nesting;
    m_busy = true;
}

void TOvEventHandler::EndEvent(TEventId)
{
    --m_nesting;
    m_busy = false;
    // The hold ends with the command that asked for it, not with one nested inside. Asked for at
    // depth 2, it survives a nested command going from 3 to 2, and is lifted when the depth falls
    // to 1.
    if (m_nesting < m_keyHoldLevel)
        m_keyHoldLevel = 0;
}

int TOvEventHandler::TSinkAdapter::HandleEvent(QObject* sender, int id, const TEventArgs& args)
{
    // Core services pass plain numbers; I1 and I4 carry objects on this side
    // and no core service sends one, so they are not passed on.
    const auto eventId = static_cast<TEventId>(static_cast<std::uint16_t>(id));
    switch (EventEntry(id)) {
    case TEventEntry::Main:
        return m_owner.HandleEvent(sender, eventId,
                                   {.S = args.S, .I2 = args.I2, .I3 = args.I3, .J1 = args.J1, .J2 = args.J2, .J3 = args.J3});
    case TEventEntry::View:
        return m_owner.HandleViewEvent(sender, eventId,
                                       {.I1 = args.I1, .I2 = args.I2, .S1 = args.S, .J1 = args.J1, .J2 = args.J2});
    case TEventEntry::Ext:
        return m_owner.HandleExtensionEvent(sender, eventId, {.S = args.S, .I1 = args.I1, .I2 = args.I2});
    case TEventEntry::Search:
    case TEventEntry::None:
        break;
    }
    return 0;
}

// Prefers the editor the sender belongs to, so an event from a view that is not active still acts
// on that view. Otherwise the active editor is taken, which may be null.
IEditorAccess* TOvEventHandler::TargetEditor(QObject* sender) const
{
    if (IEditorAccess* editor = Pages().EditorOf(sender))
        return editor;
    return Pages().ActiveEditor();
}

// ---------------------------------------------------------------------------
// Timers

bool TOvEventHandler::RequestTimer(TDispatcherTimer timer, int milliseconds)
{
    if (m_state.ShuttingDown)
        return false;
    auto& slot = m_timers[static_cast<size_t>(timer)];
    // A timer is made at its first request and then reused; the handler keeps which timer it is,
    // so all of them share TimerFired.
    if (!slot) {
        slot = m_services.Timers->CreateTimer();
        slot->SetHandler([this, timer] { TimerFired(timer); });
    }
    // A repeated request begins the countdown anew with the latest interval: 100 ms asked for at 0
    // and again at 60 fires once, at 160.
    slot->Stop();
    slot->SetInterval(milliseconds);
    slot->Start();
    return true;
}

// Null until the timer has been requested for the first time, and again after FreeTimers.
IOneShotTimer* TOvEventHandler::Timer(TDispatcherTimer timer) const
{
    return m_timers[static_cast<size_t>(timer)].get();
}

void TOvEventHandler::FreeTimers()
{
    for (auto& timer : m_timers)
        timer.reset();
}

// ---------------------------------------------------------------------------
// Dialogs

TDialogHandler& TOvEventHandler::GetDialogHandler()
{
    if (!m_dialogHandler)
        m_dialogHandler = std::make_unique<TDialogHandler>();
    return *m_dialogHandler;
}

void TOvEventHandler::FreeDialogHandler()
{
    if (!m_dialogHandler)
        return;
    // The dialogs are released while their handler still exists. A later GetDialogHandler makes a
    // new one.
    m_dialogHandler->FreeDialogs();
    m_dialogHandler.reset();
}

bool TOvEventHandler::DeferEvent(int kind, int id, int milliseconds)
{
    if (m_state.ShuttingDown)
        return false;
    // Kind is cut to 8 bits and id to 16, so 0x12345 becomes 0x2345. There is one slot and one
    // timer: a second call before the timer fires replaces the first event.
    m_deferredKind = kind & 0xFF;
    m_deferredId = id & 0xFFFF;
    return RequestTimer(TDispatcherTimer::Deferred, milliseconds);
}

void TOvEventHandler::TimerFired(TDispatcherTimer timer)
{
    // Each handler stops its own timer before it acts, so a series of
    // requests fires once.
    if (IOneShotTimer* own = Timer(timer))
        own->Stop();
    // Shutdown may have begun after the timer was started, so the test in RequestTimer is not
    // enough on its own.
    if (m_state.ShuttingDown)
        return;
    RunGuarded("TOvEventHandler", TimerMethodName(timer), [this, timer] {
        switch (timer) {
        case TDispatcherTimer::Focus: FocusTimerTimer(); break;
        case TDispatcherTimer::FileCheck: FileCheckTimerTimer(); break;
        case TDispatcherTimer::TabPopup: TabPopupTimerTimer(); break;
        case TDispatcherTimer::ProcParse: ProcParseTimerTimer(); break;
        case TDispatcherTimer::Page: PageTimerTimer(); break;
        case TDispatcherTimer::GotoLine: GotoLineTimerTimer(); break;
        case TDispatcherTimer::FocusControl: FocusControlTimerTimer(); break;
        case TDispatcherTimer::Status: StatusTimerTimer(); break;
        case TDispatcherTimer::ExtensionLoad: ExtensionTimerTimer(); break;
        case TDispatcherTimer::Deferred: FireDeferredEvent(); break;
        }
    });
}

void TOvEventHandler::FocusTimerTimer()
{
    HandleEvent(nullptr, TEventId::evFocusEditor);
}

void TOvEventHandler::FileCheckTimerTimer()
{
    HandleEvent(nullptr, TEventId::evCheckFileChanged);
}

void TOvEventHandler::TabPopupTimerTimer()
{
    MainWindow().PopupTabMenu();
}

void TOvEventHandler::ProcParseTimerTimer()
{
    HandleEvent(nullptr, TEventId::evParseProcedures);
}

void TOvEventHandler::PageTimerTimer()
{
    Pages().EnablePageTimer();
}

void TOvEventHandler::GotoLineTimerTimer()
{
    HandleViewEvent(nullptr, TEventId::evGotoLine, {.J1 = m_storedLineColor});
}

void TOvEventHandler::FocusControlTimerTimer()
{
    // The stored target is copied and cleared before the focus moves, so a target set by code that
    // reacts to the focus change is not wiped out. The QPointer reads null if the control has been
    // destroyed meanwhile, and the cast then gives null too.
    QPointer<QObject> control = m_controlToFocus;
    m_controlToFocus.clear();
    auto* widget = qobject_cast<QWidget*>(control.data());
    if (widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus)
        widget->setFocus();
}

void TOvEventHandler::StatusTimerTimer()
{
    HandleViewEvent(nullptr, TEventId::evSetStatusText);
}

void TOvEventHandler::ExtensionTimerTimer()
{
    // The extension manager is made here, once the window is up, and then
    // loads the extensions and their bar.
    ExtensionManagerFrm();
    HandleExtensionEvent(nullptr, TEventId::evLoadExtensions);
}

void TOvEventHandler::FireDeferredEvent()
{
    const auto id = static_cast<TEventId>(static_cast<std::uint16_t>(m_deferredId));
    // The kind chooses the entry point: 0 main, 1 view, 2 extension. Other values are dropped
    // without a message.
    switch (m_deferredKind) {
    case 0: HandleEvent(nullptr, id); break;
    case 1: HandleViewEvent(nullptr, id); break;
    case 2: HandleExtensionEvent(nullptr, id); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Errors

void TOvEventHandler::InstallLogHook(TBrnLogger* logger)
{
    // One logger at a time carries the hook, so the former one is released before another takes
    // over. Passing null only unhooks.
    if (m_hookedLogger && m_hookedLogger != logger)
        m_hookedLogger->OnLogError = nullptr;
    m_hookedLogger = logger;
    if (!logger)
        return;
    logger->OnLogError = [this](TBrnLogger* sender, const QString& exceptionClass, const QString& message,
                                const QString& methodName, bool& doLog) {
        LogErrorHandler(sender, exceptionClass, message, methodName, doLog);
    };
}

void TOvEventHandler::LogErrorHandler(TBrnLogger*, const QString& exceptionClass, const QString& message,
                                      const QString& methodName, bool& doLog)
{
    // An error made while the hook itself acts (saving the syntax file,
    // applying the highlighting again) is written like any other, so one bad
    // definition cannot raise message after message.
    if (m_inLogHook)
        return;
    // An access violation counts as serious only in CloseBtnClick, while in FormCreate and
    // FormShow any class does. Serious is tested first: an ERegExpr error raised in FormShow
    // closes the application rather than switching the expressions off.
    const bool serious = (exceptionClass == u"EAccessViolation" && methodName == u"CloseBtnClick") ||
                         methodName == u"FormCreate" || methodName == u"FormShow";
    const bool regExpr = !serious && exceptionClass.contains(u"ERegExpr");
    if (!serious && !regExpr)
        return;

    // The hook takes the entry over: it is kept out of the log and counted, and ReportException
    // reads that count to learn that the user has already had a message.
    doLog = false;
    ++m_entriesDropped;
    m_inLogHook = true;
    // Nothing may escape from here: the caller is the logger, and the flag set above has to be
    // reset below or later errors would no longer be handled.
    try {
        if (serious) {
            ShowMessageDlg(QStringLiteral("Closing application because of a serious error..."), mtError, mbOK, 0,
                           QStringLiteral("INTERNAL ERROR!"));
            CloseForSeriousError();
        } else {
            ShowMessageDlg(QStringLiteral("The Definitions of the Regular Expressions are not correct.\r\n"
                                          "Please Re-define the Regular Expressions.\r\n"
                                          "Orvanta will Disable the Regular Expressions for now.\r\n\r\n") +
                               message,
                           mtError, mbOK, 0, QStringLiteral("Regular Expression Error!"));
            DisableRegularExpressions();
        }
    } catch (const std::exception& error) {
        // Written while the hook still runs, so it is written as it is.
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TOvEventHandler"), QStringLiteral("LogErrorHandler"));
    } catch (...) {
    }
    m_inLogHook = false;
}

void TOvEventHandler::CloseForSeriousError()
{
    // The close goes the ordinary way, so that modified documents are offered
    // for saving and shutdown cleans up; the window must not hide in the tray
    // instead. A window that has not finished its creation holds nothing yet
    // and closes at once.
    IMainWindow& window = MainWindow();
    window.Flags().ExitFromTray = true;
    if (window.CreationFinished())
        window.RequestClose();
    else
        window.CloseWithoutQuery();
}

QString TOvEventHandler::SyntaxFileName(const QString& className) const
{
    if (MemoFileHandler)
        return MemoFileHandler->GetSyntaxDocFileName(className);
    // Without the global handler, a temporary one on the data folder works out the name.
    return TBrnMemoFileHandler(m_dataFolder).GetSyntaxDocFileName(className);
}

void TOvEventHandler::DisableRegularExpressions()
{
    IEditorAccess* editor = Pages().ActiveEditor();
    if (!editor)
        return;
    // With no active editor or no syntax document there is nothing to switch off, and the method
    // ends without changing anything.
    const std::optional<TXMLSyntaxDoc> doc = editor->SyntaxDoc();
    if (!doc)
        return;
    // An editor without a document class counts as TXT, for the file name as well as for the
    // manager's entry, so both change the same definition.
    QString className = editor->DocClassName();
    if (className.isEmpty())
        className = QStringLiteral("TXT");

    doc->SetRegularExpressions(false);
    try {
        doc->Document()->SaveToFile(SyntaxFileName(className));
    } catch (const std::exception& error) {
        // Switched off for this run at least; the user learns why it will be
        // back after a restart.
        ShowMessageDlg(QString::fromLocal8Bit(error.what()), mtError, mbOK);
    }
    Highlighting().ReplaceSyntaxDoc(className, *doc);
    // The mark is cleared before the command is sent, so that the command does not meet an editor
    // that already counts as highlighted.
    editor->SetHighlightingApplied(false);
    HandleEvent(editor->Object(), TEventId::evApplyHighlighting);
}

void TOvEventHandler::ReportException(const QString& exceptionClass, const QString& message, const QString& className,
                                      const QString& methodName)
{
    // If the hook took the entry over, the count has gone from, say, 3 to 4 and no second box
    // appears. If it is still 3, or there is no logger, the message is shown here.
    const int droppedBefore = m_entriesDropped;
    if (BrnLogger)
        BrnLogger->LogError(message, exceptionClass, className, methodName);
    if (m_entriesDropped == droppedBefore)
        ShowMessageDlg(message, mtError, mbOK);
}

bool TOvEventHandler::StreamWaitRuns() const
{
    return m_services.MainWindow->Flags().Streaming;
}

void TOvEventHandler::HoldKeysUntilCommandEnds()
{
    // The first request fixes the level, and a deeper command asking again does not move it.
    // Outside a command there is no end to wait for, so nothing is held.
    if (m_keyHoldLevel == 0 && m_nesting > 0)
        m_keyHoldLevel = m_nesting;
}

bool TOvEventHandler::HasOnlyPutOffKeys() const
{
    // An empty queue gives false, since none_of alone would be true for it; two keys give true,
    // and a key and a command false.
    return !m_putOff.empty() &&
           std::none_of(m_putOff.begin(), m_putOff.end(), [](const TPutOffWork& work) { return work.Command; });
}

void TOvEventHandler::PutOff(std::function<void()> work, bool command, std::function<bool()> ready)
{
    if (m_state.ShuttingDown || !work)
        return;
    m_putOff.push_back({std::move(work), command, std::move(ready)});
    // A timer that is already running is left alone, even if it is a 50 ms retry for the front
    // piece: new work joins the end and has to wait its turn anyway.
    if (!m_putOffTimer.isActive())
        m_putOffTimer.start(0);
}

void TOvEventHandler::RunPutOffWork()
{
    // How often waiting work looks whether it may run.
    constexpr int kRetryMs = 50;
    if (m_state.ShuttingDown) {
        // Waiting work is dropped without being run, since it may refer to things that shutdown
        // takes away.
        m_putOff.clear();
        return;
    }
    if (m_putOff.empty())
        return;
    // A command waits for the end of the command that runs and of a modal
    // dialog; a key too, unless a dialog or a menu is up to take it (one an
    // earlier key opened).
    const bool command = m_putOff.front().Command;
    const bool dialogUp = QApplication::activeModalWidget() || QApplication::activePopupWidget();
    // Only the front piece is looked at, so a key never overtakes a command queued before it.
    // Inside a running command with a dialog up, a key goes ahead and a command waits; with no
    // dialog both wait; with a dialog up and no command running, only the key goes ahead. Ready is
    // asked last, once nothing else stands in the way.
    if (StreamWaitRuns() || (command ? m_nesting > 0 || dialogUp : m_nesting > 0 && !dialogUp) ||
        (m_putOff.front().Ready && !m_putOff.front().Ready())) {
        m_putOffTimer.start(kRetryMs);
        return;
    }
    // The piece is moved out and removed before it runs: it may put off more work, or open a
    // dialog whose event loop calls this method again, and that call must find the next piece at
    // the front.
    const std::function<void()> work = std::move(m_putOff.front().Work);
    m_putOff.pop_front();
    // The next piece from the next turn of the event loop: one that a piece
    // runs (a dialog's) included.
    if (!m_putOff.empty())
        m_putOffTimer.start(0);
    RunGuarded("TOvEventHandler", "RunPutOffWork", work);
}

// Runs code called straight from the event loop, where an exception must not get out. The catch
// blocks only note class and text; the report is made after them, in a try of its own, because
// showing a message or writing the log can throw as well.
void TOvEventHandler::RunGuarded(const char* className, const char* methodName, const std::function<void()>& code)
{
    QString errorClass;
    QString message;
    try {
        code();
        return;
    } catch (const std::exception& error) {
        errorClass = ExceptionClassName(error);
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // What was thrown is not a std::exception, so there is no text to read and fixed words
        // take its place.
        errorClass = QStringLiteral("Exception");
        message = QStringLiteral("Unknown error");
    }
    try {
        ReportException(errorClass, message, QString::fromLatin1(className), QString::fromLatin1(methodName));
    } catch (...) {
        // Reporting failed as well; the event loop must still go on.
    }
}
