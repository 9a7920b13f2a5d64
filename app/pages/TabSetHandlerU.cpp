/*
 * Runs the tab strip: it makes a tab together with its page, removes tabs and brings a tab's page
 * to the front. The integer tag in each tab's data ties everything together; oTaggedTabList holds
 * the same tags as text in strip order, and inserting, deleting or dragging a tab has to change
 * that list along with the bar and the page collection. User clicks arrive as bar signals and lead
 * through OnCurrentChanged to MemoTabSetChanging, which selects the page, shows it and tells the
 * dispatcher. Code that alters the strip itself blocks those signals first, then sets the indexes
 * by hand or calls ActivateTab once the lists agree again.
 */
#include "app/pages/TabSetHandlerU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UpdateLock.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QSignalBlocker>
#include <QStackedWidget>

// Points to the first handler constructed; later ones leave it alone, and only the handler it
// names clears it.
TTabSetHandler* TabSetHandler = nullptr;

namespace {

const QString kClassName = QStringLiteral("TTabSetHandler");

// The extension-page picture of the class icon list.
constexpr int kExtensionPageImage = 17;

// Used where no dispatcher takes the exception. Without a logger the error is dropped silently, so
// callers can use it at startup and shutdown.
void LogError(const std::exception& error, const QString& method)
{
    if (BrnLogger)
        BrnLogger->LogError(QString::fromLocal8Bit(error.what()), ExceptionClassName(error), kClassName, method);
}

} // namespace

// ---------------------------------------------------------------------------
// TDocTabBar

TDocTabBar::TDocTabBar(QWidget* parent) : QTabBar(parent)
{
    // Hover events whatever the style: the strip paints the tab under the
    // mouse in its hot colours.
    setAttribute(Qt::WA_Hover);
    // The close button only emits tabCloseRequested; the tab stays until DeleteTab removes it.
    setTabsClosable(true);
    // Dragging reorders the bar on its own, so each move has to be repeated in the tag list and
    // the page collection; see SortAbsTabIndex.
    setMovable(true);
    setExpanding(false);
    // When the active tab is removed, its right neighbour slides into the same index. DeleteTab's
    // choice of the next tab counts on this.
    setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);
    // The tabs are painted in the strip's own shape and colours.
    auto* style = new TDocTabStyle;
    // A widget does not own the style given to setStyle, so the parent link is what gets it
    // deleted with the bar.
    style->setParent(this);
    setStyle(style);
    m_styler.Changed = [this] {
        // A look that names a font brings it; the others keep the bar's own.
        const TTabAppearance& look = m_styler.TabAppearance;
        // Only a negative FontHeight counts, and its absolute value is the size in pixels: -12
        // gives a 12 pixel font. Zero or a positive height leaves the bar's font as it is.
        if (!look.FontName.isEmpty() && look.FontHeight < 0) {
            QFont font(look.FontName);
            font.setPixelSize(-look.FontHeight);
            setFont(font);
        }
        update();
    };
}

// Nothing is hot while the left button is down, so a tab being pressed or dragged keeps its normal
// colours. m_mouse is empty when the mouse is outside the bar.
bool TDocTabBar::IsHot(const QRect& rect) const
{
    return m_mouse && rect.contains(*m_mouse) && !(QGuiApplication::mouseButtons() & Qt::LeftButton);
}

// Keeps the mouse position and the index of the tab under it for IsHot. Every event still goes on
// to QTabBar, which needs the hover events for its own work.
bool TDocTabBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        m_mouse = static_cast<QHoverEvent*>(event)->position().toPoint();
        // The bar repaints only the tabs it thinks the mouse left and entered,
        // which after a scroll are not the ones under it.
        const int hot = tabAt(*m_mouse);
        if (hot != m_hotIndex) {
            m_hotIndex = hot;
            update();
        }
        break;
    }
    case QEvent::HoverLeave:
        m_mouse.reset();
        m_hotIndex = -1;
        update();
        break;
    default:
        break;
    }
    return QTabBar::event(event);
}

