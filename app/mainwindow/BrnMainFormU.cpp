#include "app/mainwindow/BrnMainFormU.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/mail/MailFrameU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/ClipboardCapture.h"
#include "app/mainwindow/FormSysMenuU.h"
#include "app/mainwindow/MainUi.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/mainwindow/RequestQueue.h"
#include "app/mainwindow/SessionEnd.h"
#include "app/mainwindow/StatusBarU.h"
#include "app/mainwindow/WindowTray.h"
#include "app/pages/SelTextPopupU.h"
#include "app/shared/BarNames.h"
#include "app/shared/DockSites.h"
#include "app/shared/MainImages.h"
#include "tools/tray/TaskBarPopup.h"
#include "tools/tray/TrayIconManager.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/routines/HtmlColorFile.h"
#include "platform/ui/Colors.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/externaltools/OutputAppender.h"
#include "tools/bookmarks/BookMarkHandlerU.h"
#include "platform/ui/BlockedWindowWatch.h"
#include "platform/ui/LoopGuard.h"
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
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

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
                   m_dispatcher.NestingCount() == 0 && LoopGuardCount() == 0;
        },
        [this](const TInstanceRequest& request) { Guarded("ProcessCopyData", [&] { ProcessRequest(request); }); },
        this);

    BuildLayout();
    m_blockedWatch = TBlockedWindowWatch::Install({
        .Window = [this] { return windowHandle(); },
        .Close = [this] { CloseRequestedWhileBlocked(); },
    });
    m_tray = MakeWindowTray(*this, m_dispatcher, context.MakeTrayBackend ? context.MakeTrayBackend() : nullptr);
    if (m_pages)
        if (auto* popup = dynamic_cast<TSelTextPopup*>(&m_pages->SelectionPopup())) {
            popup->AttachBar(Bars().Bar(QStringLiteral("dxBarManagerBar4")), this);
            m_selectionPopup = popup;
        }
    m_attach = context.Attach;
    if (m_attach)
        m_attach(this);
    try {
        FormCreate();
        StatusPanelWidths = dxMainStatusBar->FitTextPanels(StatusPanelWidths);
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
    m_blockedWatch.reset();
    WaitStatusHook = nullptr;
    disconnect(m_clipboardLink);
    // The popup outlives this window: its filter must be off the bar before
    // the bar is destroyed with the window's children.
    if (m_selectionPopup)
        m_selectionPopup->AttachBar(nullptr, nullptr);
    // The dock sites go after this body: their panels must not reach the
    // window from there.
    for (TDockSite* site : {dxBottomDockSite, dxRightDockSite, dxLeftDockSite}) {
        if (!site)
            continue;
        site->OnActiveChildChanged = nullptr;
        for (TDockPanel* panel : site->Panels()) {
            panel->OnClose = nullptr;
            panel->OnCloseQuery = nullptr;
        }
    }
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
        // A macro is the work done in the documents: the clicks on the bars
        // (the Stop button's among them) and the keys of dialogs stay out.
        recorder->SetDocumentWindow(TopPanel);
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
    // The three dock items: each its own rule (ToggleBottomDock and the others).
    bindings.WindowActions[QStringLiteral("ToggleDock")] = [this](QAction* item) {
        const QString name = TBarManager::ItemName(item);
        Guarded("ToggleDockMenuItemClick", [&] {
            if (name == u"ToggleLeftDockMenuItem")
                ToggleLeftDock();
            else if (name == u"ToggleRightDockMenuItem")
                ToggleRightDock();
            else
                ToggleBottomDock(item->isChecked());
        });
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
    CompareFrame_->OnBarClosed = [this] { Bars().SetDown(QString::fromLatin1(SplitLineCompareBtn), false); };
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

    // The wait window's message also stands in the status bar.
    WaitStatusHook = [this](const QString& text) {
        m_dispatcher.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text});
    };
    BuildDockSites();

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
        if (m_tray && m_tray->SysMenu)
            m_tray->SysMenu->CheckUserItem(1, on);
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
        static std::unique_ptr<IMessageHandlerTools> searchTools;
        const auto& makeTools = m_dispatcher.Commands().Window.MessageTools;
        searchTools = makeTools ? makeTools(m_dispatcher) : nullptr;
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
    // A tray host may never say that its menu closed: with no popup of ours
    // open, no menu is, and the selection popup may show again.
    if (event->type() == QEvent::WindowActivate && !QApplication::activePopupWidget())
        Flags().MenuIsOpen = false;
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
    RestoreToolPanels();
}

