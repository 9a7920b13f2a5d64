/*
 * Keeps the ordered list of open pages and the current one, finds editors by index, tag, file name
 * or object name, and turns what editors report into dispatcher events and calls on the page
 * services. BindEditor installs the callbacks; nearly all check first that the editor's page is
 * still listed, so a removed page falls quiet before its deferred deletion. The selection popup
 * runs on a timer: mouse moves over selected text arm it, and each tick gathers the state and lets
 * DecidePopupTick choose. The list holds guarded pointers, so an entry can turn null.
 */
#include "app/pages/PageCollectionU.h"
#include "app/pages/SelTextPopupU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageManagerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "editor/EditorPrefs.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/ui/Dialogs.h"
#include "syntax/hilite/BrnURLHilit.h"
#include "syntax/manager/BrnEditorHighlighting.h"

#include <QCursor>
#include <QFileInfo>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>

// A collection constructed while this is null takes it and clears it in its destructor. Another
// collection that exists by then does not move up in its place.
TPageCollectionManager* PageCollection = nullptr;

namespace {

// Where a gutter's bookmark lies: its paragraph, its offset in the text and
// its column within the paragraph.
TBookmarkAnchor AnchorOf(const TPlusAnchor& anchor)
{
    return {int(anchor.Par()), int(anchor.Offset()), int(anchor.Col())};
}

// Takes the window's place when the caller gave none, so that the handlers can call Window()
// without a null test.
class TNoPagesWindow : public IPagesWindow
{
public:
    void PopupEditorMenu(bool, QPoint) override {}
    void EnableHistoryButton(THistoryButton, bool) override {}
    void SetBulletButtonDown(bool) override {}
    void SetCancelAltFocus(bool) override {}
    void MarkProcedureListStale() override {}
    void SetCompareLeftLine(const QString&, int) override {}
    void SetCompareRightLine(const QString&, int) override {}
    void RepaintCompareOverview() override {}
    QIcon TabIcon(int) const override { return {}; }
};

// Lets the gutter's bookmarks be set and removed without a store; nothing is kept.
class TNoBookmarks : public IBookmarkHandler
{
public:
    void StoreBookmark(TBrnCustomMemo&, int, int, int, int, bool) override {}
    void StoreMovedBookmarks(TBrnCustomMemo&) override {}
    void SetActiveMemo(TBrnCustomMemo*) override {}
};

// Leaves a service the caller supplied alone, and that one stays the caller's to keep alive. For a
// null one it makes a TImpl, held by own, and points the slot at it, so the slot is not null
// afterwards.
template <class TImpl, class TService>
void UseOrOwn(TService*& service, std::unique_ptr<TService>& own)
{
    if (service)
        return;
    own = std::make_unique<TImpl>();
    service = own.get();
}

const QString kClassName = QStringLiteral("TPageCollectionManager");

bool DebugMode()
{
    // The logger is part of the test, so code that got true may use BrnLogger without checking it
    // again.
    return GeneralPrefs && GeneralPrefs->DebugMode && BrnLogger;
}

// Whether the mouse stands over the editor's selected text (where the
// selection popup may be armed).
bool OverSelection(TBrnCustomMemo& editor, int x, int y)
{
    const TCustomPlusMemo& memo = editor.Memo();
    if (!memo.HasSelection())
        return false;
    // The two ends are sorted, so a negative SelLength works too. SelStart 20 with SelLength -5
    // gives the ends 15 and 20, and offsets 15 to 19 count as selected.
    const qsizetype anchor = memo.SelStart() + memo.SelLength();
    const qsizetype first = std::min(memo.SelStart(), anchor);
    const qsizetype last = std::max(memo.SelStart(), anchor);
    const qsizetype at = memo.OffsetAtPoint(QPoint(x, y));
    return at >= first && at < last;
}

} // namespace

// ---------------------------------------------------------------------------
// Free routines

TPopupTickAction DecidePopupTick(const TPopupTickInput& in)
{
    // The first test that holds decides, so their order matters. These four leave everything as it
    // is, a popup on the screen included, and the timer goes on.
    if (in.PopupBlocked || !in.EditorPage || !in.EditorFocused || !in.PopupEnabled)
        return TPopupTickAction::Nothing;
    // Comes before the text-area test, so a popup with its hover flag set is not hidden when the
    // mouse has left the text.
    if (in.Hover)
        return TPopupTickAction::Nothing;
    // With no selection under a mouse in the text there is nothing to wait for, so the timer stops
    // as well. The next mouse move over a selection starts it again.
    if (!in.InsideTextArea || !in.HasSelection)
        return TPopupTickAction::HideAndStop;
    // A visible popup ends up here too: the tick after the one that showed it takes it down,
    // unless an earlier test held it. Unlike HideAndStop, this keeps the timer running.
    if (in.PopupVisible || in.MoveBlocked || !in.ShowSelectionPopup)
        return TPopupTickAction::HideSlow;
    // Only this tick is passed over. The timer runs on, so the popup can still come once the
    // button is up or the query allows it.
    if (!in.Allowed || in.LeftButtonDown)
        return TPopupTickAction::Nothing;
    return TPopupTickAction::Show;
}

QPoint SelectionPopupPlace(QSize area, QSize size, int mouseX, int lineBottom, int selectionTop, int selectionBottom)
{
    // Tries below the selection, then above it, then below the mouse's line. In an area 400 high
    // with a popup 30 high, a selection from 100 to 120 gives y = 122. One from 100 to 390 does
    // not fit below, as 390 + 2 + 30 is 422, and goes above it to 100 - 2 - 30 = 68.
    constexpr int kGap = 2;
    int y;
    // A negative bottom means that the selection ends above the visible area, where "just below
    // it" would not be beside any visible selected text.
    if (selectionBottom >= 0 && selectionBottom + kGap + size.height() <= area.height())
        y = selectionBottom + kGap;
    else if (selectionTop <= area.height() && selectionTop - kGap - size.height() >= 0)
        y = selectionTop - kGap - size.height();
    else
        y = lineBottom + kGap;
    // Starts 20 to the right of the mouse and is pulled back until the popup fits: in an area 300
    // wide, a popup 200 wide and a mouse at 150 give 170, clamped to 100. The inner max keeps the
    // upper bound from going below 0 when the popup is wider than the area, since std::clamp needs
    // its bounds in order.
    const int x = std::clamp(mouseX + 20, 0, std::max(0, area.width() - size.width()));
    return {x, std::clamp(y, 0, std::max(0, area.height() - size.height()))};
}