// Gives -1 for an index outside the bar and for a tab whose data is not a number, so callers can
// test for a negative tag instead of checking the index first.
int TDocTabBar::TabTag(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    bool ok = false;
    const int tag = tabData(index).toInt(&ok);
    return ok ? tag : -1;
}

// Tags stay with their tab while indexes shift on every drag or removal, so look the index up
// again after such a change instead of keeping it.
int TDocTabBar::IndexOfTag(int tag) const
{
    for (int i = 0; i < count(); ++i)
        if (TabTag(i) == tag)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// TTabSetHandler

TTabSetHandler::TTabSetHandler(TPageCollectionManager& pages, QObject* parent) : QObject(parent), m_pages(pages)
{
    if (!TabSetHandler)
        TabSetHandler = this;
}

TTabSetHandler::~TTabSetHandler()
{
    if (TabSetHandler == this)
        TabSetHandler = nullptr;
}

TOvEventHandler* TTabSetHandler::Dispatcher() const
{
    // Asked for anew on each use and possibly null; every caller here checks it.
    return m_pages.Dispatcher();
}

template <class F>
void TTabSetHandler::Guarded(const char* method, F&& code)
{
    // Exceptions must not escape from a slot into Qt's signal delivery. The dispatcher does the
    // guarding when there is one; otherwise the exception is caught and logged here.
    if (TOvEventHandler* dispatcher = Dispatcher()) {
        dispatcher->RunGuarded("TTabSetHandler", method, std::forward<F>(code));
        return;
    }
    try {
        code();
    } catch (const std::exception& error) {
        LogError(error, QLatin1String(method));
    }
}

void TTabSetHandler::Debug(const QString& method, const QString& text) const
{
    // Silent unless debug mode is on and a logger exists. Callers build their text before the
    // call, so it costs a little even when nothing is written.
    if (GeneralPrefs && GeneralPrefs->DebugMode && BrnLogger)
        BrnLogger->LogDebug(text, method, kClassName);
}

void TTabSetHandler::SetTabSet(TDocTabBar* tabSet)
{
    // Without this a bar replaced by another would go on driving this handler.
    if (m_tabSet)
        disconnect(m_tabSet, nullptr, this, nullptr);
    m_tabSet = tabSet;
    if (!tabSet)
        return;
    // Taken from the bar so that the first change reports the right previous tab.
    m_shownIndex = tabSet->currentIndex();
    connect(tabSet, &QTabBar::currentChanged, this, &TTabSetHandler::OnCurrentChanged);
    connect(tabSet, &QTabBar::tabCloseRequested, this, [this](int index) {
        Guarded("TabSetTabClose", [this, index] {
            bool allow = true;
            TabSetTabClose(m_tabSet, index, allow);
        });
    });
    connect(tabSet, &QTabBar::tabMoved, this,
            [this](int from, int to) { SortAbsTabIndex(m_tabSet, from, to); });
}

void TTabSetHandler::OnCurrentChanged(int index)
{
    // currentChanged carries only the new index, so the previous one is read from m_shownIndex
    // before it is overwritten.
    const int from = m_shownIndex;
    m_shownIndex = index;
    bool allow = true;
    MemoTabSetChanging(m_tabSet, from, index, allow);
}

// Makes sure the page change runs exactly once. A real index change emits currentChanged, which
// already ends in OnCurrentChanged, hence the early return. Call it with the bar's signals
// unblocked, or that path does nothing.
void TTabSetHandler::ActivateTab(int index)
{
    if (m_tabSet->currentIndex() != index) {
        m_tabSet->setCurrentIndex(index);
        return;
    }
    // The bar says nothing when the tab is active already (the active first
    // tab was closed and its neighbour moved into its place), but the page
    // behind it must still become current.
    OnCurrentChanged(index);
}

// Returns 0 on success, not the new tab's index, and -1 when there is no bar or the kind is
// unknown. The new tab goes to the end and becomes current.
int TTabSetHandler::InsertTab(QStackedWidget* owner, const QString& caption, int kind)
{
    // A tab without a page would make the tab and page lists disagree.
    if (!m_tabSet || (kind != pkUnicode && kind != pkAnsi && kind != pkExtension))
        return -1;
    // Must be set before the page is constructed, because the page takes its tag from this global.
    // The counter only moves forward here, so a closed tab's tag is not given out again: at 5, the
    // page gets 5 and the counter becomes 6.
    NewPageTag = m_tabCounter++;
    {
        // The change event stays out of this: the new page is made current below.
        const QSignalBlocker block(m_tabSet);
        if (m_tabSet->isHidden())
            m_tabSet->show();
        const int index = m_tabSet->addTab(caption);
        m_tabSet->setTabData(index, NewPageTag);
        m_tabSet->setTabToolTip(index, caption);

        Debug(QStringLiteral("InsertTab"), QStringLiteral(">> Before Inserting Tab, CurrentTabCounter = %1\r\n"
                                                          "oTaggedTabList = %2")
                                               .arg(NewPageTag)
                                               .arg(oTaggedTabList.join(QLatin1Char(','))));
        if (GeneralPrefs && GeneralPrefs->DebugMode && oTaggedTabList.contains(QString::number(NewPageTag)))
            ShowMessageDlg(
                QStringLiteral("Duplicated TABCOUNTER about to be inserted into the oTaggedTabList Collection!"),
                mtError, mbOK);
        // Appended, as addTab appended the tab, so a tag's position in the list equals its tab's
        // index.
        oTaggedTabList << QString::number(NewPageTag);
        Debug(QStringLiteral("InsertTab"), QStringLiteral(">> After Inserting Tab, CurrentTabCounter = %1\r\n"
                                                          "oTaggedTabList = %2")
                                               .arg(NewPageTag)
                                               .arg(oTaggedTabList.join(QLatin1Char(','))));

        m_tabSet->setTabIcon(index, m_pages.Window().TabIcon(
                                        kind == pkExtension ? kExtensionPageImage
                                                            : DocClassIndex(EditorPrefs().DefaultSyntax)));
        // With signals blocked OnCurrentChanged does not run, so both remembered indexes are set
        // by hand.
        CurrentTabIndex = index;
        m_tabSet->setCurrentIndex(index);
        m_shownIndex = index;

        TPageManager* page = nullptr;
        if (kind == pkUnicode)
            page = new TMemoParentFrm(owner, m_pages);
        else if (kind == pkAnsi)
            page = new TMemoParentFrmAnsi(owner, m_pages);
        else
            page = new TGenericParentFrm(owner, m_pages);
        // Added at the end of the collection too, which keeps pages, tags and tabs in one order.
        m_pages.InsertPage(page, m_pages.Count());
        // An editor page is placed with its drawing held, so nothing shows at
        // a wrong place while it is laid out.
        const bool hold = kind != pkExtension;
        if (hold)
            page->LockBackground();
        if (owner) {
            owner->addWidget(page);
            owner->setCurrentWidget(page);
        }
        if (hold)
            page->UnlockBackground();
    }
    // The new page's main editor is the active one.
    m_pages.SetSplitFocused(false);
    ++m_tabCount;
    m_tabSet->update();
    return 0;
}

// Removes the tab and its tag, then activates the tab that takes over; it does not remove the page
// itself. A tag the bar does not hold is ignored, so the count stays right on a repeated call.
void TTabSetHandler::DeleteTab(int tag)
{
    if (m_tabCount <= 0 || !m_tabSet || m_tabSet->IndexOfTag(tag) < 0)
        return;
    // Records how far the deletion got; the number goes into the error log as ErrorIndex.
    int step = 1;
    try {
        int next = m_tabSet->currentIndex();
        Debug(QStringLiteral("DeleteTab"), QStringLiteral("iNextTabIndex = %1").arg(next));
        Debug(QStringLiteral("DeleteTab"), QStringLiteral(">> Before dec(FTabCount), FTabCount = %1").arg(m_tabCount));
        step = 2;
        --m_tabCount;
        {
            // Without the block the removal could emit currentChanged while the tag list still
            // holds the closed tab, and a page change would run on lists that disagree.
            const QSignalBlocker block(m_tabSet);
            if (m_tabCount > 0) {
                // m_tabCount is already reduced here. With three tabs and the last active, next is
                // 2 and the count 2, so next becomes 1. With the middle one active and closed,
                // next stays 1, where the right neighbour will land.
                if (next > m_tabCount - 1)
                    next = next - 1;
                step = 3;
                Debug(QStringLiteral("DeleteTab"),
                      QStringLiteral(">> After iNextTabIndex Calculation, iNextTabIndex = %1").arg(next));
                m_tabSet->setCurrentIndex(next);
                CurrentTabIndex = next;
                step = 4;
            }
            const int at = m_tabSet->IndexOfTag(tag);
            m_tabSet->removeTab(at);
            Debug(QStringLiteral("DeleteTab"), QStringLiteral("Deleting Tab i = %1").arg(at));
            step = 5;
            Debug(QStringLiteral("DeleteTab"), QStringLiteral(">> Before DeleteTabTagIndex, aIndex = %1").arg(tag));
            DeleteTabTagIndex(tag);
            step = 6;
        }
        if (m_tabCount > 0) {
            // The check keeps this from ending a lock that nobody holds; at most one level is
            // ended.
            if (UpdateLockCount() > 0)
                EndUpdateLock();
            step = 7;
            // Runs after the blocker is gone and the tag list is up to date, so the page change
            // sees a consistent strip.
            ActivateTab(next);
            step = 8;
            Debug(QStringLiteral("DeleteTab"),
                  QStringLiteral(">> After FTabSet.ActiveTabIndex := iNextTabIndex, iNextTabIndex = %1").arg(next));
        } else {
            // No tab is left to show; -1 is also what QTabBar reports as its current index then.
            m_shownIndex = -1;
        }
        step = 9;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("DeleteTab: TabIndex= %1, ErrorIndex= %2").arg(tag).arg(step));
    }
}

