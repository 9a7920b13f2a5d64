#pragma once

class QWidget;

// The window-update lock: a counter shared by every window. Only the
// outermost BeginUpdateLock stops drawing and only the matching outermost
// EndUpdateLock lets it go on. Used on the user-interface thread.

// Stops drawing of the window when useWindow is set, else of every top-level
// window of the program (the "desktop"), then counts one level.
void BeginUpdateLock(QWidget* window, bool useWindow);

// Counts one level down and, when it releases the last level, lets the same
// windows draw again (those that still exist). With no lock held it does
// nothing.
void EndUpdateLock();

// Releases every level at once: the editor's load calls it after a failure,
// whatever the nesting was.
void ResetUpdateLock();

int UpdateLockCount();

// Processes the pending events of the user-interface thread, but only while
// no update lock is held.
void SafeProcessMessages();