bool IsProcListSupported(const QString& docClass, const QString& fileName)
{
    // Either match is enough, and case does not count. The extension is what follows the last dot,
    // so a file with an unknown class is still accepted by its name.
    static const QStringList kClasses = {QStringLiteral("PAS"), QStringLiteral("C++"), QStringLiteral("C#")};
    static const QStringList kExtensions = {QStringLiteral("pas"), QStringLiteral("cpp"), QStringLiteral("cs")};
    return kClasses.contains(docClass, Qt::CaseInsensitive) ||
           kExtensions.contains(QFileInfo(fileName).suffix(), Qt::CaseInsensitive);
}

QUrl LaunchableUrl(const QString& text)
{
    static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                         QStringLiteral("mailto")};
    QString address = text.trimmed();
    // Such an address has no scheme and would fail the scheme test below, so it gets one first.
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    // Strict parsing turns malformed text into an invalid URL instead of mending it into a
    // different address. A refused text gives an empty QUrl, which the caller detects with
    // isValid().
    const QUrl url(address, QUrl::StrictMode);
    if (!IsUrlSchemeAllowed(url, kSchemes))
        return {};
    return url;
}

// ---------------------------------------------------------------------------
// Life

TPageCollectionManager::TPageCollectionManager(TPageServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // After these four lines the service pointers can be used without a null test. The
    // SelectDocClass callback may stay empty and is tested where it is called.
    UseOrOwn<TQtTimerFactory>(m_services.Timers, m_ownTimers);
    UseOrOwn<TNoPagesWindow>(m_services.Window, m_ownWindow);
    UseOrOwn<TSelTextPopup>(m_services.SelectionPopup, m_ownPopup);
    UseOrOwn<TNoBookmarks>(m_services.Bookmarks, m_ownBookmarks);

    m_popupTimer = m_services.Timers->CreateTimer();
    // The timer is only prepared here; EnablePageTimer starts it.
    m_popupTimer->SetInterval(PopupIntervalIdle);
    m_popupTimer->SetHandler([this] {
        // An exception must not pass from a timer handler into Qt's event loop, so it is logged
        // and ends here. The restart is the last step of a tick, so a tick that throws does not
        // reach it.
        try {
            PopupTimerTimer();
        } catch (const std::exception& error) {
            if (BrnLogger)
                BrnLogger->LogException(error, kClassName, QStringLiteral("PopupTimerTimer"));
        }
    });

    if (!PageCollection)
        PageCollection = this;
}

TPageCollectionManager::~TPageCollectionManager()
{
    // The timer goes first, because its handler uses this object, its pages and its services.
    m_popupTimer.reset();
    for (const QPointer<TPageManager>& page : std::as_const(m_pages))
        if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page.data()))
            for (TBrnCustomMemo* editor : {editorPage->MainEditor(), editorPage->SplitEditor()})
                if (editor)
                    ClearEditorEvents(*editor);
    if (PageCollection == this)
        PageCollection = nullptr;
}

void TPageCollectionManager::SetDispatcher(TOvEventHandler* dispatcher)
{
    m_dispatcher = dispatcher;
}

// ---------------------------------------------------------------------------
// The list

TPageManager* TPageCollectionManager::Page(int index) const
{
    // An index out of range gives null, but so can a valid one whose page has been deleted, so the
    // result needs a test in both cases.
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages[index];
}

int TPageCollectionManager::IndexOf(const TPageManager* page) const
{
    // Without the test of page, a null argument would match an entry whose page is gone.
    for (int i = 0; i < m_pages.size(); ++i)
        if (page && m_pages[i] == page)
            return i;
    return -1;
}

TPageManager* TPageCollectionManager::PageViaTag(int tag) const
{
    for (const QPointer<TPageManager>& page : m_pages)
        if (page && page->PageTag == tag)
            return page;
    return nullptr;
}

void TPageCollectionManager::InsertPage(TPageManager* page, int index)
{
    if (!page)
        return;
    // The index is clamped: a negative one inserts at the front and one past the end appends. The
    // new page becomes the current one at once.
    m_pages.insert(std::clamp(index, 0, int(m_pages.size())), page);
    SetCurrentPage(page);
}

void TPageCollectionManager::SetCurrentPage(TPageManager* page)
{
    // The focus the old page's split editor had says nothing of the new page.
    if (page != m_current)
        m_splitFocused = false;
    m_current = page;
}

void TPageCollectionManager::SelectPageByTag(int tag)
{
    // An unknown tag leaves the current page as it was.
    if (TPageManager* page = PageViaTag(tag))
        SetCurrentPage(page);
}

void TPageCollectionManager::RemovePage(int tag)
{
    TPageManager* page = PageViaTag(tag);
    if (!page)
        return;
    // Null for a page without editors, which then skips the procedure bar's step.
    auto* editorPage = qobject_cast<TEditorParentFrm*>(page);
    // While shown, the procedure bar lies inside the page: it goes back to
    // the main window first.
    if (editorPage && editorPage->MainEditor()->ProcedureBarShown)
        View(EditorWidget(*editorPage->MainEditor()), TEventId::evToggleProcedureBar);

    // The bar's command may have closed pages itself.
    const int index = IndexOf(page);
    // Until it is found in the list again, page is only compared and not followed, since the
    // command may have removed it.
    if (index < 0)
        return;
    // From here on Listed() is false for this page's editors, so the handlers that ask it ignore
    // them while the page waits for its deletion.
    m_pages.removeAt(index);
    // Going through SetCurrentPage drops the split focus too. No neighbour is chosen here, so
    // there is no current page until the caller selects one.
    if (m_current == page)
        SetCurrentPage(nullptr);
    page->hide();
    if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
        stack->removeWidget(page);
    // Deleted later, never inside one of its own handlers, and not while one
    // of its editors waits for its file.
    page->deleteLater();
}

void TPageCollectionManager::OrderByTags(const QList<int>& tags)
{
    // A page whose tag is not in the list, or whose pointer is null, ranks behind the listed ones,
    // and the stable sort keeps such pages in their old order. With the tags 7, 3 the pages 3, 5,
    // 7, 9 become 7, 3, 5, 9.
    auto rank = [&tags](const QPointer<TPageManager>& page) {
        const qsizetype at = page ? tags.indexOf(page->PageTag) : -1;
        return at < 0 ? tags.size() : at;
    };
    std::stable_sort(m_pages.begin(), m_pages.end(),
                     [&rank](const QPointer<TPageManager>& a, const QPointer<TPageManager>& b) {
                         return rank(a) < rank(b);
                     });
}

// ---------------------------------------------------------------------------
// The current page

TEditorParentFrm* TPageCollectionManager::CurrentEditorPage() const
{
    return qobject_cast<TEditorParentFrm*>(m_current.data());
}

