#pragma once
// Hands a memo's mouse and key messages to its highlight engine, for the
// highlighters of its chain: a press (after the memo placed the caret) goes to
// every member with pmhLeftPressed or pmhRightPressed, and each message goes to
// the members listening with pmhMessage and its kind, before the memo handles
// it. A double click counts as a press, then as a double-click message, so a
// member that launches on double clicks hears both. Over a run with a cursor
// of its own (links) that cursor becomes the mouse cursor.
//
// The owner keeps it as long as the memo and the engine: it registers with
// the memo when made and leaves it, telling the members to stop, when it goes.

#include "platform/memo/PlusMemoLink.h"
#include "platform/memo/PlusViewTypes.h"

class TCustomPlusMemo;
class TPlusHighlightEngine;

class TPlusHilitMouse : public IPlusMouseHook
{
public:
    TPlusHilitMouse(TCustomPlusMemo& memo, TPlusHighlightEngine& engine);
    ~TPlusHilitMouse() override;
    TPlusHilitMouse(const TPlusHilitMouse&) = delete;
    TPlusHilitMouse& operator=(const TPlusHilitMouse&) = delete;

    // Tells the members to stop listening and forget what they armed.
    void Stop();

    TPlusMouseAnswers MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note) override;

private:
    TPlusMouseAnswers SetRunCursor(TCustomPlusMemo& memo, QPoint pos);

    TPlusMemoLink m_memo;
    TPlusHighlightEngine& m_engine;
};