void TBrnMainForm::ActivationSteps()
{
    TOvEventHandler& d = m_dispatcher;
    d.HandleViewEvent(nullptr, evShowFontSelector, {.I1 = 0});
    if (!Flags().FirstActivation) {
        raise();
        // The window can be activated while a modal window of the program
        // blocks it (a late activation, or the desktop's): that window stays
        // in front, else it would sit unseen behind the one it blocks.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && modal->isVisible())
            modal->raise();
    }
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
        Bars().SetEnabled(QStringLiteral("RestoreTrayItem"), true);
        // Off the task bar into the tray when the user wants that; never
        // where there is no tray icon to come back through. Hidden after the
        // state change is through, not inside it.
        if (GeneralPrefs && GeneralPrefs->HideTaskbarIcon_CloseToTray)
            QTimer::singleShot(0, this, [this] {
                ITrayIcon* tray = TrayIcon();
                if (!isMinimized() || !tray || !tray->Available() || !tray->Shown() || m_closed)
                    return;
                hide();
                Flags().MinimizedToTray = true;
            });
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
    dxStayOnTopPopupItem->setChecked(!StayOnTop());
}

bool TBrnMainForm::StayOnTop() const
{
    if (m_tray && m_tray->SysMenu)
        return m_tray->SysMenu->IsItemChecked(1);
    return dxStayOnTopPopupItem->isChecked();
}

TFormSysMenu* TBrnMainForm::SysMenu() const
{
    return m_tray ? m_tray->SysMenu.get() : nullptr;
}

ITrayIcon* TBrnMainForm::TrayIcon() const
{
    return m_tray ? m_tray->Tray.get() : nullptr;
}

TTaskBarPopup* TBrnMainForm::TaskBarPopup() const
{
    return m_tray ? m_tray->TaskBarPopup.data() : nullptr;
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
    // Work below this call lets the events run, and goes on with what the
    // close frees once its loop returns. The close comes again when it has
    // returned, and asks as usual; what could wait on and on (a tool's
    // program, a search in files) is asked to end first.
    if (WorkRunsBelow()) {
        event->ignore();
        if (!m_sessionEnding) {
            EndGuardedWork(false);
            if (!m_closeWaits) {
                m_closeWaits = true;
                RunOnceUnwound([this] {
                    m_closeWaits = false;
                    close();
                });
            }
        }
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
    // Before the shutdown hides the bars and writes the preferences.
    Guarded("FormClose", [this] { StoreToolPanels(); });
    Guarded("FormClose", [this] { m_dispatcher.HandleViewEvent(this, evMainFormClose); });
    disconnect(m_clipboardLink);
    m_closed = true;
    if (OnClosed)
        OnClosed();
}

void TBrnMainForm::EndSession(ISessionEnd* session)
{
    if (m_closed || m_sessionEnding)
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
    if (SomethingRunsBelow()) {
        EndOnceUnwound();
        return;
    }
    FormClose();
    hide();
}

bool TBrnMainForm::SomethingRunsBelow() const
{
    return WorkRunsBelow() || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

bool TBrnMainForm::WorkRunsBelow() const
{
    return m_dispatcher.NestingCount() > 0 || LoopGuardCount() > 0;
}

void TBrnMainForm::EndOnceUnwound()
{
    // A dialog, a menu, a progress window, a command or work that lets the
    // events run waits below this call in an event loop of its own, and its
    // code goes on once that loop returns, with the objects that the close
    // frees. So what waits is cancelled, as the user would cancel it (the
    // text of a change in progress goes back to what it was), and the window
    // closes once all of it has returned. What was put off (keys typed
    // meanwhile, a close asked for meanwhile) is dropped.
    m_sessionEnding = true;
    m_dispatcher.State().ShuttingDown = true;
    // The work below is asked to end now: a look 20 ms on would let work
    // that ends meanwhile go through as if the session went on (a print
    // completed under its file's name).
    EndGuardedWork(true);
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        // Work that began since the last look is ended too; each work once.
        EndGuardedWork(true);
        bool ended = false;
        for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            ended = true;
        }
        // The innermost first: a dialog opened over another returns first.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* progress = qobject_cast<TCancelDlg*>(modal);
            if (progress && !progress->Cancelled) {
                progress->reject(); // cancels the work; the window goes with it
                ended = true;
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && !progress) {
                dialog->reject();
                ended = true;
            } else if (!progress) {
                modal->close();
                ended = true;
            }
        }
        // What was just ended returns from its loop once this call is over,
        // and its caller goes on: the window closes at a later look, when
        // nothing is left below it.
        if (ended || SomethingRunsBelow())
            return;
        poll->stop();
        poll->deleteLater();
        FormClose();
        hide();
    });
    poll->start();
}