int TPageCollectionManager::CurrentPageKind() const
{
    // An empty list counts as no page, even if a current page is still set.
    if (!m_current || m_pages.isEmpty())
        return pkNone;
    return m_current->PageKind;
}

int TPageCollectionManager::GetSplitMode() const
{
    const TEditorParentFrm* page = CurrentEditorPage();
    return page ? page->SplitMode : 0;
}

TGenericParentFrm* TPageCollectionManager::GetCurrentGenericPage() const
{
    return qobject_cast<TGenericParentFrm*>(m_current.data());
}

TBrnCustomMemo* TPageCollectionManager::GetActiveMemo() const
{
    const TEditorParentFrm* page = CurrentEditorPage();
    if (!page)
        return nullptr;
    // The flag tells which view was last entered or noted, not where the keyboard focus is now, so
    // the answer stays the same while a menu or a dialog has the focus.
    return m_splitFocused ? page->SplitEditor() : page->MainEditor();
}

void TPageCollectionManager::NoteActiveView(const TBrnCustomMemo& editor)
{
    // An editor of another page is ignored, so the flag speaks only of the current page.
    const TEditorParentFrm* page = CurrentEditorPage();
    if (page && (&editor == page->MainEditor() || &editor == page->SplitEditor()))
        m_splitFocused = &editor == page->SplitEditor();
}

TBrnCustomMemo* TPageCollectionManager::GetMainMemo() const
{
    const TEditorParentFrm* page = CurrentEditorPage();
    return page ? page->MainEditor() : nullptr;
}

TBrnCustomMemo* TPageCollectionManager::GetSplitMemo() const
{
    const TEditorParentFrm* page = CurrentEditorPage();
    if (!page || !page->SplitEditor())
        return nullptr;
    // isVisibleTo asks whether the split editor would show if its page did. A split editor that
    // exists but is hidden within the page therefore gives null, while a page that is itself
    // hidden makes no difference.
    return EditorWidget(*page->SplitEditor())->isVisibleTo(page) ? page->SplitEditor() : nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

template <class TEditor>
TEditor* TPageCollectionManager::EditorAt(int index, int kind, bool split) const
{
    const auto* page = qobject_cast<const TEditorParentFrm*>(Page(index));
    if (!page || page->PageKind != kind)
        return nullptr;
    // The cast is unchecked and rests on the kind tested above: pages of kind pkUnicode must hold
    // TBrnMemo editors and those of kind pkAnsi TBrnMemoAnsi. A missing split editor stays null
    // through the cast.
    return static_cast<TEditor*>(split ? page->SplitEditor() : page->MainEditor());
}

// Walks the pages in list order and asks match about the main editor before the split one, so the
// first hit wins when several editors fit. Pages of another kind are passed over, which is what
// makes the static casts valid.
template <class TEditor, class TMatch>
TEditor* TPageCollectionManager::FindEditor(int kind, bool includeSplit, TMatch match) const
{
    for (const QPointer<TPageManager>& entry : m_pages) {
        const auto* page = qobject_cast<const TEditorParentFrm*>(entry.data());
        if (!page || page->PageKind != kind)
            continue;
        if (match(*page->MainEditor()))
            return static_cast<TEditor*>(page->MainEditor());
        if (includeSplit && page->SplitEditor() && match(*page->SplitEditor()))
            return static_cast<TEditor*>(page->SplitEditor());
    }
    return nullptr;
}

TBrnMemo* TPageCollectionManager::GetMemoAt(int index) const
{
    return EditorAt<TBrnMemo>(index, pkUnicode, false);
}

TBrnMemo* TPageCollectionManager::GetSplitMemoAt(int index) const
{
    return EditorAt<TBrnMemo>(index, pkUnicode, true);
}

TBrnMemoAnsi* TPageCollectionManager::GetAnsiMemoAt(int index) const
{
    return EditorAt<TBrnMemoAnsi>(index, pkAnsi, false);
}

TBrnMemoAnsi* TPageCollectionManager::GetAnsiSplitMemoAt(int index) const
{
    return EditorAt<TBrnMemoAnsi>(index, pkAnsi, true);
}

TBrnMemo* TPageCollectionManager::GetMemoViaFileName(const QString& fileName, bool includeSplit) const
{
    // The names must be equal to the letter, case included, and an editor of the other kind with
    // the same file is not found.
    return FindEditor<TBrnMemo>(pkUnicode, includeSplit,
                                [&](const TBrnCustomMemo& editor) { return editor.FileName == fileName; });
}

TBrnMemoAnsi* TPageCollectionManager::GetAnsiMemoViaFileName(const QString& fileName, bool includeSplit) const
{
    return FindEditor<TBrnMemoAnsi>(pkAnsi, includeSplit,
                                    [&](const TBrnCustomMemo& editor) { return editor.FileName == fileName; });
}

TBrnMemo* TPageCollectionManager::GetMemoViaName(const QString& name) const
{
    // The name is the widget's Qt object name, not the file's, and split editors are searched as
    // well.
    return FindEditor<TBrnMemo>(pkUnicode, true, [&](TBrnCustomMemo& editor) {
        return EditorWidget(editor)->objectName() == name;
    });
}

TBrnMemoAnsi* TPageCollectionManager::GetAnsiMemoViaName(const QString& name) const
{
    return FindEditor<TBrnMemoAnsi>(pkAnsi, true, [&](TBrnCustomMemo& editor) {
        return EditorWidget(editor)->objectName() == name;
    });
}

// Looks at main editors only. A split editor carries the tag of its page too, as Listed relies on,
// so the tag alone would not tell the two apart.
template <class TEditor>
TEditor* TPageCollectionManager::EditorViaTag(int kind, int tag) const
{
    auto* editor = FindEditor<TEditor>(kind, false, [tag](const TBrnCustomMemo& e) { return e.Tag == tag; });
    if (editor && DebugMode())
        BrnLogger->LogDebug(QStringLiteral("GetMemoViaTag: List[i], i = %1, Memo Name = %2")
                                .arg(IndexOf(PageViaTag(tag)))
                                .arg(editor->FileName),
                            QStringLiteral("GetMemoViaTag"), kClassName);
    return editor;
}

TBrnMemo* TPageCollectionManager::GetMemoViaTag(int tag) const
{
    return EditorViaTag<TBrnMemo>(pkUnicode, tag);
}

TBrnMemoAnsi* TPageCollectionManager::GetAnsiMemoViaTag(int tag) const
{
    return EditorViaTag<TBrnMemoAnsi>(pkAnsi, tag);
}

int TPageCollectionManager::GetPageKindViaTag(int tag) const
{
    const TPageManager* page = PageViaTag(tag);
    return page ? page->PageKind : pkNone;
}

int TPageCollectionManager::GetSplitModeViaTag(int tag) const
{
    for (const QPointer<TPageManager>& page : m_pages)
        if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page.data()); editorPage && page->PageTag == tag)
            return editorPage->SplitMode;
    return 0;
}

