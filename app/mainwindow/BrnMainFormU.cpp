#include "app/mainwindow/BrnMainFormU.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/mail/MailFrameU.h"

#include "app/commands/ProjectCommands.h"
#include "app/commands/SearchCommands.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/ClipboardCapture.h"
#include "app/mainwindow/MainImages.h"
#include "app/mainwindow/MainUi.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/mainwindow/RequestQueue.h"
#include "app/mainwindow/SessionEnd.h"
#include "app/mainwindow/StatusBarU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/externaltools/OutputAppender.h"
#include "tools/bookmarks/BookMarkHandlerU.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/SearchResultFrameU.h"
#include "tools/macros/BrnMacroRecorder.h"
#include "platform/ui/CancelDlgU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

bool Starting = true;

namespace {

using enum TEventId;

// Drop modes of evOpenFile and evOpenFiles: a drop on the window, and one
// while a split editor has the focus.
constexpr int kDropMode = 262;
constexpr int kSplitDropMode = 263;

// When the window is shown but the window system never activates it (a
// desktop that keeps new windows from taking the focus), the start-up files
// still open after this long.
constexpr int kFirstActivationFallbackMs = 1000;

// The local files of a drop, in order.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

QDockWidget* DockSite(QMainWindow* window, const char* name, Qt::DockWidgetArea area, QWidget* content)
{
    auto* dock = new QDockWidget(window);
    dock->setObjectName(QLatin1String(name));
    content->setParent(dock);
    dock->setWidget(content);
    window->addDockWidget(area, dock);
    dock->hide();
    return dock;
}

} // namespace

TBrnMainForm::TBrnMainForm(const TMainFormContext& context, QWidget* parent)
    : QMainWindow(parent),
      m_dispatcher(*context.Dispatcher),
      m_tabs(context.Tabs),
      m_pages(context.Pages),
      m_arguments(context.Arguments)
{
    setObjectName(QStringLiteral("TBrnMainForm"));
    if (context.Flags) {
        m_flags = context.Flags;
    } else {
        m_ownFlags = std::make_unique<TMainWindowFlags>();
        m_flags = m_ownFlags.get();
    }
    m_requests = new TInstanceRequestQueue(
        [this] {
            return !Flags().FirstActivation && !m_closed && !QApplication::activeModalWidget() &&
                   m_dispatcher.NestingCount() == 0;
        },
        [this](const TInstanceRequest& request) { Guarded("ProcessCopyData", [&] { ProcessRequest(request); }); },
        this);

    BuildLayout();
    m_attach = context.Attach;
    if (m_attach)
        m_attach(this);
    try {
        FormCreate();
        StatusPanelEdges = ComputeStatusPanelEdges(StatusPanelWidths);
        m_creationFinished = true;
    } catch (...) {
        // Reported like every error; a window that could not be made is not
        // shown, and the program ends.
        m_creationFailed = true;
        m_dispatcher.RunGuarded("TBrnMainForm", "FormCreate", [] { throw; });
    }
}

TBrnMainForm::~TBrnMainForm()
{
    WaitStatusHook = nullptr;
    disconnect(m_clipboardLink);
    // Nothing may reach this window through the links or the key filter
    // once it is gone.
    if (m_attach)
        m_attach(nullptr);
    if (MessageHandler && MessageHandler->Context().MainWindow == this) {
        MessageHandler->Remove();
        MessageHandler->SetContext({});
    }
    // A recording or playback must not outlive the window it feeds.
    delete m_macroRecorder.data();
}

TMacroRecorder* TBrnMainForm::GetMacroRecorder()
{
    if (!m_macroRecorder) {
        auto* recorder = new TMacroRecorder(QCoreApplication::instance());
        recorder->SetOptions(roMouseRelative);
        recorder->SetPlaybackSpeed(pbFast);
        recorder->SetRecordingRange(rrApplication);
        recorder->OnPlaybackFinished = [](int) {
            if (MessageHandler)
                MessageHandler->MacroPlaybackFinished();
        };
        recorder->OnPlaybackCancelled = [](QObject*) {
            if (MessageHandler)
                MessageHandler->MacroPlaybackCancelled();
        };
        recorder->OnRecordFinished = [](QObject*) {
            if (MessageHandler)
                MessageHandler->MacroRecordFinished();
        };
        recorder->OnRecordCancelled = [](QObject*) {
            if (MessageHandler)
                MessageHandler->MacroRecordCancelled();
        };
        m_macroRecorder = recorder;
    }
    return MacroRecorderIfMade();
}