void TBrnMainForm::RunOnceUnwound(std::function<void()> request)
{
    m_afterWork.push_back(std::move(request));
    if (!m_afterWorkPoll) {
        m_afterWorkPoll = new QTimer(this);
        m_afterWorkPoll->setInterval(20);
        connect(m_afterWorkPoll, &QTimer::timeout, this, [this] { RunWaitingRequest(); });
    }
    m_afterWorkPoll->start();
}

void TBrnMainForm::RunWaitingRequest()
{
    // The session's end closes the window its own way.
    if (m_closed || m_sessionEnding) {
        m_afterWork.clear();
        m_closeWaits = false;
    }
    if (m_afterWork.empty()) {
        m_afterWorkPoll->stop();
        return;
    }
    if (SomethingRunsBelow())
        return;
    // One at a time: a question the first one asks is answered before the
    // next one runs.
    const std::function<void()> request = std::move(m_afterWork.front());
    m_afterWork.pop_front();
    Guarded("RunWaitingRequest", request);
}

bool TBrnMainForm::ProgressBlocks() const
{
    return !m_closed && !m_sessionEnding && qobject_cast<TCancelDlg*>(QApplication::activeModalWidget()) &&
           LoopGuardCount() > 0;
}

void TBrnMainForm::CloseRequestedWhileBlocked()
{
    // The window system's close of a window that a progress window blocks
    // never reaches it: it is taken as though it had, and waits for the
    // work to be over. While a dialog asks something, it is dropped, as on
    // any window a dialog blocks.
    if (ProgressBlocks())
        close();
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
    // The dock sites are places without captions of their own (their panels
    // carry those); the View menu toggles them.
    for (TDockSite* site : {dxBottomDockSite, dxRightDockSite, dxLeftDockSite})
        if (site)
            menu->removeAction(site->toggleViewAction());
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
        change.Secret = IsSecretClipboardData(data);
        change.CaptureOwn = GeneralPrefs && GeneralPrefs->WebOwnCLipboard;
        change.CaptureOutside = GeneralPrefs && GeneralPrefs->WebOutsideCLipboard;
        const TClipboardEntry entry = DecideClipboardCapture(change);
        if (entry != TClipboardEntry::None && ClipboardHistory)
            ClipboardHistory(entry == TClipboardEntry::Picture,
                             entry == TClipboardEntry::Text ? data->text() : QString(),
                             entry == TClipboardEntry::Picture ? qvariant_cast<QImage>(data->imageData()) : QImage());
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Dock sites

namespace {

// The header's fixed colour of the HTML colour table ($7E6D56).
constexpr TColor kColorGridFixedColor = 0x7E6D56;
constexpr int kColorCellRole = Qt::UserRole + 1;

// Paints a row of the HTML colour table: the colour, and its name in bold
// over it; rows without a colour stay unpainted.
class THtmlColorDelegate : public QStyledItemDelegate
{
public:
    THtmlColorDelegate(const QStringList& names, QObject* parent) : QStyledItemDelegate(parent), m_names(names) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor color = index.data(kColorCellRole).value<QColor>();
        if (index.data(Qt::DisplayRole).toString().isEmpty() || !color.isValid())
            return;
        painter->save();
        painter->fillRect(option.rect, color);
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(ReadableTextColour(color));
        const int row = index.row();
        const QString name = row < m_names.size() ? m_names.at(row) : QString();
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, name);
        painter->restore();
    }

private:
    const QStringList& m_names;
};

} // namespace

