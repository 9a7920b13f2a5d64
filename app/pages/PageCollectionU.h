#pragma once

// The page collection: the one list of open document pages, in tab order.
// It knows the current page and which of its two editors had the focus last,
// answers the dispatcher's and the tools' questions about pages and editors,
// and receives every event the pages' editors raise, turning each into a
// dispatcher event, a small action on the main window or a call into the
// bookmark handler. It also runs the timer behind the selection popup.
//
// Pages and tabs are matched by their tag, never by position: a page's index
// here and its tab's index agree only while nothing has moved.
//
//   TPageCollectionManager pages(services);
//   TOvEventHandler dispatcher({..., .Pages = &pages});
//   pages.SetDispatcher(&dispatcher);

#include "core/dispatch/EventIds.h"
#include "app/dispatch/OneShotTimer.h"
#include "core/dispatch/Services.h"
#include "core/dispatch/PageServices.h"
#include "platform/ui/KeyTable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class IBrnGutter;
class TBrnCustomMemo;
class TBrnMemo;
class TBrnMemoAnsi;
class TEditorParentFrm;
class TGenericParentFrm;
class TOvEventHandler;
class TPageManager;
class TUndo;

// Where a gutter bookmark lies.
struct TBookmarkAnchor
{
    int Paragraph = 0;
    int Position = 0; // offset in the text
    int Column = 0; // offset in the paragraph
};

// What one tick of the selection-popup timer looks at.
struct TPopupTickInput
{
    bool PopupBlocked = false; // the popup's own Blocked flag
    bool EditorPage = false; // the current page is an editor page with an active editor
    bool EditorFocused = false;
    bool PopupEnabled = false; // the editor's selection popup is enabled
    bool Hover = false; // the mouse is over the popup
    bool InsideTextArea = false;
    bool HasSelection = false;
    bool PopupVisible = false;
    bool MoveBlocked = false; // the collection's PopupBlocked
    bool ShowSelectionPopup = false; // the editor preference
    bool Allowed = true; // the editor's OnQuerySelectionPopup
    bool LeftButtonDown = false;
};

enum class TPopupTickAction {
    Nothing,
    HideAndStop, // hide the popup and stop the timer
    HideSlow, // hide the popup; next tick after 1500 ms
    Show, // show the popup; next tick after 2500 ms
};

TPopupTickAction DecidePopupTick(const TPopupTickInput& in);

// Where the selection popup of size goes in a viewport of size area, in its
// coordinates: beside the selection, whose first line starts at selectionTop
// and whose last line ends at selectionBottom, covering none of it. Below
// the selection where it fits, else above it, else just below the line the
// mouse is on (lineBottom); 20 pixels right of the mouse's x, and always
// inside the viewport.
QPoint SelectionPopupPlace(QSize area, QSize size, int mouseX, int lineBottom, int selectionTop, int selectionBottom);

// Whether a document's procedure list can be parsed (Pascal, C++ and C#, by
// class or by extension).
bool IsProcListSupported(const QString& docClass, const QString& fileName);

// The URL that a Ctrl+click on a link may hand to the desktop: http, https,
// ftp and mailto only, a bare "www." address taken as http. Anything else
// (files, other schemes, text that is no URL) gives an empty URL.
QUrl LaunchableUrl(const QString& text);

inline constexpr int PopupIntervalIdle = 1500;
inline constexpr int PopupIntervalShown = 2500;

class TPageCollectionManager : public QObject, public IPageAccess
{
    Q_OBJECT

public:
    explicit TPageCollectionManager(TPageServices services = {}, QObject* parent = nullptr);
    ~TPageCollectionManager() override;

    // The dispatcher the editors' events go to; without one they go nowhere.
    void SetDispatcher(TOvEventHandler* dispatcher);
    TOvEventHandler* Dispatcher() const { return m_dispatcher; }
    IPagesWindow& Window() const { return *m_services.Window; }
    ISelectionPopup& SelectionPopup() const { return *m_services.SelectionPopup; }
    IBookmarkHandler& Bookmarks() const { return *m_services.Bookmarks; }

    // --- The list ---------------------------------------------------------
    int Count() const { return int(m_pages.size()); }
    // The page at index; nullptr outside the list or for a page already gone.
    TPageManager* Page(int index) const;
    int IndexOf(const TPageManager* page) const;
    // The first page with the tag, else nullptr.
    TPageManager* PageViaTag(int tag) const;