TMacroRecorder* TBrnMainForm::MacroRecorderIfMade() const
{
    return static_cast<TMacroRecorder*>(m_macroRecorder.data());
}

void TBrnMainForm::Guarded(const char* methodName, const std::function<void()>& code)
{
    m_dispatcher.RunGuarded("TBrnMainForm", methodName, code);
}

// ---------------------------------------------------------------------------
// Layout

void TBrnMainForm::BuildLayout()
{
    setWindowTitle(QStringLiteral("Orvanta - { Document1 }"));
    resize(788, 407);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The menus, bars, status bar and tool strip: their items are named
    // controls of the bar manager, which the commands switch by name.
    TBindingContext bindings;
    bindings.Dispatcher = &m_dispatcher;
    bindings.Form = this;
    // Find Next is F3's search again, Shift reversing it as with the key.
    bindings.WindowActions[QStringLiteral("SearchAgain")] = [](QAction*) {
        if (MessageHandler)
            MessageHandler->SearchAgain(QGuiApplication::keyboardModifiers() == Qt::ShiftModifier);
    };
    bindings.WindowActions[QStringLiteral("ShowClipboardPanel")] = [this](QAction*) { ShowClipboardPanel(); };
    // The three dock items show and hide their dock site.
    bindings.WindowActions[QStringLiteral("ToggleDock")] = [this](QAction* item) {
        const QString name = TBarManager::ItemName(item);
        QDockWidget* dock = name == u"ToggleLeftDockMenuItem"    ? dxLeftDockSite
                            : name == u"ToggleRightDockMenuItem" ? dxRightDockSite
                                                                 : dxBottomDockSite;
        if (dock)
            dock->setVisible(item->isChecked());
    };
    bindings.WindowActions[QStringLiteral("Minimize")] = [this](QAction*) { showMinimized(); };
    m_ui = std::make_unique<TMainUi>(this, bindings);

    SeparatorPanel = &m_ui->ToolStrip();
    SeparatorPanel->setParent(central);
    SeparatorPanel->hide();
    column->addWidget(SeparatorPanel);

    MailFrame_ = new TMailFrame(central);
    MailFrame_->hide();
    column->addWidget(MailFrame_);

    RightPanel = new QWidget(central);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto* document = new QVBoxLayout(RightPanel);
    document->setContentsMargins(0, 0, 0, 0);
    document->setSpacing(0);
    oTabSet = new TDocTabBar(RightPanel);
    oTabSet->setObjectName(QStringLiteral("oTabSet"));
    oTabSet->setFixedHeight(27);
    oTabSet->setDocumentMode(true);
    // The tab strip and the pages share a box of their own, whose direction
    // puts the strip on the side of the pages the preferences ask for.
    auto* strip = new QBoxLayout(QBoxLayout::TopToBottom);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(oTabSet);
    TopPanel = new QStackedWidget(RightPanel);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    strip->addWidget(TopPanel, 1);
    document->addLayout(strip, 1);
    CompareFrame_ = new TCompareFrame(RightPanel);
    CompareFrame_->hide();
    document->addWidget(CompareFrame_);
    column->addWidget(RightPanel, 1);
    setCentralWidget(central);
    m_ui->Bindings().SetTopPanel(TopPanel);

    // Not one of the pages: it lies under them and shows while none is open.
    EmbededCompanyLogo = new QLabel(QStringLiteral("brenmoor software"), TopPanel);
    EmbededCompanyLogo->setObjectName(QStringLiteral("EmbededCompanyLogo"));
    EmbededCompanyLogo->adjustSize();
    EmbededCompanyLogo->lower();

    dxMainStatusBar = &m_ui->StatusBar();
    setStatusBar(dxMainStatusBar);
    m_ui->BuildBars(this);
    TBarManager& bars = m_ui->Bars();
    bars.RegisterControl(oTabSet);
    bars.RegisterControl(EmbededCompanyLogo);
    bars.RegisterControl(MailFrame_);
    bars.RegisterControl(SeparatorPanel);

    dxLeftDockSite = DockSite(this, "dxLeftDockSite", Qt::LeftDockWidgetArea, new QWidget);
    dxRightDockSite = DockSite(this, "dxRightDockSite", Qt::RightDockWidgetArea, new QWidget);
    CMDMemo = new QPlainTextEdit;
    CMDMemo->setObjectName(QStringLiteral("CMDMemo"));
    CMDMemo->setReadOnly(true);
    new TOutputAppender(CMDMemo);
    dxBottomDockSite = DockSite(this, "dxBottomDockSite", Qt::BottomDockWidgetArea, CMDMemo);
    SearchResultFrame = new TSearchResultFrame(SearchHostOf(m_dispatcher));
    SearchResultFrame->setObjectName(QStringLiteral("SearchResultFrame"));
    SearchDP = DockSite(this, "SearchDP", Qt::BottomDockWidgetArea, SearchResultFrame);
    SearchDP->setWindowTitle(QStringLiteral("Search Results"));
    tabifyDockWidget(dxBottomDockSite, SearchDP);
    // The wait window's message also stands in the status bar.
    WaitStatusHook = [this](const QString& text) {
        m_dispatcher.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text});
    };
    // The bookmark panel, a tab beside the Output panel.
    if (BookMarkHandler) {
        BookmarkFrame_ = new TBookmarker(*BookMarkHandler);
        BookmarkFrame_->Popup = bars.Popup(QStringLiteral("BookmarkTabPopup"));
        BookMarksDP = DockSite(this, "BookMarksDP", Qt::BottomDockWidgetArea, BookmarkFrame_);
        BookMarksDP->setWindowTitle(QStringLiteral("BookMarks"));
        tabifyDockWidget(dxBottomDockSite, BookMarksDP);
        BookmarkFrame_->PanelVisible = [dock = QPointer<QDockWidget>(BookMarksDP)] { return dock && dock->isVisible(); };
    }

    // The tab strip: a double click closes the page, a right click opens the
    // tab menu (shortly after, when the click has been handled) for the tab
    // under the mouse.
    connect(oTabSet, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            Guarded("oTabSetTabDblClick", [this] { m_dispatcher.HandleEvent(nullptr, evClosePage); });
    });
    oTabSet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(oTabSet, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded("oTabSetTabRightClick", [&] {
            const int index = oTabSet->tabAt(at);
            if (index < 0)
                return;
            oTabSet->setCurrentIndex(index);
            m_dispatcher.HandleEvent(nullptr, evTabPopupDeferred);
        });
    });
    EmbededCompanyLogo->setMouseTracking(true);
    EmbededCompanyLogo->installEventFilter(this);

    // The floating selection popup restarts the page's timer when it floats
    // again; the customising dialog holds it while items go onto it.
    if (QToolBar* popup = bars.Bar(QStringLiteral("dxBarManagerBar4")))
        connect(popup, &QToolBar::topLevelChanged, this, [this](bool floating) {
            if (floating)
                Guarded("dxBarManagerBarDockingStyleChange",
                        [this] { m_dispatcher.HandleEvent(nullptr, evPageTimerDeferred); });
        });
    bars.OnItemAddedToBar = [this](const QString& bar, const QString&) {
        if (bar == u"dxBarManagerBar4" && m_pages && Bars().IsVisible(bar))
            m_pages->SelectionPopup().SetBlocked(true);
    };
    bars.OnHideCustomizingForm = [this] {
        if (m_pages && Bars().IsVisible(QStringLiteral("dxBarManagerBar4")))
            m_pages->SelectionPopup().SetBlocked(false);
    };

    dxStayOnTopPopupItem = bars.Item(QStringLiteral("dxStayOnTopPopupItem"));
    connect(dxStayOnTopPopupItem, &QAction::toggled, this, [this](bool on) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // A window whose flags change is hidden until it is shown again.
        if (shown)
            show();
    });
}

