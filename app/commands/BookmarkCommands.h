#pragma once

// What the program needs of the bookmark commands besides their registration.

#include "tools/bookmarks/BookMarkHandlerU.h"

class TOvEventHandler;

// The bookmark handler's way to the pages, the open command and the focus
// through the dispatcher.
TBookmarkServices BookmarkServicesFor(TOvEventHandler& d);

// The first time the gutter is shown or toggled, the bookmark panel reads the
// bookmark file again.
void InitBookmarkPanelOnce();
