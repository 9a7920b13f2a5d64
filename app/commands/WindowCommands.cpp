// The commands that place and size the main window from the stored bounds
// and store them again, switch it between normal, maximised, minimised and
// hidden in the tray, bring it to the front, switch tabs from the keyboard,
// centre the logo, show or remove the tray icon, and decide whether the
// program may close: the close question about modified documents, then the
// orderly shutdown.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "tools/search/BrnSearchU.h"

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>

namespace {

using enum TEventId;

// Where and how large a window opens whose bounds were never stored.
constexpr int kDefaultLeft = 50;
constexpr int kDefaultTop = 50;
constexpr int kDefaultWidth = 781;
constexpr int kDefaultHeight = 495;
// The smallest size that is stored: a window made tiny opens usable again.
constexpr int kMinStoredWidth = 640;
constexpr int kMinStoredHeight = 222;

// The tray menu's item that brings the window back.
const QString kRestoreTrayItem = QStringLiteral("RestoreTrayItem");

void EnableRestoreItem(IMainWindow& window, bool enabled)
{
    if (TBarManager* bars = window.Bars())
        bars->SetEnabled(kRestoreTrayItem, enabled);
}

// A window may only be hidden when the tray icon shows: otherwise nothing
// would bring it back but a second start of the program.
bool TrayIconShown(IMainWindow& window)
{
    ITrayIcon* tray = window.TrayIcon();
    return tray && tray->Available() && tray->Shown();
}

void SetStateFlags(TMainWindowFlags& flags, TWindowShowState state)
{
    flags.StateNormal = state == TWindowShowState::Normal;
    flags.StateMaximized = state == TWindowShowState::Maximized;
    flags.StateMinimized = state == TWindowShowState::Minimized;
}

// ---------------------------------------------------------------------------
// Bounds

int RestoreWindowBounds(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    {
        TRegistryUse registry;
        registry->LoadWindowBounds(left, top, width, height);
    }
    // All zero: nothing was ever stored (the key is missing).
    if (left == 0 && top == 0 && width == 0) {
        left = kDefaultLeft;
        top = kDefaultTop;
    }
    d.MainWindow().SetBounds(
        QRect(left, top, width == 0 ? kDefaultWidth : width, height == 0 ? kDefaultHeight : height));
    return 0;
}

int SaveWindowBounds(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    IMainWindow& window = d.MainWindow();
    if (window.ShowState() != TWindowShowState::Normal || !General().SaveGUIpos)
        return 0;
    const QRect bounds = window.Bounds();
    // No window to take them from.
    if (bounds.isNull())
        return 0;
    TRegistryUse registry;
    registry->SaveWindowBounds(bounds.x(), bounds.y(), std::max(bounds.width(), kMinStoredWidth),
                               std::max(bounds.height(), kMinStoredHeight));
    return 0;
}

// ---------------------------------------------------------------------------
// Window state

int Maximize(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    IMainWindow& window = d.MainWindow();
    window.SetShowState(TWindowShowState::Maximized);
    SetStateFlags(window.Flags(), TWindowShowState::Maximized);
    EnableRestoreItem(window, true);
    return 0;
}

int RestoreWindow(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    IMainWindow& window = d.MainWindow();
    window.SetShowState(TWindowShowState::Normal);
    SetStateFlags(window.Flags(), TWindowShowState::Normal);
    EnableRestoreItem(window, false);
    return 0;
}

// I1: hide the window (and so its task-bar entry) whatever the preference
// says. Without a tray icon to come back through it stays a minimised window.
int Minimize(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    IMainWindow& window = d.MainWindow();
    TMainWindowFlags& flags = window.Flags();
    SetStateFlags(flags, TWindowShowState::Minimized);
    window.SetShowState(TWindowShowState::Minimized);
    EnableRestoreItem(window, true);
    if ((General().HideTaskbarIcon_CloseToTray || a.I1) && TrayIconShown(window)) {
        window.HideWindow();
        flags.MinimizedToTray = true;
    }
    return 0;
}

int BringToFront(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    IMainWindow& window = d.MainWindow();
    EnableRestoreItem(window, false);
    window.BringToFront();
    TMainWindowFlags& flags = window.Flags();
    flags.StateMinimized = false;
    flags.MinimizedToTray = false;
    const TWindowShowState state = window.ShowState();
    if (state == TWindowShowState::Normal) {
        flags.StateNormal = true;
        flags.StateMaximized = false;
    } else if (state == TWindowShowState::Maximized) {
        flags.StateNormal = false;
        flags.StateMaximized = true;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tabs

// Ctrl+Tab and Ctrl+Shift+Tab: 0 when a tab was switched to (the key is
// used up), 2 when the key goes on to whatever has the focus.
int SwitchTab(TOvEventHandler& d, QObject*, TEventId id, TViewArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    TTabSetHandler* tabs = TabStrip();
    if (!pages)
        return 2;
    const QWidget* focus = QApplication::focusWidget();
    const int kind = pages->CurrentPageKind();
    if (kind != pkUnicode && kind != pkAnsi) {
        // Without an editor the keys go round the search dialog's pages.
        const QMainWindow* window = d.MainWindow().Widget();
        if (!BrnSearchForm || !window || !window->isActiveWindow())
            return 2;
        QTabWidget* control = BrnSearchForm->SearchPageControl;
        const int count = control->count();
        const int current = std::max(control->currentIndex(), 0);
        control->setCurrentIndex(id == evNextTab ? (current + 1) % count : (current + count - 1) % count);
        return 0;
    }
    TBrnCustomMemo* editor = pages->GetActiveMemo();
    const QWidget* widget = editor ? EditorWidget(*editor) : nullptr;
    // The focus in a dock panel or a bar: the key is theirs.
    if (!widget || !focus || !(widget == focus || widget->isAncestorOf(focus)))
        return 2;
    TDocTabBar* bar = tabs ? tabs->TabSet() : nullptr;
    if (!bar || bar->count() == 0)
        return 2;
    // Round the strip, as the tab strip's own selection goes.
    const int count = bar->count();
    const int current = std::max(bar->currentIndex(), 0);
    const int next = id == evNextTab ? (current + 1) % count : (current + count - 1) % count;
    bar->setCurrentIndex(next);
    pages->SelectPageByTag(tabs->GetTagAt(tabs->CurrentTabIndex));
    d.HandleEvent(nullptr, evFocusEditor);
    return 0;
}

// ---------------------------------------------------------------------------
// Logo and tray icon

int PlaceLogo(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    QStackedWidget* panel = d.MainWindow().TopPanel();
    QWidget* logo =
        panel ? panel->findChild<QWidget*>(QStringLiteral("EmbededCompanyLogo"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!logo)
        return 0;
    // Centred across, its foot at the middle; halves rounded toward zero.
    logo->move(panel->width() / 2 - logo->width() / 2, panel->height() / 2 - logo->height());
    return 0;
}

// I1 set: the icon shows when I2 is; otherwise it toggles. Without a
// notification area it stays off.
int UpdateTrayIcon(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    IMainWindow& window = d.MainWindow();
    ITrayIcon* tray = window.TrayIcon();
    if (!tray)
        return 0;
    const bool wanted = a.I1 ? a.I2 != 0 : !tray->Shown();
    tray->SetShown(wanted && tray->Available());
    // A window hidden in the tray must not lose its way back.
    if (!tray->Shown() && window.Flags().MinimizedToTray)
        d.HandleViewEvent(nullptr, evBringToFront);
    return 0;
}

// ---------------------------------------------------------------------------
// Closing

// A modified document the close asks about: its page kind and main editor,
// or the split view of a page that holds unsaved text.
struct TModifiedDocument
{
    int Kind = pkUnicode;
    QPointer<QWidget> Editor;
    bool Split = false;
};

// The page of a split view the close asks about, while it is there.
TEditorParentFrm* SplitPageOf(TOvEventHandler& d, const TModifiedDocument& document)
{
    TBrnCustomMemo* editor = MemoOf(document.Editor);
    return document.Split && editor ? PageOfMemo(d, *editor) : nullptr;
}

// Whether the document still holds what closing would lose.
bool StillUnsaved(TOvEventHandler& d, const TModifiedDocument& document)
{
    if (document.Split) {
        const TEditorParentFrm* page = SplitPageOf(d, document);
        return page && SplitHoldsUnsavedText(*page);
    }
    TBrnCustomMemo* editor = MemoOf(document.Editor);
    return editor && DocumentModified(*editor);
}

QString ModifiedDocumentName(TOvEventHandler& d, const TModifiedDocument& document)
{
    if (const TEditorParentFrm* page = SplitPageOf(d, document))
        return SplitDocumentNameOf(*page);
    TBrnCustomMemo* editor = MemoOf(document.Editor);
    return editor ? DocumentNameOf(*editor) : QString();
}

// Asks about the one document: 0 when it may go.
int QueryModifiedDocument(TOvEventHandler& d, const TModifiedDocument& document)
{
    if (!document.Editor)
        return 0;
    if (document.Split) {
        TEditorParentFrm* page = SplitPageOf(d, document);
        return page ? QuerySaveSplitDocument(d, *page) : 0;
    }
    return d.HandleEvent(document.Editor, evQuerySaveDocument);
}

std::vector<TModifiedDocument> ModifiedDocuments(TOvEventHandler& d)
{
    std::vector<TModifiedDocument> list;
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return list;
    for (int i = 0; i < pages->Count(); ++i) {
        const int kind = pages->GetPageKindAt(i);
        auto* page = qobject_cast<TEditorParentFrm*>(pages->Page(i));
        if ((kind != pkUnicode && kind != pkAnsi) || !page || !page->MainEditor())
            continue;
        if (DocumentModified(*page->MainEditor()))
            list.push_back({kind, EditorWidget(*page->MainEditor())});
        if (SplitHoldsUnsavedText(*page))
            list.push_back({kind, EditorWidget(*page->SplitEditor()), true});
    }
    return list;
}

// After "Save All" reported success: a document it passed over (one whose
// editor is read-only) is still modified, and closing would lose it. The
// user is told which, and the window stays.
bool AllSaved(TOvEventHandler& d, const std::vector<TModifiedDocument>& list)
{
    QStringList unsaved;
    for (const TModifiedDocument& document : list)
        if (StillUnsaved(d, document))
            unsaved << ModifiedDocumentName(d, document);
    if (unsaved.isEmpty())
        return true;
    ShowMessageDlg(QStringLiteral("These documents were not saved, so Orvanta stays open:\r\n") +
                       unsaved.join(QStringLiteral("\r\n")),
                   mtWarning, mbOK);
    return false;
}

// Asks about the modified documents; true when the window may close.
bool QueryModifiedDocuments(TOvEventHandler& d)
{
    const std::vector<TModifiedDocument> list = ModifiedDocuments(d);
    if (list.size() == 1)
        return QueryModifiedDocument(d, list.front()) <= 0;
    if (list.empty())
        return true;

    // The documents by name, a few at most; "Save All" is the default, so
    // that Enter keeps them.
    constexpr qsizetype kNamesShown = 10;
    QStringList names;
    for (const TModifiedDocument& document : list)
        if (document.Editor && names.size() < kNamesShown)
            names << QStringLiteral("   ") + ModifiedDocumentName(d, document);
    if (qsizetype(list.size()) > kNamesShown)
        names << QStringLiteral("   ... and %1 more").arg(qsizetype(list.size()) - kNamesShown);
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Closing Application..."), QStringLiteral("Save changes to disk?"), verified, QString(), 0,
        QStringLiteral("Some of your documents have been modified."), names.join(QStringLiteral("\r\n")),
        QStringLiteral("If you don't save changes, these modifications will be lost!"), QString(),
        QStringLiteral("Save All"), QStringLiteral("Don't Save"), QStringLiteral("Choose"), QStringLiteral("Cancel"),
        tiQuestion);
    switch (answer) {
    case 0: { // Save All
        TSaveAllList documents;
        for (const TModifiedDocument& document : list)
            if (document.Editor)
                documents.append({document.Kind, document.Editor});
        if (d.HandleEvent(nullptr, evSaveAllDocuments, {.I1 = &documents}) > 0)
            return false;
        return AllSaved(d, list);
    }
    case 1: // Don't Save
        return true;
    case 2: // Choose: each in page order, until the first that keeps the window
        for (const TModifiedDocument& document : list)
            if (QueryModifiedDocument(d, document) > 0)
                return false;
        return true;
    default: // Cancel, or closed without a button
        return false;
    }
}

// What the editors hold that must not outlive the window: their completion
// popups and highlighters. Each editor owns its whole highlighter chain, so
// nothing shared is left to switch off.
void ReleaseEditors(TOvEventHandler& d)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return;
    pages->SetCurrentPage(nullptr);
    for (int i = pages->Count() - 1; i >= 0; --i) {
        auto* page = qobject_cast<TEditorParentFrm*>(pages->Page(i));
        if (!page)
            continue;
        for (TBrnCustomMemo* editor : {page->MainEditor(), page->SplitEditor()}) {
            if (!editor)
                continue;
            editor->HideCodeCompletion();
            editor->ClearMainHighlighter();
            editor->ClearHTMLHighlighter();
        }
    }
}

// Whether a close question is being asked: one asked while another waits for
// its answer (the session ending under the dialog) keeps the window.
bool CloseQueryRunning = false;

// 0: the window may close; 2: it stays, and so does every document.
int MainFormCloseQuery(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    if (CloseQueryRunning)
        return 2;
    CloseQueryRunning = true;
    const TFinally done([] { CloseQueryRunning = false; });

    IMainWindow& window = d.MainWindow();
    TMainWindowFlags& flags = window.Flags();
    const TDispatcherState& state = d.State();
    // A project being opened or a document parsed: not now, unless the
    // session ends.
    const bool busy = (state.ProjectLoading || state.Parsing) && !flags.SystemShutdown;

    // Without a tray icon there is no tray to close to, nor an Exit in it:
    // closing closes.
    if (!flags.SystemShutdown && General().CloseToTray && !flags.ExitFromTray && TrayIconShown(window)) {
        d.HandleViewEvent(nullptr, evMinimize, {.I1 = 1});
        return 2;
    }
    if (busy)
        return 2;
    if (!QueryModifiedDocuments(d))
        return 2;

    ReleaseEditors(d);
    try {
        flags.Closing = true;
        window.HideWindow();
        return 0;
    } catch (...) {
        // The window stays, and is not closing after all.
        flags.Closing = false;
        return 2;
    }
}

// The bounds are stored and the program's services shut down in order. No
// timer starts or fires from here on.
int MainFormClose(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    d.State().ShuttingDown = true;
    try {
        d.HandleViewEvent(sender, evSaveWindowBounds);
    } catch (const std::exception& error) {
        // The bounds are lost; the preferences and the temporary files are not.
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TOvEventHandler"), QStringLiteral("MainFormClose"));
    }
    d.HandleEvent(sender, evShutdown);
    return 0;
}

} // namespace

void RegisterWindowCommands(TCommandTable& table)
{
    table.AddView(evRestoreWindowBounds, RestoreWindowBounds);
    table.AddView(evSaveWindowBounds, SaveWindowBounds);
    table.AddView(evMaximize, Maximize);
    table.AddView(evRestoreWindow, RestoreWindow);
    table.AddView(evMinimize, Minimize);
    table.AddView(evBringToFront, BringToFront);
    table.AddView(evNextTab, SwitchTab);
    table.AddView(evPreviousTab, SwitchTab);
    table.AddView(evPlaceLogo, PlaceLogo);
    table.AddView(evUpdateTrayIcon, UpdateTrayIcon);
    table.AddView(evMainFormClose, MainFormClose);
    table.AddView(evMainFormCloseQuery, MainFormCloseQuery);
}