void TBrnMainForm::BuildDockSites()
{
    dxBottomDockSite =
        new TDockSite(QStringLiteral("dxBottomDockSite"), QStringLiteral("dxTabContainerDockSiteBottom"),
                      Qt::BottomDockWidgetArea, this);
    dxRightDockSite = new TDockSite(QStringLiteral("dxRightDockSite"), QStringLiteral("dxTabContainerDockSiteRight"),
                                    Qt::RightDockWidgetArea, this);
    dxLeftDockSite = new TDockSite(QStringLiteral("dxLeftDockSite"), QStringLiteral("dxTabContainerLeftDockSite"),
                                   Qt::LeftDockWidgetArea, this);

    // The bottom site.
    SearchDP = dxBottomDockSite->AddPanel(QStringLiteral("SearchDP"), QStringLiteral("Search Results"));
    SearchResultFrame = new TSearchResultFrame(m_dispatcher.Commands().Window.SearchHost(m_dispatcher));
    SearchResultFrame->setObjectName(QStringLiteral("SearchResultFrame"));
    SearchDP->SetContent(SearchResultFrame);
    OutputDP = dxBottomDockSite->AddPanel(QStringLiteral("OutputDP"), QStringLiteral("Output Results"));
    CMDMemo = new QPlainTextEdit;
    CMDMemo->setObjectName(QStringLiteral("CMDMemo"));
    CMDMemo->setReadOnly(true);
    new TOutputAppender(CMDMemo);
    OutputDP->SetContent(CMDMemo);
    BookMarksDP = dxBottomDockSite->AddPanel(QStringLiteral("BookMarksDP"), QStringLiteral("Bookmarks"));
    if (BookMarkHandler) {
        BookmarkFrame_ = new TBookmarker(*BookMarkHandler);
        BookmarkFrame_->Popup = Bars().Popup(QStringLiteral("BookmarkTabPopup"));
        BookMarksDP->SetContent(BookmarkFrame_);
        BookmarkFrame_->PanelVisible = [dock = QPointer<QDockWidget>(BookMarksDP)] { return dock && dock->isVisible(); };
    }
    // The snapshot frame and the hex editor come with their tools.
    SnapShotsDP = dxBottomDockSite->AddPanel(QStringLiteral("SnapShotsDP"), QStringLiteral("SnapShots"));
    dxHexDocPanel = dxBottomDockSite->AddPanel(QStringLiteral("dxHexDocPanel"), QStringLiteral("dxHexDocPanel"));
    dxHexDocPanel->SetOpen(false);
    for (TDockPanel* panel : dxBottomDockSite->Panels())
        panel->OnClose = [this](TDockPanel* closed) { Guarded("BottomDockPanelClose", [&] { BottomPanelClosed(closed); }); };
    SnapShotsDP->OnCloseQuery = [](TDockPanel*) { return true; };
    dxBottomDockSite->OnActiveChildChanged = [this](TDockPanel* child) {
        Guarded("dxTabContainerDockSiteBottomActiveChildChanged", [&] { BottomActiveChildChanged(child); });
    };

    // The right site; the panels' content is made by their commands.
    dxProjectDockPanel = dxRightDockSite->AddPanel(QStringLiteral("dxProjectDockPanel"), QStringLiteral("Projects"));
    dxXMLDockPanel = dxRightDockSite->AddPanel(QStringLiteral("dxXMLDockPanel"), QStringLiteral("Parsed XML"));
    dxExplorerDockPanel =
        dxRightDockSite->AddPanel(QStringLiteral("dxExplorerDockPanel"), QStringLiteral("File Explorer"));
    dxClipboardDockPanel = dxRightDockSite->AddPanel(QStringLiteral("dxClipboardDockPanel"), QStringLiteral("Clipboard"));
    // The XML tree and the explorer have nothing to show until their
    // commands make their content, which opens them.
    dxXMLDockPanel->SetOpen(false);
    dxExplorerDockPanel->SetOpen(false);
    for (TDockPanel* panel : dxRightDockSite->Panels())
        panel->OnCloseQuery = [this](TDockPanel* closing) {
            bool allow = true;
            Guarded("RightDockPanelCloseQuery", [&] { allow = RightPanelCloseQuery(closing); });
            return allow;
        };
    auto* clipboard = new QWidget;
    auto* column = new QVBoxLayout(clipboard);
    column->setContentsMargins(5, 0, 5, 5);
    column->setSpacing(5);
    // The clipboard history: every copy the capture rules let through, newest
    // on top; choosing an entry inserts its text or takes its picture as a
    // new capture.
    auto* list = new TCheckboxItemContainer;
    QPalette white = list->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    list->setPalette(white);
    list->viewport()->setAutoFillBackground(true);
    ClipboardHistory = [list](bool isPicture, const QString& text, const QImage& picture) {
        if (isPicture)
            list->AddItem(ckPicture, QString(), picture, MainIcon(MainImage::Picture));
        else
            list->AddItem(ckText, text, QImage(), MainIcon(MainImage::Paste));
    };
    list->OnHintPress = [this](TbrnClipboardItem*, const QString& text, const QImage* picture) {
        ClipboardEntryChosen(text, picture ? *picture : QImage());
    };
    list->OnImageEnter = [this](TbrnClipboardItem* entry) { ClipboardImageEnter(entry); };
    list->OnImageLeave = [this](TbrnClipboardItem* entry) { ClipboardImageLeave(entry); };
    OnClearClipboard = [list] { list->ClearItems(); };
    ClearClipboardBtn = new QPushButton(QStringLiteral("Clear All"));
    ClearClipboardBtn->setObjectName(QStringLiteral("ClearClipboardBtn"));
    column->addWidget(ClearClipboardBtn, 0, Qt::AlignLeft);
    dxClipboardDockPanel->SetContent(clipboard);
    SetClipboardContainer(list);
    connect(ClearClipboardBtn, &QPushButton::clicked, this, [this] {
        Guarded("ClearClipboardBtnClick", [this] {
            if (OnClearClipboard)
                OnClearClipboard();
        });
    });
    dxClipboardDockPanel->SetOpen(false);

    // The left site.
    dxHTMLColorDockPanel =
        dxLeftDockSite->AddPanel(QStringLiteral("dxHTMLColorDockPanel"), QStringLiteral("HTML Colors"));
    HTMLColorGrid = new QTableWidget(0, 1);
    HTMLColorGrid->setObjectName(QStringLiteral("HTMLColorGrid"));
    HTMLColorGrid->setHorizontalHeaderLabels({QStringLiteral("Color")});
    HTMLColorGrid->setColumnWidth(0, 167);
    HTMLColorGrid->verticalHeader()->hide();
    HTMLColorGrid->verticalHeader()->setDefaultSectionSize(18);
    HTMLColorGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    HTMLColorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HTMLColorGrid->horizontalHeader()->setSectionsMovable(true);
    HTMLColorGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont gridFont = HTMLColorGrid->font();
    gridFont.setPointSize(10);
    HTMLColorGrid->setFont(gridFont);
    const QColor fixed = ColorToQColor(kColorGridFixedColor);
    HTMLColorGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; font-weight: bold; "
                       "padding-left: 2px; padding-top: 2px; }")
            .arg(fixed.name()));
    HTMLColorGrid->setItemDelegate(new THtmlColorDelegate(HTMLColorNames, HTMLColorGrid));
    dxHTMLColorDockPanel->SetContent(HTMLColorGrid);
    dxDockPanel1 = dxLeftDockSite->AddPanel(QStringLiteral("dxDockPanel1"), QStringLiteral("dxDockPanel1"));
    // It holds nothing: open, it would only add an empty page to the site.
    dxDockPanel1->SetOpen(false);
    for (TDockPanel* panel : dxLeftDockSite->Panels())
        panel->OnClose = [this](TDockPanel* closed) { Guarded("LeftDockPanelClose", [&] { LeftPanelClosed(closed); }); };
}