// Takes a tag, not a position, and removes its entry: tag 3 in "0,3,5" is found at 1 and leaves
// "0,5". A missing tag is logged and the list stays unchanged; nothing is thrown.
void TTabSetHandler::DeleteTabTagIndex(int tag)
{
    const QString method = QStringLiteral("DeleteTabTagIndex");
    Debug(method, QStringLiteral(">> Before Delete, i_Index = %1\r\noTaggedTabList = %2")
                      .arg(tag)
                      .arg(oTaggedTabList.join(QLatin1Char(','))));
    const qsizetype at = oTaggedTabList.indexOf(QString::number(tag));
    if (at < 0) {
        if (BrnLogger)
            BrnLogger->LogError(QStringLiteral("List index out of bounds (-1)"), QStringLiteral("EStringListError"),
                                kClassName, QStringLiteral("DeleteTabTagIndex: Index=%1").arg(tag));
        return;
    }
    oTaggedTabList.removeAt(at);
    Debug(method, QStringLiteral(">> After Delete, Deleted Index = %1\r\noTaggedTabList = %2")
                      .arg(at)
                      .arg(oTaggedTabList.join(QLatin1Char(','))));
}

// Only changes what is visible; the collection's current page is set separately by
// SelectPageByTag. A page outside a stacked widget is raised above its siblings instead.
void TTabSetHandler::SetActivePageViaTag(int tag)
{
    TPageManager* page = m_pages.PageViaTag(tag);
    if (!page)
        return;
    if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
        stack->setCurrentWidget(page);
    else
        page->raise();
    page->update();
}

