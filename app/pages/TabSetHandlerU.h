#pragma once

// The tab strip: one tab for every open page. TTabSetHandler owns the
// document tab bar for the rest of the program. It inserts a tab and makes
// the page behind it, deletes a tab and activates the next one, keeps the
// page tag of every tab in tab order, answers captions, hints and positions,
// and handles the bar's events: a tab became active, a tab's close button,
// a tab dragged to another place.
//
// Tabs and pages are matched by the page tag, which the handler hands out:
// 0 for the first tab of a run, one more for every further tab, never
// reused. A position is only ever turned into a tag through the tab it
// names, so a dragged tab cannot make page i and tab i disagree.

#include "app/pages/TabStylerU.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

#include <optional>

class QStackedWidget;
class TOvEventHandler;
class TPageCollectionManager;

// The document tab bar: closable, movable tabs, each carrying its page's tag.
class TDocTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TDocTabBar(QWidget* parent = nullptr);

    // The tag of the tab at index; -1 for an index outside the bar.
    int TabTag(int index) const;
    // The position of the tab with the tag; -1 when none has it.
    int IndexOfTag(int tag) const;

    // The side of the pages the strip stands on. The strip keeps its
    // thickness, turns its tabs to that side and moves to it inside the box
    // layout that holds it beside the pages.
    void SetTabPosition(TTabPosition position);
    TTabPosition TabPosition() const { return m_position; }
    // The outline of the tabs.
    void SetTabShape(TTabShape shape);
    TTabShape TabShape() const { return m_shape; }
    // The colours of the tabs; the strip repaints when its style changes.
    TOfficeTabStyler& Styler() { return m_styler; }
    const TOfficeTabStyler& Styler() const { return m_styler; }

    // Whether a tab drawn at rect is the one under the mouse. The strip
    // answers from where the mouse is and where the tab is now: a tab that
    // scrolled away from under a resting mouse is no longer hot, and the one
    // that came under it is.
    bool IsHot(const QRect& rect) const;

protected:
    bool event(QEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    TTabPosition m_position = tpTop;
    TTabShape m_shape = tsRectangle;
    TOfficeTabStyler m_styler;
    std::optional<QPoint> m_mouse; // over the strip, in its coordinates
    int m_hotIndex = -1; // the tab under it when last painted for a move
};

class TTabSetHandler : public QObject
{
    Q_OBJECT

public:
    explicit TTabSetHandler(TPageCollectionManager& pages, QObject* parent = nullptr);
    ~TTabSetHandler() override;

    // The bar the handler works on; its change, close and move events are
    // connected here.
    void SetTabSet(TDocTabBar* tabSet);
    TDocTabBar* TabSet() const { return m_tabSet; }

    // Adds a tab at the end and makes the page of kind (1 Unicode editor
    // page, 2 ANSI editor page, 4 extension page) behind it, inside owner;
    // both become current. 0; -1, with nothing made, for any other kind or
    // while the handler has no bar.
    int InsertTab(QStackedWidget* owner, const QString& caption, int kind);
    // Removes the tab of the page with the tag and activates the next one: the
    // right neighbour of the active tab, or the new last tab when the active
    // one was the last. A tag without a tab changes nothing.
    void DeleteTab(int tag);
    // Takes the tag out of the tag list (DeleteTab uses it).
    void DeleteTabTagIndex(int tag);
    // Brings the page with the tag to the front.
    void SetActivePageViaTag(int tag);
    // The position of the tab of the page with the tag; -1 when none.
    int GetTabIndex_via_Tag(int tag) const;
    // The tag of the tab at index; -1 for an index outside the bar.
    int GetTagAt(int index) const;
    // Out-of-range indexes are ignored (SetTabName, SetTabHint) or answer an
    // empty caption (GetTabName).
    void SetTabName(int index, const QString& name);
    QString GetTabName(int index) const;
    void SetTabHint(int index, const QString& hint);

    // The bar's events. MemoTabSetChanging makes the page of tab toTab
    // current; the dispatcher calls it too, to activate the current tab
    // again.
    void MemoTabSetChanging(QObject* sender, int fromTab, int toTab, bool& allowChange);
    // A tab's close button: that tab becomes CurrentTabIndex, and evClosePage
    // (Sender this handler) closes the page of CurrentTabIndex.
    void TabSetTabClose(QObject* sender, int tabIndex, bool& allow);
    // A tab was dragged from fromIndex to toIndex: the tag list and the page
    // collection follow the bar's order.
    void SortAbsTabIndex(QObject* sender, int fromIndex, int toIndex);

    // The position of the tab whose page is current.
    int CurrentTabIndex = 0;
    // Tabs inserted and not yet deleted.
    int TabCount() const { return m_tabCount; }
    // The tag the next tab gets.
    int TabCounter() const { return m_tabCounter; }
    // The tag of every tab, in decimal, in tab order.
    const QStringList& TaggedTabList() const { return oTaggedTabList; }

private:
    TOvEventHandler* Dispatcher() const;
    // Makes the tab at index active through the change event, also when it
    // already is.
    void ActivateTab(int index);
    void OnCurrentChanged(int index);
    // Runs an event handler of the bar so that no error leaves it.
    template <class F>
    void Guarded(const char* method, F&& code);
    void Debug(const QString& method, const QString& text) const;

    TPageCollectionManager& m_pages;
    QPointer<TDocTabBar> m_tabSet;
    int m_tabCount = 0;
    int m_tabCounter = 0;
    int m_shownIndex = -1; // the active tab as the change event last saw it
    QStringList oTaggedTabList;
};

// The program's tab strip handler while one exists (the first one made).
extern TTabSetHandler* TabSetHandler;