void TBrnMainForm::ClipboardEntryChosen(const QString& text, const QImage& picture)
{
    Guarded("CLipboardContainerHintPress", [&] {
        if (picture.isNull()) {
            m_dispatcher.HandleEvent(nullptr, evInsertText, {.S = text});
            m_dispatcher.HandleEvent(nullptr, evFocusEditor);
            return;
        }
        m_dispatcher.HandleViewEvent(nullptr, evShowBottomPanel, {.I1 = 1, .J1 = 3, .J2 = 3});
        QObject carrier;
        carrier.setProperty("picture", picture);
        m_dispatcher.HandleEvent(&carrier, evPasteImage);
    });
}

void TBrnMainForm::ClipboardImageEnter(QObject* entry)
{
    Guarded("CLipboardContainerImageEnter", [&] { m_dispatcher.HandleEvent(entry, evShowImagePreview); });
}

void TBrnMainForm::ClipboardImageLeave(QObject* entry)
{
    Guarded("CLipboardContainerImageLeave", [&] { m_dispatcher.HandleEvent(entry, evHideImagePreview); });
}

void TBrnMainForm::BottomPanelClosed(TDockPanel* panel)
{
    if (!dxBottomDockSite->AnyOpen(panel))
        m_dispatcher.HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = -2});
}