// ---------------------------------------------------------------------------
// Creation

void TBrnMainForm::FormCreate()
{
    Flags().FirstActivation = true;
    SkipFileCheck = true;

    setAcceptDrops(true);
    if (m_tabs)
        m_tabs->SetTabSet(oTabSet);
    // The program's keys and wheel go through the message filter first,
    // whatever has the focus.
    if (MessageHandler) {
        TMessageHandlerContext filter = MessageHandler->Context();
        filter.Dispatcher = &m_dispatcher;
        filter.Bars = &Bars();
        filter.TabBar = oTabSet;
        filter.MainWindow = this;
        // The find-next key, type-ahead search and the search dialog.
        static std::unique_ptr<TSearchMessageTools> searchTools;
        searchTools = std::make_unique<TSearchMessageTools>(&m_dispatcher);
        filter.Tools = searchTools.get();
        MessageHandler->SetContext(filter);
        MessageHandler->Install();
        MessageFilter = MessageHandler;
        m_dispatcher.OnResetSpellPopup = [] {
            if (MessageHandler)
                MessageHandler->ResetSpellPopupCounters();
        };
    }
    HelpFile = m_dispatcher.DataFolder() + QStringLiteral("HelpFiles/index.html");
    MailFrame_->setFixedHeight(0);

    TOvEventHandler& d = m_dispatcher;
    d.HandleEvent(nullptr, evLoadToolbarLayout);
    d.HandleViewEvent(nullptr, evUpdateTrayIcon, {.I1 = 1, .I2 = GeneralPrefs && GeneralPrefs->ShowTrayIcon ? 1 : 0});
    d.HandleViewEvent(this, evApplyLayoutStyle);
    d.HandleViewEvent(this, evRestoreWindowBounds);
    ParseCommandLine(m_arguments);
    d.HandleEvent(nullptr, evHookSpellChecker);
    d.HandleEvent(nullptr, evLoadResourceLibrary);
    d.HandleViewEvent(nullptr, evSetNewMenuIcons);
    d.HandleViewEvent(nullptr, evFillSyntaxMenu);
    d.HandleViewEvent(nullptr, evApplyTheme);

    m_clipboardLink = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                              &TBrnMainForm::OnClipboardChanged);
}