// Answers from the tag list, not the bar: with "4,7,2", tag 7 gives 1, and an unknown tag gives
// -1. It matches the tab index only as long as the list follows the bar's order.
int TTabSetHandler::GetTabIndex_via_Tag(int tag) const
{
    Debug(QStringLiteral("GetTabIndex_via_Tag"), QStringLiteral("** iMemoCounter = %1\r\noTaggedTabList = %2")
                                                     .arg(tag)
                                                     .arg(oTaggedTabList.join(QLatin1Char(','))));
    return int(oTaggedTabList.indexOf(QString::number(tag)));
}

int TTabSetHandler::GetTagAt(int index) const
{
    return m_tabSet ? m_tabSet->TabTag(index) : -1;
}

void TTabSetHandler::SetTabName(int index, const QString& name)
{
    if (!m_tabSet || index < 0 || index >= m_tabSet->count())
        return;
    // Setting the text makes the bar lay out its tabs again, so an unchanged name is skipped.
    if (m_tabSet->tabText(index) != name)
        m_tabSet->setTabText(index, name);
}

QString TTabSetHandler::GetTabName(int index) const
{
    if (!m_tabSet || index < 0 || index >= m_tabSet->count())
        return {};
    return m_tabSet->tabText(index);
}

void TTabSetHandler::SetTabHint(int index, const QString& hint)
{
    if (!m_tabSet || index < 0 || index >= m_tabSet->count())
        return;
    m_tabSet->setTabToolTip(index, hint);
}

