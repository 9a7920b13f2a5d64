#pragma once

#include "core/syntaxdoc/IXMLSyntax.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QColor;
class QMainWindow;
class QObject;
class QPixmap;
class QStackedWidget;
class QUrl;
class IOneShotTimer;
class ITimerFactory;
class TBarManager;

// The services through which commands reach the world outside the
// dispatcher. Each is an interface with a program implementation (in app/)
// and a scripted fake (app/dispatch/FakeServices.h), so that commands run
// headless in tests. The dialogs go through the dialogs service of platform/ui.

// ---------------------------------------------------------------------------
// Clock

class IClock
{
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

class TSystemClock : public IClock
{
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// ---------------------------------------------------------------------------
// Shell: web pages, files with their default program, folders

// Whether a URL may be handed to the desktop: it must be valid and carry one
// of the schemes given (compared without case). A text from a document or a
// setting thus cannot start a program through an unexpected scheme.
bool IsUrlSchemeAllowed(const QUrl& url, const QStringList& allowedSchemes);

class IShellService
{
public:
    virtual ~IShellService() = default;

    // Opens the URL in the desktop's handler for its scheme. False, with
    // nothing started, for a scheme outside allowedSchemes.
    bool OpenUrl(const QUrl& url, const QStringList& allowedSchemes);
    // Opens a file with its default program; false when that failed.
    virtual bool OpenFile(const QString& fileName) = 0;
    // Shows a folder in the file manager; false when that failed.
    virtual bool OpenFolder(const QString& folder) = 0;

protected:
    virtual bool DoOpenUrl(const QUrl& url) = 0;
};

// ---------------------------------------------------------------------------
// Main window

// The main window's state flags that commands read and set.
struct TMainWindowFlags
{
    bool FirstActivation = true; // until the first activation has finished
    bool Closing = false; // the close query let the window close
    bool SystemShutdown = false; // the session is ending
    bool ExitFromTray = false; // closing ends the program, not only hides it
    bool StateNormal = true;
    bool StateMaximized = false;
    bool StateMinimized = false;
    bool MinimizedToTray = false; // minimized and hidden in the tray
    bool MenuIsOpen = false;
    bool Streaming = false; // an editor loads or saves a file
};

// The main window's status bar as the view commands see it: thirteen panels
// by number, some of them text and some holding one indicator button.
//   0  the wide message panel, collapsed (width 0) unless opened
//   1  read-only button       2  highlight-level button   3  caret position
//   4  line count             5  live-spelling button     6  message panel
//   7  reload button          8  overwrite button         9  Paste+ button
//   10 clipboard button       11 auto-save button         12 empty
class IStatusBar
{
public:
    virtual ~IStatusBar() = default;
    virtual QString PanelText(int panel) const = 0;
    // A button panel keeps the text without showing it.
    virtual void SetPanelText(int panel, const QString& text) = 0;
    // The hint a text panel shows under the mouse.
    virtual void SetPanelHint(int /*panel*/, const QString& /*hint*/) {}
    virtual int PanelWidth(int panel) const = 0;
    virtual void SetPanelWidth(int panel, int width) = 0;
    // Where the panel begins, in the status bar's coordinates.
    virtual int PanelLeft(int panel) const = 0;
    // Whether the panel holds a button.
    virtual bool HasButton(int panel) const = 0;
    // The button's text colour; an invalid colour is the palette's own.
    virtual void SetButtonTextColor(int panel, const QColor& colour) = 0;
    virtual QColor ButtonTextColor(int panel) const = 0;
    virtual void SetButtonCaption(int panel, const QString& caption) = 0;
    virtual QString ButtonCaption(int panel) const = 0;
    virtual void SetButtonVisible(int panel, bool visible) = 0;
    virtual bool ButtonVisible(int panel) const = 0;
    virtual void SetButtonGlyph(int panel, const QPixmap& glyph) = 0;
    // The button cancels the work under way (a comparison's search, a
    // tool's run): a click on it acts at once, while the work holds the
    // rest of the user's input back.
    virtual void SetButtonCancelsWork(int /*panel*/, bool /*cancels*/) {}
    // Repaints at once; Invalidate repaints when the event loop next runs.
    virtual void RepaintNow() = 0;
    virtual void Invalidate() = 0;
    // The circular progress: made on first use, hidden until the progress
    // is shown.
    virtual void SetProgressPosition(int position) = 0;
    // Shows the circular progress (made on first use) with its left edge at
    // left, in the status bar's coordinates; HideProgress hides it and puts
    // its position back to 0.
    virtual void ShowProgress(int /*left*/) {}
    virtual void HideProgress() {}
    // The bar's paint style (TStatusBarPaintStyle of platform/ui).
    virtual void SetPaintStyle(int) {}
    virtual int PaintStyle() const { return 0; }
    // A button's theme: the face it paints as its background, its default
    // colour (invalid: the palette's own) and whether it paints its face at
    // all; a button that does not blends into the bar.
    virtual void SetButtonLook(int /*panel*/, const QColor& /*face*/, const QColor& /*defaultColour*/,
                               bool /*painted*/)
    {
    }
    virtual bool ButtonPainted(int /*panel*/) const { return false; }
};

// What shutdown releases, in this order, of the objects the main window and
// the tools hold (the dispatcher releases its own between these steps).
enum class TShutdownStep {
    HideBars, // the tool, sniplet and extension bars
    FreeSnapshots, // the snapshot panel's images; the bookmark panel is told
    ClearStartupFiles, // the list of files named at start-up
    FreeForms, // the document-class wizard and the font selector
    UnloadExtensions, // the extensions, then the extension manager
    FreeSearchForm,
    FreePanels, // the XML view (and its temporary file), the system menu, the break-line and wait dialogs
    FreeProjectTree, // the project tree control
    DoneCompare, // what a comparison allocated
    UnloadResourceLibrary,
};

// The window's state as the window system shows it.
enum class TWindowShowState { Normal, Maximized, Minimized };

// The icon in the desktop's notification area, through which a window hidden
// there comes back.
class ITrayIcon
{
public:
    virtual ~ITrayIcon() = default;
    // Whether the desktop has a notification area at all; many have none.
    virtual bool Available() const = 0;
    virtual bool Shown() const = 0;
    // Adds the icon to the notification area, or takes it away.
    virtual void SetShown(bool shown) = 0;
    // The tip the icon shows.
    virtual void SetTip(const QString&) {}
};

class IMainWindow
{
public:
    virtual ~IMainWindow() = default;
    virtual TMainWindowFlags& Flags() = 0;
    // Whether the window has finished its creation (before that nothing can
    // have been edited).
    virtual bool CreationFinished() const = 0;
    // Closes the window the ordinary way, after the current event: the close
    // query asks about modified documents and may refuse.
    virtual void RequestClose() = 0;
    // Closes the window after the current event without its close query and
    // close handlers.
    virtual void CloseWithoutQuery() = 0;
    // Pops the tab strip's menu up at the mouse position.
    virtual void PopupTabMenu() = 0;