void TBrnMainForm::ParseCommandLine(const QStringList& arguments)
{
    StartupFiles.clear();
    for (const QString& argument : arguments)
        if (argument != u"-f")
            StartupFiles << argument;
}

// ---------------------------------------------------------------------------
// Activation

bool TBrnMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !InActivate && !m_closed) {
        InActivate = true;
        struct TClear
        {
            TBrnMainForm& Form;
            ~TClear()
            {
                Form.InActivate = false;
                Form.SkipFileCheck = false;
            }
        } clear{*this};
        if (Flags().FirstActivation)
            Guarded("FormActivate", [this] { FormActivate(); });
        Flags().FirstActivation = false;
        Starting = false;
        Guarded("WMActivate", [this] { ActivationSteps(); });
    }
    return QMainWindow::event(event);
}

void TBrnMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    QTimer::singleShot(kFirstActivationFallbackMs, this, [this] {
        if (!Flags().FirstActivation || InActivate || m_closed)
            return;
        InActivate = true;
        Guarded("FormActivate", [this] { FormActivate(); });
        Flags().FirstActivation = false;
        Starting = false;
        InActivate = false;
        SkipFileCheck = false;
    });
}

void TBrnMainForm::FormActivate()
{
    TOvEventHandler& d = m_dispatcher;
    d.HandleViewEvent(nullptr, evUpdateFileMenu);
    // A start-up file whose open fails with an error is reported, and the
    // start goes on as after any failed open.
    int opened = 2;
    Guarded("FormActivate", [&] {
        if (StartupFiles.size() == 1) {
            opened = d.HandleEvent(nullptr, evOpenFile, {.S = StartupFiles.first()});
        } else if (StartupFiles.size() > 1) {
            QStringList files = StartupFiles;
            opened = d.HandleEvent(nullptr, evOpenFiles, {.I4 = &files});
        }
    });
    if (StartupFiles.isEmpty() || opened != 0)
        d.HandleEvent(TopPanel, evNewDocument, {.I2 = 1});
    d.HandleExtensionEvent(nullptr, evLoadExtensionsDeferred);
    d.HandleEvent(nullptr, evDeferEvent, {.J1 = 100, .J2 = 1, .J3 = int(evToggleSeparatorPanel)});
    d.HandleEvent(nullptr, evCreateCaptureFrame);
}

void TBrnMainForm::ActivationSteps()
{
    TOvEventHandler& d = m_dispatcher;
    d.HandleViewEvent(nullptr, evShowFontSelector, {.I1 = 0});
    if (!Flags().FirstActivation)
        raise();
    if (!SkipFileCheck && m_pages && m_pages->Count() > 0)
        d.HandleEvent(nullptr, evCheckFileChangedDeferred);
    d.HandleEvent(nullptr, evFocusEditor);
}