bool TBrnMainForm::RightPanelCloseQuery(TDockPanel* panel)
{
    // The site stays while another of its panels is open, so closing the
    // last one takes the empty site away with it.
    dxRightDockSite->SetShown(dxRightDockSite->AnyOpen(panel));
    Bars().SetDown(QStringLiteral("ToggleRightDockMenuItem"), dxRightDockSite->IsShown());
    return true;
}

void TBrnMainForm::LeftPanelClosed(TDockPanel* panel)
{
    // An empty site would stay as a grey strip beside the pages: it goes
    // with its last panel, as the other two sites do.
    if (dxLeftDockSite->AnyOpen(panel))
        return;
    dxLeftDockSite->SetShown(false);
    Bars().SetDown(QStringLiteral("ToggleLeftDockMenuItem"), false);
}

void TBrnMainForm::BottomActiveChildChanged(TDockPanel* child)
{
    if (Starting || Flags().Closing)
        return;
    // The snapshot page brings its bar. Another page leaves it: hiding it
    // would move every bar below it a row up under the mouse; the user hides
    // it with its menu item.
    if (child && child == SnapShotsDP)
        m_dispatcher.HandleViewEvent(nullptr, evToggleSnapshotBar, {.I1 = 1, .I2 = 1});
}

void TBrnMainForm::ToggleBottomDock(bool down)
{
    if (down) {
        for (TDockPanel* panel : {SearchDP, OutputDP, BookMarksDP, SnapShotsDP})
            panel->SetOpen(true);
        m_dispatcher.HandleViewEvent(nullptr, evShowBottomPanel);
    } else {
        m_dispatcher.HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = -2});
    }
}

void TBrnMainForm::ToggleRightDock()
{
    m_dispatcher.HandleViewEvent(nullptr, evUpdateRightDock);
    if (!dxRightDockSite->AnyOpen())
        dxProjectDockPanel->SetOpen(true);
    Bars().SetDown(QStringLiteral("ToggleRightDockMenuItem"), dxRightDockSite->IsShown());
}

void TBrnMainForm::ToggleLeftDock()
{
    FillHTMLColors();
    dxLeftDockSite->SetShown(!dxLeftDockSite->IsShown());
    // The site's one panel comes back with it once the user has closed it:
    // no other command shows it.
    if (dxLeftDockSite->IsShown() && !dxLeftDockSite->AnyOpen())
        dxHTMLColorDockPanel->Activate();
    Bars().SetDown(QStringLiteral("ToggleLeftDockMenuItem"), dxLeftDockSite->IsShown());
}

void TBrnMainForm::StoreToolPanels()
{
    if (!GeneralPrefs)
        return;
    TGeneralPersistent& prefs = *GeneralPrefs;
    prefs.ShowLeftToolPanel = dxLeftDockSite->IsShown();
    prefs.ShowRightToolPanel = dxRightDockSite->IsShown();
    prefs.ShowBottomToolPanel = dxBottomDockSite->IsShown();
    QStringList open;
    QStringList front;
    for (TDockSite* site : {dxLeftDockSite, dxRightDockSite, dxBottomDockSite}) {
        for (TDockPanel* panel : site->Panels())
            if (panel->IsOpen())
                open << panel->objectName();
        if (TDockPanel* active = site->ActivePanel(); active && site->IsShown())
            front << active->objectName();
    }
    prefs.OpenToolPanels = open.join(u',');
    prefs.FrontToolPanels = front.join(u',');
    prefs.ShowSnipletBar = SnipletBarVisible;
}