int TPageCollectionManager::GetPageKindAt(int index) const
{
    const TPageManager* page = Page(index);
    return page ? page->PageKind : pkNone;
}

int TPageCollectionManager::GetPageTagAt(int index) const
{
    const TPageManager* page = Page(index);
    return page ? page->PageTag : -1;
}

int TPageCollectionManager::GetSplitModeAt(int index) const
{
    const auto* page = qobject_cast<const TEditorParentFrm*>(Page(index));
    return page ? page->SplitMode : 0;
}

TGenericParentFrm* TPageCollectionManager::GetGenericPageAt(int index) const
{
    return qobject_cast<TGenericParentFrm*>(Page(index));
}

// ---------------------------------------------------------------------------
// IPageAccess

IEditorAccess* TPageCollectionManager::ActiveEditor()
{
    TBrnCustomMemo* editor = GetActiveMemo();
    // An active memo comes only from a current editor page, so m_current needs no test of its own
    // here.
    return editor ? m_current->AccessOf(EditorWidget(*editor)) : nullptr;
}

IEditorAccess* TPageCollectionManager::MainEditor()
{
    const TEditorParentFrm* page = CurrentEditorPage();
    return page ? page->MainAccess() : nullptr;
}

IEditorAccess* TPageCollectionManager::SplitEditor()
{
    TBrnCustomMemo* editor = GetSplitMemo();
    return editor ? m_current->AccessOf(EditorWidget(*editor)) : nullptr;
}

IEditorAccess* TPageCollectionManager::EditorOf(QObject* object)
{
    if (!object)
        return nullptr;
    // Each page decides through AccessOf whether the object belongs to one of its editors; the
    // first that answers wins.
    for (const QPointer<TPageManager>& page : std::as_const(m_pages))
        if (page)
            if (IEditorAccess* access = page->AccessOf(object))
                return access;
    return nullptr;
}

void TPageCollectionManager::EnablePageTimer()
{
    // A running timer is left alone. This is called on each mouse move over a selection, and
    // starting it afresh every time could put the tick off for as long as the mouse moves.
    if (!m_popupTimer->IsActive())
        m_popupTimer->Start();
}

// ---------------------------------------------------------------------------
// Binding

template <class... Args>
auto TPageCollectionManager::ForListed(void (TPageCollectionManager::*handler)(TBrnCustomMemo*, Args...))
{
    // Wraps a member handler so that it runs only for an editor whose page is in the list. The
    // test is made at each event, not when the editor is bound, so an editor may be bound before
    // its page is inserted.
    return [this, handler](TBrnCustomMemo* editor, Args... args) {
        if (Listed(editor))
            (this->*handler)(editor, args...);
    };
}

// Sets the handlers on the editor and on its gutter, link highlighter and history, as far as it
// has them. Assigning replaces a handler set before, so binding twice does not double the events.
// Where a callback does not pass its editor, the closure captures the reference instead.
void TPageCollectionManager::BindEditor(TBrnCustomMemo& editor)
{
    // Events of an editor whose page has left the list go nowhere; only the
    // end of a running load or save is still heard, so that the main
    // window's busy state ends with it.
    editor.OnTextChange = ForListed(&TPageCollectionManager::OnMemoTextChange);
    editor.OnStatusText = ForListed(&TPageCollectionManager::OnMemoStatusText);
    editor.OnEditorKeyDown = [this](TBrnCustomMemo* e, std::uint16_t& key, TShiftState shift) {
        if (!Listed(e))
            return;
        OnMemoKeyDown(e);
        // Drops everything but Shift, Alt and Ctrl, so that a held mouse button does not spoil the
        // comparison below.
        const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
        // The menu key alone, or Shift+F10 (VK_F1 + 9 is F10). The key is zeroed through the
        // reference before the menu opens, so the editor finds it used up.
        if ((key == VK_APPS && !modifiers) || (key == VK_F1 + 9 && modifiers == ssShift)) {
            key = 0;
            OnMemoMenuKey(e);
        }
    };
    editor.OnEditorKeyUp = [this](TBrnCustomMemo* e, std::uint16_t&, TShiftState) {
        if (Listed(e))
            OnMemoKeyUp(e);
    };
    // The editor's own undo keys (Ctrl+Y) undo as the Edit menu's items do:
    // a long step in parts, with progress and Cancel.
    editor.Memo().OnUndoKey = [this, e = &editor](bool redo) {
        // An editor that is not listed undoes in its own memo, so its keys work without the
        // dispatcher's command.
        if (Listed(e))
            Main(EditorWidget(*e), redo ? TEventId::evRedo : TEventId::evUndo);
        else if (redo)
            e->Memo().Redo();
        else
            e->Memo().Undo();
    };
    editor.OnEditorMouseDown = ForListed(&TPageCollectionManager::OnMemoMouseDown);
    editor.OnEditorAfterMouseDown = ForListed(&TPageCollectionManager::OnMemoAfterMouseDownEx);
    // A key or a command that moves the caret in a comparison shows its row
    // in the compare bar, as a click does.
    editor.OnCompareCaretMove = [this](TBrnCustomMemo* e) {
        if (Listed(e))
            SyncPartner(*e);
    };
    editor.OnEditorMouseUp = [this](TBrnCustomMemo* e, TMouseButton, TShiftState, int, int) {
        if (Listed(e))
            OnMemoMouseUp(e);
    };
    editor.OnEditorMouseMove = ForListed(&TPageCollectionManager::OnMemoMouseMove);
    // Raised with no sender.
    editor.OnEditActivity = [this](TBrnCustomMemo* sender) { OnMemoEditActivity(sender); };
    editor.OnSourceChange = ForListed(&TPageCollectionManager::OnMemoSourceChange);
    editor.OnStyleChange = ForListed(&TPageCollectionManager::OnMemoStyleChange);
    editor.OnEncodingChange = ForListed(&TPageCollectionManager::OnMemoEncodingChange);
    editor.OnStatusMessage = ForListed(&TPageCollectionManager::OnMemoStatusMessage);
    editor.OnLineBreakChange = ForListed(&TPageCollectionManager::OnMemoLineBreakChange);
    editor.OnEnterMemo = ForListed(&TPageCollectionManager::OnEnterMemo);
    editor.OnStreamStart = ForListed(&TPageCollectionManager::OnMemoStreamStart);
    // The editor of a removed page is no longer in the list that the destructor walks, so its load
    // or save can end after the collection is gone. The guarded pointer then makes this do
    // nothing.
    editor.OnStreamEnd = [pages = QPointer<TPageCollectionManager>(this)](TBrnCustomMemo* e) {
        if (pages)
            pages->OnMemoStreamEnd(e);
    };
    editor.OnStreamProgress = ForListed(&TPageCollectionManager::OnMemoStreamProgress);
    editor.OnGutterPopup = [this, &editor](IBrnGutter* gutter, TMouseButton) {
        if (Listed(&editor))
            OnMemoGutterPopup(&editor, gutter);
    };
    editor.OnQuerySelectionPopup = [this](TBrnCustomMemo* e, bool& allowed) { OnMemoQuerySelectionPopup(e, allowed); };
    // Every editor of a page may show the selection popup, the split view's
    // too, however its page was made.
    editor.SelectionPopupEnabled = true;
    editor.OnEditorVScroll = ForListed(&TPageCollectionManager::OnMemoVScroll);
    // The gutter's bookmarks go to the bookmark store, and a bookmark set
    // shows the gutter.
    if (TBrnCustomPlusGutter* gutter = GutterOf(editor)) {
        gutter->OnBookmarksChange = [this, &editor](TBrnCustomPlusGutter* sender) {
            if (Listed(&editor))
                OnGutterBookmarksChange(sender);
        };
        gutter->OnBookmarkAdding = [this, &editor](TBrnCustomPlusGutter*, int index, bool& accept,
                                                   TPlusAnchor* anchor) {
            // Without an anchor there is no position to store, and accept stays as the gutter
            // passed it.
            if (Listed(&editor) && anchor)
                OnGutterBookmarkAdding(editor, index, accept, AnchorOf(*anchor));
        };
        gutter->OnBookmarkRemoved = [this, &editor](TBrnCustomPlusGutter*, int index, bool& flag,
                                                    TPlusAnchor* anchor) {
            if (Listed(&editor) && anchor)
                OnGutterBookmarkRemoved(editor, index, flag, AnchorOf(*anchor));
        };
    }
    // A link clicked with Ctrl opens here (or not at all); without Ctrl the
    // status bar tells how.
    if (TBrnURLHilit* links = URLHilitOf(editor)) {
        links->OnURLLaunch = [this, &editor](TUrlHighlighterU*, QString& url) {
            if (Listed(&editor))
                OnURLLaunch(url);
            return false;
        };
        links->OnURLClickNoCtrl = [this, &editor](TUrlHighlighterU*, QString&) {
            if (Listed(&editor))
                OnURLClickNoCtrl();
        };
    }
    if (editor.History)
        editor.History->OnHistoryChange = [this, &editor](TUndo* sender, bool canGoBack, bool canGoForward,
                                                          bool canCenter, bool updateBack, bool updateForward,
                                                          bool updateCenter) {
            if (Listed(&editor))
                OnMemoHistoryChange(sender, canGoBack, canGoForward, canCenter, updateBack, updateForward,
                                    updateCenter);
        };
}

