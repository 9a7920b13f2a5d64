#pragma once

class QMenu;
class TBrnCustomMemo;
class TCompareFrame;
class TOvEventHandler;

// The main window's compare frame; nullptr without a window or frame.
TCompareFrame* CompareFrameOf(TOvEventHandler& d);

// The "Compare with" submenu, made again each time it opens: the disabled
// "From File...", then one item per other open document (its data the page
// index).
void FillCompareWithMenu(TOvEventHandler& d, QMenu& menu);
// The main text of the page at that index goes into the current page's split
// view (split vertically first); a split view with text asks first.
void CompareItemClick(TOvEventHandler& d, int pageIndex);

// The compare controls follow the page of the editor now in front (the
// current page's without one): the compare button offers Restore only on a
// page that is comparing, the compare bar shows only on the page it was
// shown for, and the synchronized-scrolling button shows that page's lock.
void FollowComparePage(TOvEventHandler& d, TBrnCustomMemo* editor = nullptr);
// The Split Bar's line-compare button: the bar shown for the current page, or
// hidden.
void ToggleCompareBar(TOvEventHandler& d);