// ---------------------------------------------------------------------------
// Size, position, state

void TBrnMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_creationFinished)
        Guarded("FormResize", [this] { FormResize(); });
}

void TBrnMainForm::FormResize()
{
    StatusPanelWidths[WideStatusPanel] =
        WideStatusPanelWidth(width(), StatusPanelEdges, StatusPanelWidths[WideStatusPanel]);
    UpdateStatusPanelEdges(StatusPanelEdges, StatusPanelWidths);
    dxMainStatusBar->SetPanelWidths(StatusPanelWidths);
    m_dispatcher.HandleViewEvent(nullptr, evPlaceLogo);
}

void TBrnMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The active editor's completion popup does not follow the window.
    if (m_pages)
        if (TBrnCustomMemo* editor = m_pages->GetActiveMemo())
            editor->HideCodeCompletion();
}

void TBrnMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (!m_creationFinished)
        return;
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
        // evApplyTheme changes colours itself; what it causes is not passed on.
        if (!m_applyingTheme)
            Guarded("ApplyThemeColors", [this] { ApplyThemeColors(); });
        break;
    case QEvent::WindowStateChange:
        Guarded("WMSysCommand",
                [this, event] { OnWindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState()); });
        break;
    default:
        break;
    }
}

void TBrnMainForm::OnWindowStateChanged(Qt::WindowStates oldState)
{
    // The commands below change the state again.
    if (m_changingState)
        return;
    m_changingState = true;
    struct TDone
    {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{m_changingState};

    const Qt::WindowStates now = windowState();
    TMainWindowFlags& flags = Flags();
    if ((now & Qt::WindowMinimized) && !(oldState & Qt::WindowMinimized)) {
        flags.StateMaximized = false;
        flags.StateNormal = false;
        flags.StateMinimized = true;
    } else if ((oldState & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
        const bool wasMinimized = flags.StateMinimized;
        flags.StateMinimized = false;
        flags.StateMaximized = (now & Qt::WindowMaximized) != 0;
        flags.StateNormal = !flags.StateMaximized;
        if (wasMinimized && (now & Qt::WindowMaximized))
            m_dispatcher.HandleViewEvent(nullptr, evMaximize, {.I1 = 1});
        else
            m_dispatcher.HandleViewEvent(nullptr, evRestoreWindow, {.I1 = 1});
        RestoreMaximized = false;
        // The application's restore: the editor takes the keys again.
        if (MessageHandler)
            MessageHandler->AppRestore(this);
    } else {
        flags.StateMaximized = (now & Qt::WindowMaximized) != 0;
        flags.StateNormal = !flags.StateMaximized && !(now & Qt::WindowMinimized);
    }
}

void TBrnMainForm::BringAppToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isHidden())
        show();
    // The token of the start that asked lets the desktop give this window
    // the focus.
    const bool token = !m_activationToken.isEmpty();
    if (token)
        qputenv("XDG_ACTIVATION_TOKEN", m_activationToken.toUtf8());
    raise();
    activateWindow();
    if (token)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

void TBrnMainForm::ApplyThemeColors()
{
    m_applyingTheme = true;
    struct TDone
    {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{m_applyingTheme};
    m_dispatcher.HandleViewEvent(nullptr, evApplyTheme);
}

void TBrnMainForm::PopupTabMenu()
{
    if (QMenu* menu = Bars().Popup(QStringLiteral("TabPopup")))
        menu->popup(QCursor::pos());
}

void TBrnMainForm::ToggleStayOnTop()
{
    dxStayOnTopPopupItem->setChecked(!dxStayOnTopPopupItem->isChecked());
}

bool TBrnMainForm::StayOnTop() const
{
    return dxStayOnTopPopupItem->isChecked();
}

// ---------------------------------------------------------------------------
// Closing

void TBrnMainForm::RequestClose()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

void TBrnMainForm::CloseWithoutQuery()
{
    m_skipQuery = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TBrnMainForm::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // A search in files waits inside an event loop of its own: it ends
    // first, and the close comes again once it has returned.
    if (BrnSearchManager && BrnSearchManager->SearchInFilesRuns() > 0) {
        BrnSearchManager->AbandonSearchInFiles();
        event->ignore();
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    if (m_skipQuery) {
        m_closed = true;
        event->accept();
        if (OnClosed)
            OnClosed();
        return;
    }
    // An error in the question keeps the window open: the documents may
    // still be saved.
    int answer = 2;
    Guarded("FormCloseQuery", [&] { answer = m_dispatcher.HandleViewEvent(this, evMainFormCloseQuery); });
    if (answer != 0) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TBrnMainForm::FormClose()
{
    Flags().Closing = true;
    // No key handling while the window goes away.
    if (MessageHandler && MessageFilter == MessageHandler)
        MessageHandler->Remove();
    else if (MessageFilter)
        qApp->removeEventFilter(MessageFilter);
    // The bars' layout is kept, when the user lets the program keep it, as
    // it is before the shutdown takes bars away.
    Guarded("FormClose", [this] { Bars().SaveLayout(this); });
    Guarded("FormClose", [this] { m_dispatcher.HandleViewEvent(this, evMainFormClose); });
    disconnect(m_clipboardLink);
    m_closed = true;
    if (OnClosed)
        OnClosed();
}

void TBrnMainForm::EndSession(ISessionEnd* session)
{
    if (m_closed)
        return;
    // Set first: the close question must neither send the window to the tray
    // nor be asked twice.
    Flags().SystemShutdown = true;
    if (session && session->AllowsInteraction()) {
        int answer = 2;
        Guarded("WMQueryEndSession", [&] { answer = m_dispatcher.HandleViewEvent(this, evMainFormCloseQuery); });
        if (answer != 0) {
            // The user keeps the documents: the session does not end.
            session->Cancel();
            Flags().SystemShutdown = false;
            return;
        }
    }
    FormClose();
    hide();
}

// ---------------------------------------------------------------------------
// Later starts

void TBrnMainForm::EnqueueRequest(const TInstanceRequest& request)
{
    m_requests->Add(request);
}

int TBrnMainForm::WaitingRequests() const
{
    return m_requests->Count();
}

void TBrnMainForm::ProcessRequest(const TInstanceRequest& request)
{
    if (request.Kind == TRequestKind::Execute) {
        if (m_contextForm)
            m_contextForm->Execute(request.Service, request.Topic, request.Command);
        return;
    }
    if (request.Args.size() == 1) {
        m_dispatcher.HandleEvent(nullptr, evOpenFile, {.S = request.Args.first()});
    } else if (request.Args.size() > 1) {
        QStringList files = request.Args;
        m_dispatcher.HandleEvent(nullptr, evOpenFiles, {.I4 = &files});
    }
    // Only this process can raise its window; the start that asked could not.
    m_activationToken = request.ActivationToken;
    m_dispatcher.HandleViewEvent(nullptr, evBringToFront);
    m_activationToken.clear();
}

// ---------------------------------------------------------------------------
// Drops

void TBrnMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!LocalFiles(data).isEmpty() || (data && data->hasImage() && m_dropEditor))
        event->acceptProposedAction();
}

void TBrnMainForm::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QStringList files = LocalFiles(data);
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        Guarded("WMDropFiles", [&] { DropFiles(files); });
        return;
    }
    // A picture goes to the snapshots while an editor takes drops.
    if (data && data->hasImage() && m_dropEditor) {
        event->acceptProposedAction();
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        Guarded("DMGraphicTargetDrop", [&] {
            m_dispatcher.HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 3});
            if (AddPicture)
                AddPicture(picture);
        });
    }
}