bool TPageCollectionManager::Listed(const TBrnCustomMemo* editor) const
{
    // The tag leads to the page, but the page must also hold this very editor, so an editor with a
    // matching tag alone is not enough. Null gives false. The tag is read from the editor, which
    // must therefore still exist.
    const auto* page = qobject_cast<const TEditorParentFrm*>(editor ? PageViaTag(editor->Tag) : nullptr);
    return page && (page->MainEditor() == editor || page->SplitEditor() == editor);
}

bool TPageCollectionManager::Behind(const TBrnCustomMemo* editor) const
{
    // With no current page no editor counts as behind. The cheap tag comparison comes before the
    // search through the list.
    return m_current && editor && editor->Tag != m_current->PageTag && Listed(editor);
}

void TPageCollectionManager::ClearEditorEvents(TBrnCustomMemo& editor)
{
    editor.OnTextChange = nullptr;
    editor.OnStatusText = nullptr;
    editor.OnEditorKeyDown = nullptr;
    editor.OnEditorKeyUp = nullptr;
    editor.Memo().OnUndoKey = nullptr;
    editor.OnEditorMouseDown = nullptr;
    editor.OnEditorAfterMouseDown = nullptr;
    editor.OnCompareCaretMove = nullptr;
    editor.OnEditorMouseUp = nullptr;
    editor.OnEditorMouseMove = nullptr;
    editor.OnEditActivity = nullptr;
    editor.OnSourceChange = nullptr;
    editor.OnStyleChange = nullptr;
    editor.OnEncodingChange = nullptr;
    editor.OnLineBreakChange = nullptr;
    editor.OnEnterMemo = nullptr;
    editor.OnStreamStart = nullptr;
    editor.OnStreamEnd = nullptr;
    editor.OnStreamProgress = nullptr;
    editor.OnGutterPopup = nullptr;
    editor.OnQuerySelectionPopup = nullptr;
    editor.OnEditorVScroll = nullptr;
    if (TBrnCustomPlusGutter* gutter = GutterOf(editor)) {
        gutter->OnBookmarksChange = nullptr;
        gutter->OnBookmarkAdding = nullptr;
        gutter->OnBookmarkRemoved = nullptr;
    }
    if (TBrnURLHilit* links = URLHilitOf(editor)) {
        links->OnURLLaunch = nullptr;
        links->OnURLClickNoCtrl = nullptr;
    }
    if (editor.History)
        editor.History->OnHistoryChange = nullptr;
}

// ---------------------------------------------------------------------------
// Handlers

void TPageCollectionManager::View(QObject* sender, TEventId id, const QString& s1, const QString& s2, int j1)
{
    // Without a dispatcher the event is dropped, so the collection can work on its own. View
    // events go to HandleViewEvent with texts, while Main sends its numbers to HandleEvent.
    if (m_dispatcher)
        m_dispatcher->HandleViewEvent(sender, id, {.S1 = s1, .S2 = s2, .J1 = j1});
}

void TPageCollectionManager::Main(QObject* sender, TEventId id, int i2, int j1, int j2, int j3)
{
    if (m_dispatcher)
        m_dispatcher->HandleEvent(sender, id, {.I2 = i2, .J1 = j1, .J2 = j2, .J3 = j3});
}

TMainWindowFlags* TPageCollectionManager::Flags() const
{
    // Null without a dispatcher. The flags belong to the main window, so they are fetched at each
    // use and not kept here.
    return m_dispatcher ? &m_dispatcher->MainWindow().Flags() : nullptr;
}