    // The window's place and size: the position of its frame and the size
    // of its inside, as the window keeps them while it is in the normal state.
    virtual QRect Bounds() const { return {}; }
    virtual void SetBounds(const QRect&) {}
    virtual TWindowShowState ShowState() const { return TWindowShowState::Normal; }
    virtual void SetShowState(TWindowShowState) {}
    // Hides the window, which takes it off the task bar; only the tray icon
    // or a later start brings it back.
    virtual void HideWindow() {}
    // Shows the window (restored when minimised), lifts it above other
    // programs' windows and gives it the keyboard focus.
    virtual void BringToFront() {}
    // The notification-area icon; nullptr while there is none.
    virtual ITrayIcon* TrayIcon() { return nullptr; }

    // The panel that holds the document pages; new pages go there.
    virtual QStackedWidget* TopPanel() { return nullptr; }
    // The attach-split button: while it is down, a save also writes the
    // split view's text after the document's own.
    virtual bool AttachSplitDown() const { return false; }
    virtual void SetAttachSplitDown(bool) {}
    // Whether the line-number button is down.
    virtual bool LineNumbersDown() const { return false; }
    // Whether the bookmark panel is shown.
    virtual bool BookmarkPanelShown() const { return false; }
    // Presses the first item of the syntax menu with the tag; its group
    // releases the others.
    virtual void SelectSyntaxItem(int) {}
    // The syntax button shows a document class: a built-in one (index below
    // 16) by its icon alone, a user class by its name beside the generic icon.
    virtual void ShowSyntaxButton(int /*classIndex*/, const QString& /*className*/) {}
    // Releases, at shutdown, what the window holds for the step.
    virtual void ReleaseAtShutdown(TShutdownStep) {}