void TBrnMainForm::RestoreToolPanels()
{
    if (!GeneralPrefs)
        return;
    const TGeneralPersistent& prefs = *GeneralPrefs;
    const QStringList open = prefs.OpenToolPanels.split(u',', Qt::SkipEmptyParts);
    const QStringList front = prefs.FrontToolPanels.split(u',', Qt::SkipEmptyParts);
    struct TSiteState
    {
        TDockSite* Site;
        bool Shown;
        TDockPanel* First; // shown when none of the site's panels is named
        const char* Toggle;
    };
    const TSiteState sites[] = {
        {dxLeftDockSite, prefs.ShowLeftToolPanel, dxHTMLColorDockPanel, "ToggleLeftDockMenuItem"},
        {dxRightDockSite, prefs.ShowRightToolPanel, dxProjectDockPanel, "ToggleRightDockMenuItem"},
        {dxBottomDockSite, prefs.ShowBottomToolPanel, SearchDP, "ToggleBottomDockMenuItem"},
    };
    for (const TSiteState& state : sites) {
        if (!state.Shown)
            continue;
        QList<TDockPanel*> panels;
        for (TDockPanel* panel : state.Site->Panels())
            if (open.contains(panel->objectName()) && panel != dxDockPanel1 && panel != dxHexDocPanel)
                panels << panel;
        if (panels.isEmpty())
            panels << state.First;
        // Each panel as its command shows it, so that its content is made.
        for (TDockPanel* panel : std::as_const(panels)) {
            if (panel == dxHTMLColorDockPanel) {
                FillHTMLColors();
                panel->Activate();
            } else if (panel == dxClipboardDockPanel) {
                ShowClipboardPanel();
            } else if (const auto& openPanel = m_dispatcher.Commands().Window.OpenToolPanel) {
                openPanel(m_dispatcher, panel->objectName());
            }
        }
        for (TDockPanel* panel : state.Site->Panels())
            if (!panels.contains(panel))
                panel->SetOpen(false);
        for (TDockPanel* panel : std::as_const(panels))
            if (front.contains(panel->objectName()))
                panel->Activate();
        state.Site->SetShown(true);
        Bars().SetDown(QLatin1String(state.Toggle), true);
    }
    // The snapshot page brings the bar with it; the bar is as it was.
    if (prefs.ShowSnipletBar != SnipletBarVisible)
        m_dispatcher.HandleViewEvent(nullptr, evToggleSnapshotBar, {.I1 = prefs.ShowSnipletBar ? 1 : 0, .I2 = 1});
}

void TBrnMainForm::FillHTMLColors()
{
    if (HTMLColorsLoaded)
        return;
    HTMLColorsLoaded = true;
    HTMLColorNames.clear();
    const auto rows = ReadHtmlColorFile(m_dispatcher.DataFolder() + QStringLiteral("Templates/HTMLColors.csv"));
    if (!rows)
        return; // the table keeps what it has
    HTMLColorGrid->clearContents();
    HTMLColorGrid->setRowCount(int(rows->size()));
    for (int i = 0; i < rows->size(); ++i) {
        const THtmlColorRow& row = rows->at(i);
        HTMLColorNames << (row.Empty ? QString() : row.Name);
        if (row.Empty)
            continue;
        auto* cell = new QTableWidgetItem(ColorToString(row.Color));
        cell->setData(kColorCellRole, ColorToQColor(TColor(row.Color)));
        HTMLColorGrid->setItem(i, 0, cell);
    }
    HTMLColorGrid->setHorizontalHeaderLabels({QStringLiteral("Color")});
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
    Bars().SetDown(QStringLiteral("ToggleRightDockMenuItem"), true);
    dxRightDockSite->SetShown(true);
    // The list fills the panel above "Clear All" through the panel's layout.
    dxClipboardDockPanel->Activate();
}

void TBrnMainForm::SetClipboardContainer(QWidget* container)
{
    if (!container || container == CLipboardContainer)
        return;
    QWidget* panel = dxClipboardDockPanel->widget();
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    container->setObjectName(QStringLiteral("CLipboardContainer"));
    if (CLipboardContainer) {
        column->replaceWidget(CLipboardContainer, container);
        delete CLipboardContainer;
    } else {
        column->insertWidget(0, container, 1);
    }
    CLipboardContainer = container;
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
    if (const auto& mark = m_dispatcher.Commands().Window.MarkProcedureBarStale)
        mark(this);
}