bool TPageCollectionManager::Streaming() const
{
    const TMainWindowFlags* flags = Flags();
    return flags && flags->Streaming;
}

void TPageCollectionManager::SelectDocClass(const QString& className, int tag)
{
    // A callback given with the services takes precedence over the global manager; with neither,
    // the choice is dropped.
    if (m_services.SelectDocClass)
        m_services.SelectDocClass(className, tag);
    else if (FileExtManager)
        FileExtManager->SelectDocClass(className, tag);
}

void TPageCollectionManager::OnMemoTextChange(TBrnCustomMemo* editor)
{
    // A document changed behind another tab (a replace in all open files)
    // shows its mark on its own tab; the caption and the buttons stay with
    // the current page.
    if (Behind(editor)) {
        View(EditorWidget(*editor), TEventId::evUpdateCaption);
        return;
    }
    View(nullptr, TEventId::evDocumentChanged);
}

void TPageCollectionManager::OnMemoStatusText(TBrnCustomMemo* editor, const QString& position, const QString& count)
{
    // The status bar tells where the caret of the current page stands.
    if (Behind(editor))
        return;
    View(EditorWidget(*editor), TEventId::evSetStatusPanels, position, count);
}

void TPageCollectionManager::OnMemoEncodingChange(TBrnCustomMemo* editor)
{
    View(EditorWidget(*editor), TEventId::evUpdateEncodingMenu);
}

void TPageCollectionManager::OnMemoStatusMessage(TBrnCustomMemo*, const QString& message)
{
    // It stays until another message takes its place: what became of text
    // put in is not to pass unseen.
    if (m_dispatcher)
        m_dispatcher->HandleViewEvent(nullptr, TEventId::evSetStatusText, {.I2 = 1, .S1 = message});
}

void TPageCollectionManager::OnMemoLineBreakChange(TBrnCustomMemo* editor)
{
    View(EditorWidget(*editor), TEventId::evUpdateLineBreakMenu);
}

void TPageCollectionManager::OnMemoStyleChange(TBrnCustomMemo* editor)
{
    View(EditorWidget(*editor), TEventId::evUpdateFontButton);
}

void TPageCollectionManager::OnMemoStreamProgress(TBrnCustomMemo* editor, const QString&, int, int percent)
{
    View(EditorWidget(*editor), TEventId::evSetProgressPosition, {}, {}, percent);
}

void TPageCollectionManager::OnMemoStreamStart(TBrnCustomMemo*)
{
    // The flag is the window's, not the editor's. While it is set, OnMemoMouseMove does not arm
    // the selection popup.
    if (TMainWindowFlags* flags = Flags())
        flags->Streaming = true;
}

void TPageCollectionManager::OnMemoStreamEnd(TBrnCustomMemo*)
{
    if (TMainWindowFlags* flags = Flags())
        flags->Streaming = false;
}

void TPageCollectionManager::OnMemoGutterPopup(TBrnCustomMemo* editor, IBrnGutter* gutter)
{
    // IBrnGutter is not taken to be a QObject, hence the dynamic cast across. A gutter that is
    // none is replaced as the sender by the editor's widget.
    QObject* sender = dynamic_cast<QObject*>(gutter);
    Main(sender ? sender : EditorWidget(*editor), TEventId::evGutterPopup);
}

void TPageCollectionManager::OnGutterBookmarksChange(QObject* gutter)
{
    View(gutter, TEventId::evRefreshBookmarkTree);
}

void TPageCollectionManager::OnGutterBookmarkAdding(TBrnCustomMemo& editor, int index, bool& accept,
                                                    const TBookmarkAnchor& anchor)
{
    accept = true;
    Bookmarks().StoreBookmark(editor, index, anchor.Paragraph, anchor.Position, anchor.Column, false);
    // Shows the gutter (I2 = 1), whatever it showed before.
    Main(EditorWidget(editor), TEventId::evToggleLineNumbers, 1);
}

void TPageCollectionManager::OnGutterBookmarkRemoved(TBrnCustomMemo& editor, int index, bool& flag,
                                                     const TBookmarkAnchor& anchor)
{
    flag = true;
    // The same call as for an added bookmark, but with rewriteAll true, which is what sets a
    // removal apart for the store.
    Bookmarks().StoreBookmark(editor, index, anchor.Paragraph, anchor.Position, anchor.Column, true);
}

void TPageCollectionManager::OnMemoHistoryChange(TUndo*, bool canGoBack, bool canGoForward, bool canCenter,
                                                 bool updateBack, bool updateForward, bool updateCenter)
{
    // On an extension page or with an empty list the buttons go off, whatever the history says. A
    // button whose update flag is false keeps its state.
    const bool onEditorPage = CurrentPageKind() != pkExtension && Count() > 0;
    if (updateBack)
        Window().EnableHistoryButton(THistoryButton::Back, canGoBack && onEditorPage);
    if (updateForward)
        Window().EnableHistoryButton(THistoryButton::Forward, canGoForward && onEditorPage);
    if (updateCenter)
        Window().EnableHistoryButton(THistoryButton::Center, canCenter && onEditorPage);
}

void TPageCollectionManager::UpdateHistoryState(TBrnCustomMemo& editor)
{
    if (!editor.History)
        return;
    const TUndo& history = *editor.History;
    // Asks for all three buttons to be set, from the history's present state: index 0 switches
    // Back off, and an index equal to the count switches Forward off.
    OnMemoHistoryChange(editor.History.get(), history.Count() > 0 && history.Index() > 0,
                        history.Index() < history.Count(), true, true, true, true);
}

void TPageCollectionManager::EnterMemo(TBrnCustomMemo& editor, int classTag)
{
    QObject* sender = EditorWidget(editor);
    // Set before the events go out, because their handlers may ask GetActiveMemo which editor is
    // meant.
    m_splitFocused = editor.SplitMemo;
    View(sender, TEventId::evDocumentChanged);
    View(sender, TEventId::evUpdateCommandStates);
    SelectDocClass(editor.DocClass, classTag);
    // A split view ends here: the file check and the bookmark store's active editor follow the
    // main editor only.
    if (editor.SplitMemo)
        return;
    // Without a file name there is no file on the disk that could have changed.
    if (!editor.FileName.isEmpty())
        Main(nullptr, TEventId::evCheckFileChangedDeferred);
    Bookmarks().SetActiveMemo(&editor);
}

