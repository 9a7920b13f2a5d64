// The editor display commands: the line a jump landed on.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"

using enum TEventId;

namespace {

// 231: gives the caret's line (where the caller has just put the caret) the
// colour J1; -1 leaves it alone.
int GotoLine(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    if (a.J1 == -1)
        return 0;
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    editor->MarkCaretParagraph(TPlusColor(a.J1));
    return 0;
}

} // namespace

void RegisterDisplayCommands(TCommandTable& table)
{
    table.AddView(evGotoLine, GotoLine);
}
