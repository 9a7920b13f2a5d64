#pragma once
// The macro commands' side of the message filter.

#include "app/shared/MessageTools.h"

class TOvEventHandler;

// A key the message filter has seen: Ctrl+Esc is the user's cancellation
// of a running recording or playback. Nothing happens before the main
// window has made its recorder.
void MacroRecorderKey(TOvEventHandler& dispatcher, const TKeyInput& key, bool& handled);