void TPageCollectionManager::OnEnterMemo(TBrnCustomMemo* editor)
{
    // Goes into the log to tell where it failed: 1 means that EnterMemo threw for a Unicode
    // editor, 3 that it threw for an ANSI one.
    int step = 0;
    try {
        if (editor->MemoKind == mkUnicode) {
            step = 1;
            EnterMemo(*editor, editor->Tag);
            step = 2;
        } else {
            // The ANSI split view keeps its own class choice (-2).
            step = 3;
            EnterMemo(*editor, editor->SplitMemo ? -2 : editor->Tag);
            step = 4;
        }
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromLocal8Bit(error.what()), ExceptionClassName(error), kClassName,
                                QStringLiteral("OnEnterMemo: ErrorIndex:") + QString::number(step));
    }
}

void TPageCollectionManager::OnMemoMouseDown(TBrnCustomMemo* editor, TMouseButton button, TShiftState, int x, int y)
{
    try {
        // OnMemoEditActivity does nothing while the popup is blocked, so a press in the text lifts
        // the block and lets the popup be hidden again.
        if (SelectionPopup().Visible())
            SelectionPopup().SetBlocked(false);
        if (button != mbRight)
            return;
        // The caret goes where the menu opens.
        bool handled = false;
        // Called directly for its effect on the caret; handled is only there to satisfy the
        // signature and is not read afterwards.
        editor->OnMemoContextPopup(nullptr, QPoint(x, y), handled);
        editor->RightButtonDown = true;
        Window().PopupEditorMenu(editor->CompareMode, editor->Memo().viewport()->mapToGlobal(QPoint(x, y)));
    } catch (...) {
        // A menu that does not show is no reason to stop the click.
    }
}

void TPageCollectionManager::OnMemoAfterMouseDownEx(TBrnCustomMemo* editor, TMouseButton, TShiftState, int, int)
{
    try {
        SyncPartner(*editor);
    } catch (const std::exception&) {
        ShowMessageDlg(QStringLiteral("TPageCollectionManager.OnMemoAfterMouseDownEx"), mtError, mbOK);
    }
}

// Carries the caret's line from one editor of a synchronised pair to the other and shows both
// lines in the compare bar. Nothing happens without scroll sync or a partner, or when the partner
// is too short: paragraphs count from 0, so a caret in paragraph 12 needs a partner with at least
// 13.
void TPageCollectionManager::SyncPartner(TBrnCustomMemo& editor)
{
    TBrnCustomMemo* partner = editor.PartnerMemo;
    if (!editor.ScrollSync || !partner)
        return;
    const qsizetype par = editor.Memo().CaretPar();
    if (par >= partner->Memo().ParagraphCount())
        return;

    // The compare bar shows the main editor's line on the left and the split
    // editor's on the right, whichever of the two was clicked.
    TBrnCustomMemo& mainEditor = editor.SplitMemo ? *partner : editor;
    TBrnCustomMemo& splitEditor = editor.SplitMemo ? editor : *partner;
    auto fillCompareBar = [&](qsizetype mainPar, qsizetype splitPar) {
        Window().SetCompareLeftLine(mainEditor.Memo().Paragraph(mainPar), int(mainPar));
        Window().SetCompareRightLine(splitEditor.Memo().Paragraph(splitPar), int(splitPar));
    };
    // In a comparison the same paragraph number is shown for both sides, and the partner's caret
    // and line colours are left alone.
    if (editor.CompareMode) {
        fillCompareBar(par, par);
        return;
    }

    TCustomPlusMemo& other = partner->Memo();
    partner->MarkedParagraph = int(other.CaretPar());
    other.SetParBackground(partner->MarkedParagraph, editor.GetClearLineColor());
    other.SetCaretPar(par);
    other.SetParBackground(par, editor.GetCurrentLineColor());
    // The partner's line mark now stands on the new line, so its next caret
    // move clears it there.
    partner->MarkedParagraph = int(par);
    fillCompareBar(mainEditor.Memo().CaretPar(), splitEditor.Memo().CaretPar());
}

void TPageCollectionManager::OnMemoKeyDown(TBrnCustomMemo* editor)
{
    // Sent on each key, with the selection as it is now, so the window's flag falls again once the
    // column selection is gone. OnMemoMouseUp does the same for the mouse.
    Window().SetCancelAltFocus(editor->Memo().ColumnSelection());
}

void TPageCollectionManager::OnMemoMenuKey(TBrnCustomMemo* editor)
{
    try {
        TCustomPlusMemo& memo = editor->Memo();
        QWidget* view = memo.viewport();
        // One line height below the caret's point, so that the menu leaves the caret's line
        // readable. When that lies outside the view, as with a caret scrolled away, the menu opens
        // at the view's top left corner instead.
        QPoint at = memo.CaretPoint() + QPoint(0, memo.LineHeight());
        if (!view->rect().contains(at))
            at = QPoint(0, 0);
        Window().PopupEditorMenu(editor->CompareMode, view->mapToGlobal(at));
    } catch (...) {
        // A menu that does not show is no reason to stop the key.
    }
}

void TPageCollectionManager::OnMemoMouseUp(TBrnCustomMemo* editor)
{
    Window().SetCancelAltFocus(editor->Memo().ColumnSelection());
}

void TPageCollectionManager::OnMemoKeyUp(TBrnCustomMemo* editor)
{
    Window().SetBulletButtonDown(editor->BulletActive);
}

void TPageCollectionManager::OnMemoMouseMove(TBrnCustomMemo* editor, TShiftState shift, int x, int y)
{
    try {
        // While a file loads or saves, or with the popup switched off in the preferences, a mouse
        // move has no effect on the popup.
        if (Streaming() || !EditorPrefs().ShowSelectionPopup)
            return;
        TBrnCustomMemo* active = GetActiveMemo();
        if (!active)
            return;
        const bool selected = active->Memo().HasSelection();
        // A state of exactly the left button means that the selection is still being dragged, so
        // the popup is not armed then. The position is noted for other moves, on or off the
        // selection, and the tick that shows the popup uses the latest.
        if (selected && shift != TShiftState(ssLeft)) {
            LastMouseX = x;
            LastMouseY = y;
            // PopupBlocked is the collection's own flag, apart from the popup's Blocked(). Off the
            // selection it becomes true, and the next tick that gets as far as this flag hides the
            // popup but keeps the timer going.
            if (OverSelection(*active, x, y)) {
                PopupBlocked = false;
                EnablePageTimer();
            } else {
                PopupBlocked = true;
            }
        } else if (SelectionPopup().Visible() && selected) {
            // A drag that changes the selection under a visible popup blocks it as well.
            PopupBlocked = true;
        }
        // The selection has gone while the popup or its timer was active, so the popup is hidden
        // now and not at the next tick.
        if (!selected && (SelectionPopup().Visible() || m_popupTimer->IsActive()))
            OnMemoEditActivity(editor);
    } catch (...) {
        // The popup is a convenience; a mouse move never fails for it.
    }
}

