#pragma once

// The dispatcher's pages and the editor that has the user's attention, as the
// commands and the main window's key filter both find them.

class TBrnCustomMemo;
class TOvEventHandler;
class TPageCollectionManager;

// The dispatcher's page collection; nullptr while it works without one.
TPageCollectionManager* PageList(TOvEventHandler& d);

// The current page's active editor (the split view when it had the focus);
// nullptr on a page without editors.
TBrnCustomMemo* ActiveMemo(TOvEventHandler& d);

// Whether the keyboard focus is in the editor.
bool MemoHasFocus(TBrnCustomMemo& editor);
// The editor that holds the keyboard focus, else nullptr.
TBrnCustomMemo* FocusedMemo();

// The one overwrite state of the program: kept by the dispatcher, followed by
// every editor of every page.
void SetOverwriteEverywhere(TOvEventHandler& d, bool overwrite);
