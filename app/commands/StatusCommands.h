#pragma once

class TOvEventHandler;

// Panel 12, at the right end of the status bar, keeps the current
// document's encoding and line-break kind in sight ("UTF-8  LF"), its hint
// the same in words; without a document page it is empty. Called whenever
// the current page, its file or either kind changes.
void ShowDocumentKind(TOvEventHandler& d);
