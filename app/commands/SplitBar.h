#pragma once

// The Split Bar: the bar of a split page's buttons (compare the two sides,
// the line compare, synchronized scrolling and the three splitter places).
// It is made the first time a split view opens and then only shown and
// hidden; the layout the user gave it is kept with the other bars'.

#include "app/shared/BarNames.h"

class TOvEventHandler;
class TBarManager;

// Makes the bar, hidden, with its six buttons, unless it was made before.
// Nothing without a main window or its bar manager.
void BuildSplitBar(TOvEventHandler& d);
// Whether the bar exists.
bool SplitBarBuilt(TOvEventHandler& d);

// The compare button in its compare form (compare: "Compare Documents") or
// its restore form ("Restore Previous Documents"): caption, hint, picture,
// help context and screen tip change together, and so does the command its
// click sends. Nothing before the bar exists.
void SetCompareButtonMode(TBarManager& bars, bool compare);
void SetCompareButtonMode(TOvEventHandler& d, bool compare);

// The synchronized-scrolling button as the page's two views scroll: down,
// with the lock picture, while they scroll together; up, with the open lock,
// while they do not. Nothing before the bar exists.
void ShowScrollLock(TBarManager& bars, bool locked);