bool TBrnMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EmbededCompanyLogo && event->type() == QEvent::MouseMove)
        Guarded("EmbededCompanyLogoMouseMove", [this] {
            m_dispatcher.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Brenmoor Software")});
        });
    return QMainWindow::eventFilter(watched, event);
}

QMenu* TBrnMainForm::createPopupMenu()
{
    // The bars' own menu: show or hide each bar, and the customising dialog.
    QMenu* menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    QAction* customize = menu->addAction(QStringLiteral("Customize..."));
    connect(customize, &QAction::triggered, this, [this] { Bars().ShowCustomizeDialog(this); });
    return menu;
}

void TBrnMainForm::DropFiles(const QStringList& files)
{
    // The split editors are named "SplitMemo" and their page's tag; an
    // editor's inner area has no name of its own.
    int mode = kDropMode;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->objectName().isEmpty())
        focus = focus->parentWidget();
    if (focus && focus->objectName().startsWith(QStringLiteral("Split")))
        mode = kSplitDropMode;
    if (files.size() == 1) {
        m_dispatcher.HandleEvent(nullptr, evOpenFile, {.S = files.first(), .J2 = mode});
    } else {
        QStringList list = files;
        m_dispatcher.HandleEvent(nullptr, evOpenFiles, {.I4 = &list, .J2 = mode});
    }
}