    // Inserts the page at index (clamped to the list) and makes it current.
    void InsertPage(TPageManager* page, int index);
    // The page in front; nullptr allowed. A change of page forgets which of
    // the old page's editors had the focus: the new page's main editor is the
    // active one until its split editor is entered.
    void SetCurrentPage(TPageManager* page);
    TPageManager* CurrentPage() const { return m_current; }
    // Makes the first page with the tag current; nothing without one.
    void SelectPageByTag(int tag);
    // Takes the first page with the tag out of the list and destroys it once
    // no wait of its editors runs. A procedure bar shown inside the page is
    // given back to the main window first (evToggleProcedureBar).
    void RemovePage(int tag);
    // Puts the pages in the order of the tags (the tab strip's order after a
    // tab was dragged); pages whose tag is not listed keep their order after
    // the listed ones.
    void OrderByTags(const QList<int>& tags);

    // --- The current page -------------------------------------------------
    // 0 no page, 1 Unicode editor page, 2 ANSI editor page, 4 extension page.
    int CurrentPageKind() const override;
    int GetSplitMode() const;
    int GetPageSplitState() const { return GetSplitMode(); }
    TGenericParentFrm* GetCurrentGenericPage() const;
    // The editor commands work on: the split editor of the current editor
    // page when it had the focus last, else its main editor.
    TBrnCustomMemo* GetActiveMemo() const;
    // The view of the current page that is the active one, before it gets
    // the focus (its window is not the active one yet); its focus brings the
    // rest, as it always does.
    void NoteActiveView(const TBrnCustomMemo& editor);
    TBrnCustomMemo* GetMainMemo() const;
    // The split editor while it shows.
    TBrnCustomMemo* GetSplitMemo() const;
    bool SplitFocused() const { return m_splitFocused; }
    void SetSplitFocused(bool focused) { m_splitFocused = focused; }

    // --- Lookups (first match in list order) ------------------------------
    // The Unicode functions see only Unicode pages, their ANSI twins only
    // ANSI pages. An index outside the list gives nullptr.
    TBrnMemo* GetMemoAt(int index) const;
    TBrnMemo* GetSplitMemoAt(int index) const;
    TBrnMemoAnsi* GetAnsiMemoAt(int index) const;
    TBrnMemoAnsi* GetAnsiSplitMemoAt(int index) const;
    // The main editor holding the file, else with includeSplit the split
    // editor holding it. Names are compared exactly on both kinds: file
    // names differ by case on this system.
    TBrnMemo* GetMemoViaFileName(const QString& fileName, bool includeSplit) const;
    TBrnMemoAnsi* GetAnsiMemoViaFileName(const QString& fileName, bool includeSplit) const;
    // The main, then the split editor with the component name.
    TBrnMemo* GetMemoViaName(const QString& name) const;
    TBrnMemoAnsi* GetAnsiMemoViaName(const QString& name) const;
    // The main editor of the first page of the kind with the tag.
    TBrnMemo* GetMemoViaTag(int tag) const;
    TBrnMemoAnsi* GetAnsiMemoViaTag(int tag) const;
    // 1, 2 or 4 for the first page with the tag; 0 when none.
    int GetPageKindViaTag(int tag) const;
    int GetSplitModeViaTag(int tag) const;
    // 0 for an index outside the list or a page already gone.
    int GetPageKindAt(int index) const;
    // -1 for an index outside the list.
    int GetPageTagAt(int index) const;
    int GetSplitModeAt(int index) const;
    TGenericParentFrm* GetGenericPageAt(int index) const;

    // --- IPageAccess ------------------------------------------------------
    IEditorAccess* ActiveEditor() override;
    IEditorAccess* MainEditor() override;
    IEditorAccess* SplitEditor() override;
    IEditorAccess* EditorOf(QObject* object) override;
    // Starts the selection-popup timer (evPageTimerDeferred).
    void EnablePageTimer() override;

    // --- Editor events ----------------------------------------------------
    // Connects every event of an editor of a page to the handlers below; the
    // pages call it for each editor they make. Once the page has left the
    // list, only the end of a running load or save is still heard.
    void BindEditor(TBrnCustomMemo& editor);
    // Disconnects every event the collection takes from an editor (a page
    // that goes).
    static void ClearEditorEvents(TBrnCustomMemo& editor);
    // Whether the editor belongs to a page of the list.
    bool Listed(const TBrnCustomMemo* editor) const;
    // Whether the editor belongs to a listed page that is not the current
    // one: what it does is no part of what the window shows.
    bool Behind(const TBrnCustomMemo* editor) const;

