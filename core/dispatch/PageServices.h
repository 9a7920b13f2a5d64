#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class ITimerFactory;
class TBrnCustomMemo;

// What the pages, the page collection and the tab strip need of the parts
// around them: the main window's menus, buttons and panels, the selection
// popup and the bookmark handler. Each is an interface, so that the pages
// run headless in tests against the recording fakes of FakePageServices.h;
// a service that is not given does nothing.

// The navigation buttons that follow an editor's position history.
enum class THistoryButton { Back, Forward, Center };

// The main window as the pages see it.
class IPagesWindow
{
public:
    virtual ~IPagesWindow() = default;
    // Pops up the editors' context menu, or the compare menu, at a screen point.
    virtual void PopupEditorMenu(bool compareMenu, QPoint globalPos) = 0;
    virtual void EnableHistoryButton(THistoryButton button, bool enabled) = 0;
    virtual void SetBulletButtonDown(bool down) = 0;
    // While set, releasing Alt does not put the focus on the menu bar (an Alt
    // gesture selects a column block in the editor).
    virtual void SetCancelAltFocus(bool cancel) = 0;
    // The procedure list no longer matches the text: when the procedure bar
    // exists and its refresh button is disabled, the button is enabled and
    // the list is greyed until it is parsed again.
    virtual void MarkProcedureListStale() = 0;
    // The compare frame's two line boxes.
    virtual void SetCompareLeftLine(const QString& text, int paragraph) = 0;
    virtual void SetCompareRightLine(const QString& text, int paragraph) = 0;
    // Repaints the compare frame's overview bar when the frame exists and is visible.
    virtual void RepaintCompareOverview() = 0;
    // A picture of the document-class icon list: 0-16 the classes, 17 the
    // extension pages.
    virtual QIcon TabIcon(int imageIndex) const = 0;
};

// The floating bar that shows above selected text.
class ISelectionPopup
{
public:
    virtual ~ISelectionPopup() = default;
    virtual bool Visible() const = 0;
    // Set while the popup must neither show nor hide by itself.
    virtual bool Blocked() const = 0;
    virtual void SetBlocked(bool blocked) = 0;
    // Set while the mouse is over the popup.
    virtual bool Hover() const = 0;
    virtual void SetHover(bool hover) = 0;
    // Moves the popup to a screen point and shows it.
    virtual void ShowAt(QPoint globalPos) = 0;
    // The size it shows in; empty while unknown.
    virtual QSize Size() const { return {}; }
    virtual void Hide() = 0;
};

// The bookmark handler: the stored bookmarks of the documents.
class IBookmarkHandler
{
public:
    virtual ~IBookmarkHandler() = default;
    // Records bookmark index (0-9) of the editor's document: rewriteAll false
    // writes that one bookmark at the given place; true rewrites the
    // document's entries from the bookmarks its gutter still holds.
    virtual void StoreBookmark(TBrnCustomMemo& editor, int index, int paragraph, int position, int column,
                               bool rewriteAll) = 0;
    // Brings the document's entries up to the places its gutter's bookmarks
    // have moved to with the edits since; the file is written only when an
    // entry changed. Called when the text on disk is the editor's (after a
    // save), so that the bookmarks come back where they are now.
    virtual void StoreMovedBookmarks(TBrnCustomMemo& editor) = 0;
    // Makes the editor the current document (the one of the other kind is
    // cleared); nullptr clears both.
    virtual void SetActiveMemo(TBrnCustomMemo* editor) = 0;
};

// The services of one page collection. A service left null is replaced by
// one that does nothing (the timers: the program's own), and a missing
// SelectDocClass goes to the program's file-type manager when there is one.
struct TPageServices
{
    ITimerFactory* Timers = nullptr;
    IPagesWindow* Window = nullptr;
    ISelectionPopup* SelectionPopup = nullptr;
    IBookmarkHandler* Bookmarks = nullptr;
    // Gives the page with the tag the named document class.
    std::function<void(const QString& className, int pageTag)> SelectDocClass;
};