// Runs after the bar has already switched, despite its name, and therefore cannot refuse: the
// previous index and the allow flag are ignored. It selects the page, shows it, then brings the
// editor's state and the focus up to date.
void TTabSetHandler::MemoTabSetChanging(QObject*, int, int toTab, bool&)
{
    // Marks the last stage reached, for the error log only.
    int progress = 0;
    try {
        if (ICodeCompletionPopup* popup = EditorServices().CCPopup)
            popup->Hide();
        progress = 2;
        const int tag = GetTagAt(toTab);
        Debug(QStringLiteral("MemoTabSetChanging"),
              QStringLiteral(">> Before OnTabClick and SetActivePageViaTag: ToTab = %1\r\n"
                             "FTabSet.AdvOfficeTabs.Items[ToTab].Tag = %2\r\nCurrent TabIndex = %3")
                  .arg(toTab)
                  .arg(tag)
                  .arg(CurrentTabIndex));
        // Also covers an index of -1, which the bar reports when it has no tab.
        if (tag < 0)
            return;
        // The collection's current page changes before the page shows: the
        // focus moving into the shown page's editor brings the window's
        // commands and bars up to date, and they must see the new page.
        CurrentTabIndex = toTab;
        m_pages.SelectPageByTag(tag);
        SetActivePageViaTag(tag);
        progress = 3;

        TOvEventHandler* dispatcher = Dispatcher();
        // Read after SelectPageByTag, so this is the kind of the page just selected, not of the
        // one left.
        const int kind = m_pages.CurrentPageKind();
        if (kind == pkUnicode || kind == pkAnsi) {
            TBrnCustomMemo* editor = nullptr;
            if (kind == pkUnicode)
                editor = m_pages.GetMemoViaTag(tag);
            else
                editor = m_pages.GetAnsiMemoViaTag(tag);
            if (editor) {
                if (editor->OnSelectMemo)
                    editor->OnSelectMemo(editor);
                progress = 5;
                m_pages.UpdateHistoryState(*editor);
                m_pages.Bookmarks().SetActiveMemo(editor);
                // Information files show as they are written, without format codes.
                if (IsInfoFileExt(QString(QLatin1Char('.') + QFileInfo(editor->FileName).suffix())))
                    editor->Memo().SetStaticFormat(false);
                QObject* sender = EditorWidget(*editor);
                // Only an editor at level 3 whose highlighting is not applied yet takes the
                // deferred path; one at level 2 reports its status at once, applied or not.
                if (dispatcher) {
                    // Full highlighting not applied yet comes a moment later,
                    // once the page shows.
                    if (editor->HighlightingApplied || editor->HighlightLevel != 3)
                        dispatcher->HandleViewEvent(sender, TEventId::evShowDocumentStatus);
                    else
                        dispatcher->HandleEvent(nullptr, TEventId::evDeferEvent,
                                                {.J1 = 30, .J2 = 0, .J3 = int(TEventId::evReapplyHighlighting)});
                    dispatcher->HandleEvent(sender, TEventId::evFocusEditor);
                }
            }
            progress = 15;
        } else if (kind == pkExtension && dispatcher) {
            // An extension page has no editor to name as the sender, hence nullptr.
            dispatcher->HandleEvent(nullptr, TEventId::evFocusEditor);
        }
        if (m_pages.Count() >= 1 && dispatcher)
            dispatcher->HandleEvent(nullptr, TEventId::evCheckFileChangedDeferred);
    } catch (const std::exception& error) {
        // An exception may have skipped the matching end of an update lock, so the lock is reset
        // as a whole before logging.
        ResetUpdateLock();
        LogError(error, QStringLiteral("MemoTabSetChanged: NewTab=%1; ExceptionIndex: %2").arg(toTab).arg(progress));
    }
}