    // The bar manager, through which every named item and control of the
    // window is enabled, shown and pressed; nullptr before it exists.
    virtual TBarManager* Bars() { return nullptr; }
    virtual IStatusBar* StatusBar() { return nullptr; }
    // The window's title (the application's name goes with it).
    virtual void SetCaption(const QString&) {}
    virtual QString Caption() const { return {}; }
    // The tip of the notification-area icon.
    virtual void SetTrayTip(const QString&) {}
    // The editor that text and picture drops go to; nullptr for none.
    virtual void SetDropEditor(QObject*) {}
    // The window itself, where its bars are laid out; nullptr without one.
    virtual QMainWindow* Widget() { return nullptr; }
};

// ---------------------------------------------------------------------------
// Pages and editors

// What commands need of one editor. The two editor kinds implement it; the
// object behind it is the editor itself, and is what commands pass on as
// Sender.
class IEditorAccess
{
public:
    virtual ~IEditorAccess() = default;
    virtual QObject* Object() = 0;
    virtual int EditorKind() const = 0; // 1 Unicode, 2 ANSI
    virtual int Tag() const = 0; // the tag of its page
    virtual bool IsSplitEditor() const = 0;
    virtual QString DocClassName() const = 0; // "TXT" when none
    // The syntax definition of its document class, when it has one.
    virtual std::optional<TXMLSyntaxDoc> SyntaxDoc() const = 0;
    virtual bool HighlightingApplied() const = 0;
    virtual void SetHighlightingApplied(bool applied) = 0;
};

// Page kinds.
enum TPageKind : int { pkNone = 0, pkUnicode = 1, pkAnsi = 2, pkExtension = 4 };

// What commands need of the page collection: the current page and its
// editors. Editors are found only on editor pages (kinds 1 and 2).
class IPageAccess
{
public:
    virtual ~IPageAccess() = default;
    virtual int CurrentPageKind() const = 0;
    // The current page's editor that has the focus: the split view when it
    // has it, else the main view.
    virtual IEditorAccess* ActiveEditor() = 0;
    virtual IEditorAccess* MainEditor() = 0;
    // The split view of the current page while it is shown.
    virtual IEditorAccess* SplitEditor() = 0;
    // The editor behind an object, when the object is an editor.
    virtual IEditorAccess* EditorOf(QObject* object) = 0;
    // Starts the page collection's own timer.
    virtual void EnablePageTimer() = 0;
};

// No pages at all: what the dispatcher uses until the page collection exists.
class TNoPages : public IPageAccess
{
public:
    int CurrentPageKind() const override { return pkNone; }
    IEditorAccess* ActiveEditor() override { return nullptr; }
    IEditorAccess* MainEditor() override { return nullptr; }
    IEditorAccess* SplitEditor() override { return nullptr; }
    IEditorAccess* EditorOf(QObject*) override { return nullptr; }
    void EnablePageTimer() override {}
};

// ---------------------------------------------------------------------------
// Highlighting manager

class IHighlightingManager
{
public:
    virtual ~IHighlightingManager() = default;
    // Replaces the kept syntax definition of a document class (name compared
    // without case) with the one given.
    virtual void ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc) = 0;
    // Gives the editor the highlighters of its document class at its
    // highlight level and sets its highlighting-applied flag; nothing while
    // the flag is set.
    virtual void SetMemoHighlight(IEditorAccess& editor) = 0;
    // Highlight level 0: the editor stops using its keyword and start-stop
    // lists and its highlighter; with reapply it then highlights every
    // paragraph again (without any highlighter).
    virtual void RemoveMemoHighlight(IEditorAccess& editor, bool reapply) = 0;
};

// ---------------------------------------------------------------------------
// Projects

// The open projects and the project tree, as the document commands use them.
class IProjectAccess
{
public:
    virtual ~IProjectAccess() = default;
    // Lists a new project for the file and returns its index; -1, with
    // nothing listed, when a project of that file is listed already.
    virtual int AddProject(const QString& fileName) = 0;
    // Reads the file of the project at index and fills the project tree with
    // it; false when the file could not be read.
    virtual bool LoadProject(int index) = 0;
    // The project at index, as the object the project panel shows.
    virtual QObject* ProjectObject(int index) = 0;
    // Closes the project of the file in the project tree (when it exists) and
    // takes it off the list.
    virtual void CloseProject(const QString& fileName) = 0;
    // The project file of the project selected in the project tree; empty
    // when none is.
    virtual QString SelectedProjectFile() = 0;
    // The files of the listed project of that file, as full paths.
    virtual QStringList ProjectFiles(const QString& fileName) = 0;
    // Closes every project; the list is empty afterwards.
    virtual void CloseAllProjects() = 0;
    // How many projects are listed.
    virtual int ProjectCount() const = 0;
};

// No project model: nothing is ever listed.
class TNoProjects : public IProjectAccess
{
public:
    int AddProject(const QString&) override { return -1; }
    bool LoadProject(int) override { return false; }
    QObject* ProjectObject(int) override { return nullptr; }
    void CloseProject(const QString&) override {}
    QString SelectedProjectFile() override { return {}; }
    QStringList ProjectFiles(const QString&) override { return {}; }
    void CloseAllProjects() override {}
    int ProjectCount() const override { return 0; }
};

// ---------------------------------------------------------------------------

// The services one dispatcher works with. A service left null is replaced
// by the program's own (clock, shell, timers) or by one that has nothing
// (no main window, no pages, no highlighting manager, no projects).
struct TDispatchServices
{
    IClock* Clock = nullptr;
    IShellService* Shell = nullptr;
    ITimerFactory* Timers = nullptr;
    IMainWindow* MainWindow = nullptr;
    IPageAccess* Pages = nullptr;
    IHighlightingManager* Highlighting = nullptr;
    IProjectAccess* Projects = nullptr;
};