    void OnMemoTextChange(TBrnCustomMemo* editor);
    void OnMemoStatusText(TBrnCustomMemo* editor, const QString& position, const QString& count);
    void OnMemoEncodingChange(TBrnCustomMemo* editor);
    void OnMemoStatusMessage(TBrnCustomMemo* editor, const QString& message);
    void OnMemoLineBreakChange(TBrnCustomMemo* editor);
    void OnMemoStyleChange(TBrnCustomMemo* editor);
    void OnMemoStreamProgress(TBrnCustomMemo* editor, const QString& text, int extra, int percent);
    void OnMemoStreamStart(TBrnCustomMemo* editor);
    void OnMemoStreamEnd(TBrnCustomMemo* editor);
    // sender: the gutter when it is an object, else the editor.
    void OnMemoGutterPopup(TBrnCustomMemo* editor, IBrnGutter* gutter);
    void OnGutterBookmarksChange(QObject* gutter);
    void OnGutterBookmarkAdding(TBrnCustomMemo& editor, int index, bool& accept, const TBookmarkAnchor& anchor);
    void OnGutterBookmarkRemoved(TBrnCustomMemo& editor, int index, bool& flag, const TBookmarkAnchor& anchor);
    void OnMemoHistoryChange(TUndo* sender, bool canGoBack, bool canGoForward, bool canCenter, bool updateBack,
                             bool updateForward, bool updateCenter);
    // The editor's full report of its history state: all three buttons.
    void UpdateHistoryState(TBrnCustomMemo& editor);
    void OnEnterMemo(TBrnCustomMemo* editor);
    void OnMemoMouseDown(TBrnCustomMemo* editor, TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoAfterMouseDownEx(TBrnCustomMemo* editor, TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoKeyDown(TBrnCustomMemo* editor);
    // The menu key and Shift+F10 open the menu a right click opens, at the
    // caret (where the caret is out of sight, at the view's top left).
    void OnMemoMenuKey(TBrnCustomMemo* editor);
    void OnMemoMouseUp(TBrnCustomMemo* editor);
    void OnMemoKeyUp(TBrnCustomMemo* editor);
    void OnMemoMouseMove(TBrnCustomMemo* editor, TShiftState shift, int x, int y);
    void OnMemoEditActivity(TBrnCustomMemo* sender);
    void OnMemoQuerySelectionPopup(TBrnCustomMemo* editor, bool& allowed);
    void OnMemoSourceChange(TBrnCustomMemo* editor);
    void OnMemoVScroll(TBrnCustomMemo* editor);
    void OnURLClickNoCtrl();
    void OnURLLaunch(QString& url);

    // --- Selection popup ---------------------------------------------------
    int LastMouseX = 0;
    int LastMouseY = 0;
    bool PopupBlocked = false;
    IOneShotTimer& PopupTimer() { return *m_popupTimer; }
    // One tick of the timer (it restarts itself unless the tick stops it).
    void PopupTimerTimer();

private:
    // A handler that runs only for an editor of a listed page.
    template <class... Args>
    auto ForListed(void (TPageCollectionManager::*handler)(TBrnCustomMemo*, Args...));
    template <class TEditor>
    TEditor* EditorAt(int index, int kind, bool split) const;
    template <class TEditor, class TMatch>
    TEditor* FindEditor(int kind, bool includeSplit, TMatch match) const;
    template <class TEditor>
    TEditor* EditorViaTag(int kind, int tag) const;
    TEditorParentFrm* CurrentEditorPage() const;

    void View(QObject* sender, TEventId id, const QString& s1 = {}, const QString& s2 = {}, int j1 = -1);
    void Main(QObject* sender, TEventId id, int i2 = 0, int j1 = -1, int j2 = -1, int j3 = -1);
    void SelectDocClass(const QString& className, int tag);
    void EnterMemo(TBrnCustomMemo& editor, int classTag);
    void SyncPartner(TBrnCustomMemo& editor);
    bool Streaming() const;
    TMainWindowFlags* Flags() const;

    TPageServices m_services;
    std::unique_ptr<ITimerFactory> m_ownTimers;
    std::unique_ptr<IPagesWindow> m_ownWindow;
    std::unique_ptr<ISelectionPopup> m_ownPopup;
    std::unique_ptr<IBookmarkHandler> m_ownBookmarks;

    QPointer<TOvEventHandler> m_dispatcher;
    QList<QPointer<TPageManager>> m_pages;
    QPointer<TPageManager> m_current;
    bool m_splitFocused = false;
    std::unique_ptr<IOneShotTimer> m_popupTimer;
};

// The program's page collection while one exists (the first one made).
extern TPageCollectionManager* PageCollection;
