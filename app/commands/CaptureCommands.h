#pragma once

class TOvEventHandler;
class TSnipletHandler;

// The snapshot handler of a dispatcher, made on first use (it lives as long
// as the dispatcher).
TSnipletHandler& SnipletHandlerOf(TOvEventHandler& d);
// The same, or nullptr while it has not been made.
TSnipletHandler* ExistingSnipletHandler(TOvEventHandler& d);

// Shows or hides the "Sniplet Bar" under the window's update lock; the
// window keeps the state in SnipletBarVisible.
void SetSnipletBarVisible(TOvEventHandler& d, bool visible);