void TPageCollectionManager::OnMemoEditActivity(TBrnCustomMemo* sender)
{
    // A blocked popup is not touched by editing.
    if (SelectionPopup().Blocked())
        return;
    const TBrnCustomMemo* active = GetActiveMemo();
    // With a sender, a remaining selection keeps the popup. A null sender skips this test, so the
    // popup goes even though text is selected.
    if (sender && active && active->Memo().HasSelection())
        return;
    SelectionPopup().Hide();
    // The hover flag has to fall with the popup: DecidePopupTick does nothing while it is set, so
    // a flag left over would keep the popup from being shown again.
    SelectionPopup().SetHover(false);
}

void TPageCollectionManager::OnMemoQuerySelectionPopup(TBrnCustomMemo*, bool& allowed)
{
    const TMainWindowFlags* flags = Flags();
    // Without a dispatcher there are no flags to ask, and the popup is allowed.
    allowed = !(flags && flags->MenuIsOpen);
}

void TPageCollectionManager::OnMemoSourceChange(TBrnCustomMemo* editor)
{
    // An edit only sets a mark, and only if the bar is shown and the document is of a kind it can
    // list.
    if (editor->ProcedureBarShown && IsProcListSupported(editor->DocClass, editor->FileName))
        Window().MarkProcedureListStale();
    // An edit moves the bookmarks after it and can change their line's text:
    // the bookmark panel shows where they are now.
    if (const TBrnCustomPlusGutter* gutter = GutterOf(*editor); gutter && gutter->BookmarkCount() > 0)
        View(EditorWidget(*editor), TEventId::evRefreshBookmarkTree);
}

void TPageCollectionManager::OnMemoVScroll(TBrnCustomMemo*)
{
    Window().RepaintCompareOverview();
}

void TPageCollectionManager::OnURLClickNoCtrl()
{
    View(nullptr, TEventId::evSetStatusText, QStringLiteral("CTRL + LEFT CLICK to open the URL"));
    // The second event has an empty text and is deferred, so that the hint does not stay in the
    // status bar.
    View(nullptr, TEventId::evSetStatusTextDeferred, {}, {}, 2000);
}

void TPageCollectionManager::OnURLLaunch(QString& url)
{
    View(nullptr, TEventId::evSetStatusText, QStringLiteral("Opening: ") + url);
    View(nullptr, TEventId::evSetStatusTextDeferred, {}, {}, 2000);
    // The link is document text: only web and mail addresses leave the
    // program, never a file or a program to start.
    const QUrl target = LaunchableUrl(url);
    // The list handed on holds just the one scheme that LaunchableUrl has accepted. A refused
    // address is invalid and goes no further.
    if (target.isValid() && m_dispatcher)
        m_dispatcher->Shell().OpenUrl(target, {target.scheme()});
}

void TPageCollectionManager::PopupTimerTimer()
{
    // One tick: it gathers the state into a plain struct, lets DecidePopupTick choose, and carries
    // the choice out. Keeping the choice apart means that its rules can be tested without a window
    // or a mouse.
    TBrnCustomMemo* active = GetActiveMemo();
    ISelectionPopup& popup = SelectionPopup();
    TPopupTickInput in;
    in.PopupBlocked = popup.Blocked();
    in.EditorPage = active != nullptr;
    // Without an active editor the rest keeps its defaults, and EditorPage being false already
    // makes the tick do nothing but restart the timer.
    if (active) {
        TCustomPlusMemo& memo = active->Memo();
        QWidget* viewport = memo.viewport();
        // The mouse is asked for afresh, since it may have left the editor without a move event
        // reaching it. The stored position serves only for placing the popup.
        const QPoint mouse = viewport->mapFromGlobal(QCursor::pos());
        in.EditorFocused = memo.hasFocus();
        in.PopupEnabled = active->SelectionPopupEnabled;
        in.Hover = popup.Hover();
        in.InsideTextArea = mouse.x() >= memo.LeftMargin() && mouse.x() <= viewport->width() && mouse.y() >= 0 &&
                            mouse.y() <= viewport->height();
        in.HasSelection = memo.HasSelection();
        in.PopupVisible = popup.Visible();
        in.MoveBlocked = PopupBlocked;
        in.ShowSelectionPopup = EditorPrefs().ShowSelectionPopup;
        // The callback overwrites Allowed through the reference. BindEditor ties it to
        // OnMemoQuerySelectionPopup, which refuses while a menu is open.
        if (active->OnQuerySelectionPopup)
            active->OnQuerySelectionPopup(active, in.Allowed);
        in.LeftButtonDown = active->LeftButtonDown;
    }

    switch (DecidePopupTick(in)) {
    case TPopupTickAction::Nothing:
        break;
    case TPopupTickAction::HideAndStop:
        popup.Hide();
        m_popupTimer->Stop();
        // Leaves the function, as a break would lead to the restart at the end and undo the stop.
        return;
    case TPopupTickAction::HideSlow:
        m_popupTimer->SetInterval(PopupIntervalIdle);
        popup.Hide();
        break;
    case TPopupTickAction::Show: {
        // Set before the restart below, so it is the time until the next tick, the one that takes
        // a visible popup down unless its hover flag holds it.
        m_popupTimer->SetInterval(PopupIntervalShown);
        // Beside the selected text rather than a fixed distance above the
        // mouse, which over the first lines put it on the tool bar.
        TCustomPlusMemo& memo = active->Memo();
        const TPlusDocument& document = memo.Document();
        // As in OverSelection, the far end may lie before SelStart, so the smaller and the larger
        // offset are sorted out below.
        const qsizetype other = memo.SelStart() + memo.SelLength();
        const TPlusPos first = document.PositionOf(std::min(memo.SelStart(), other));
        const TPlusPos last = document.PositionOf(std::max(memo.SelStart(), other));
        const int lineHeight = memo.LineHeight();
        const int mouseLineTop = memo.PointOfPos(memo.PosAtPoint(QPoint(LastMouseX, LastMouseY))).y();
        const QPoint at = SelectionPopupPlace(memo.viewport()->size(), popup.Size(), LastMouseX,
                                              mouseLineTop + lineHeight, memo.PointOfPos(first).y(),
                                              memo.PointOfPos(last).y() + lineHeight);
        // The place was worked out in the viewport's coordinates, while ShowAt takes those of the
        // screen.
        popup.ShowAt(memo.viewport()->mapToGlobal(at));
        break;
    }
    }
    // The timer ticks on until a tick stops it.
    m_popupTimer->Start();
}