void TTabSetHandler::TabSetTabClose(QObject*, int tabIndex, bool& allow)
{
    // The bar removes nothing itself: the close command does, and asks
    // about a modified document first.
    allow = false;
    // The clicked close button may belong to a tab that is not active. The event carries no index,
    // so the tab is recorded here before it is sent.
    CurrentTabIndex = tabIndex;
    if (TOvEventHandler* dispatcher = Dispatcher())
        dispatcher->HandleEvent(this, TEventId::evClosePage);
}

// Repeats a drag in the tag list and the page collection. Moving 0 to 2 turns "4,7,2,9" into
// "7,2,4,9". Positions outside the list are ignored, since QList::move requires valid ones.
void TTabSetHandler::SortAbsTabIndex(QObject*, int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= oTaggedTabList.size() || toIndex < 0 || toIndex >= oTaggedTabList.size())
        return;
    const QString method = QStringLiteral("SortAbsTabIndex");
    Debug(method, QStringLiteral(">> Before Sort oTaggedTabList = ") + oTaggedTabList.join(QLatin1Char(',')));
    oTaggedTabList.move(fromIndex, toIndex);
    Debug(method, QStringLiteral(">> After Sort oTaggedTabList = ") + oTaggedTabList.join(QLatin1Char(',')));
    // A move can shift the active tab's index although the same page stays in front, so it is read
    // from the bar again.
    if (m_tabSet)
        m_shownIndex = m_tabSet->currentIndex();
    // Keeps CurrentTabIndex on the same tab. Moving 0 to 2, index 0 becomes 2, 1 and 2 drop by
    // one, and 3 stays. Moving 3 to 1, index 3 becomes 1, and 1 and 2 rise by one.
    if (CurrentTabIndex == fromIndex)
        CurrentTabIndex = toIndex;
    else if (fromIndex < CurrentTabIndex && CurrentTabIndex <= toIndex)
        --CurrentTabIndex;
    else if (toIndex <= CurrentTabIndex && CurrentTabIndex < fromIndex)
        ++CurrentTabIndex;

    QList<int> tags;
    for (const QString& tag : std::as_const(oTaggedTabList))
        tags << tag.toInt();
    // Handing over the whole order, not just the move, puts the pages in line with the tag list.
    m_pages.OrderByTags(tags);
}