// ---------------------------------------------------------------------------
// Clipboard

void TBrnMainForm::OnClipboardChanged()
{
    // A clipboard that cannot be read loses that one entry, nothing else.
    try {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard->mimeData();
        TClipboardChange change;
        change.FirstActivation = Flags().FirstActivation;
        change.Closing = Flags().Closing;
        change.OwnChange = clipboard->ownsClipboard();
        change.HasText = data && data->hasText();
        change.HasImage = data && data->hasImage();
        change.Secret = data && data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
        change.CaptureOwn = GeneralPrefs && GeneralPrefs->WebOwnCLipboard;
        change.CaptureOutside = GeneralPrefs && GeneralPrefs->WebOutsideCLipboard;
        const TClipboardEntry entry = DecideClipboardCapture(change);
        if (entry != TClipboardEntry::None && ClipboardHistory)
            ClipboardHistory(entry == TClipboardEntry::Picture,
                             entry == TClipboardEntry::Text ? data->text() : QString());
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Output panel

// A tool's records reach the panel once per turn of the event loop.
static TOutputAppender& OutputOf(QPlainTextEdit* panel)
{
    return *panel->findChild<TOutputAppender*>(QString(), Qt::FindDirectChildrenOnly);
}

void TBrnMainForm::ClearOutput()
{
    OutputOf(CMDMemo).Clear();
}

void TBrnMainForm::AppendOutput(const QString& text)
{
    OutputOf(CMDMemo).Append(text);
}

void TBrnMainForm::ScrollOutputToEnd()
{
    OutputOf(CMDMemo).ScrollToEnd();
}

// ---------------------------------------------------------------------------
// Bars, captions and the pages' window

TBarManager& TBrnMainForm::Bars() const
{
    return m_ui->Bars();
}

void TBrnMainForm::SetCaption(const QString& caption)
{
    // Set as Unicode, so file names in any script show as they are.
    setWindowTitle(caption);
    QGuiApplication::setApplicationDisplayName(QString());
}

void TBrnMainForm::ShowClipboardPanel()
{
    // The clipboard history lives in the left dock once it exists.
}

TCircularProgress* TBrnMainForm::GetCircularProgress()
{
    return dxMainStatusBar ? dxMainStatusBar->CircularProgress() : nullptr;
}

void TBrnMainForm::PopupEditorMenu(bool compareMenu, QPoint globalPos)
{
    if (QMenu* menu = Bars().Popup(compareMenu ? QStringLiteral("ComparePopup") : QStringLiteral("MainPopupMenu")))
        menu->popup(globalPos);
}

void TBrnMainForm::EnableHistoryButton(THistoryButton button, bool enabled)
{
    const char* name = button == THistoryButton::Back      ? "UndoNavBtn"
                       : button == THistoryButton::Forward ? "RedoNavBtn"
                                                           : "CenterNavBtn";
    Bars().SetEnabled(QString::fromLatin1(name), enabled);
}

void TBrnMainForm::SetBulletButtonDown(bool down)
{
    Bars().SetDown(QStringLiteral("dxBulletToggleBtn"), down);
}

QIcon TBrnMainForm::TabIcon(int imageIndex) const
{
    return SyntaxIcon(imageIndex);
}

// ---------------------------------------------------------------------------
// The compare bar

void TBrnMainForm::SetCompareLeftLine(const QString& text, int paragraph)
{
    if (CompareFrame_)
        CompareFrame_->SetLeftLine(text, paragraph);
}

void TBrnMainForm::SetCompareRightLine(const QString& text, int paragraph)
{
    if (CompareFrame_)
        CompareFrame_->SetRightLine(text, paragraph);
}

void TBrnMainForm::RepaintCompareOverview()
{
    // The overview strips stay hidden; the bar itself repaints.
    if (CompareFrame_ && CompareFrame_->isVisible())
        CompareFrame_->update();
}

// The document changed: the procedure list no longer matches it.
void TBrnMainForm::MarkProcedureListStale()
{
    MarkProcedureBarStale(this);
}
