#pragma once

class QMenu;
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
