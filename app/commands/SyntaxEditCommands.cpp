// 80: the syntax editor for the current editor's document class.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "tools/extensions/ExtensionManagerU.h"

namespace {

// 80: the syntax editor for the active editor's class, opened on page J1
// (0: its first page).
int EditSyntax(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    // Only an editor page has a class to edit; an extension page has none.
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    TExtensionManagerFrm* manager = ExtensionManagerFrm();
    if (!manager)
        return 0;
    manager->EditSyntax(SenderOf(editor), a.J1);
    return 0;
}

} // namespace

void RegisterSyntaxEditCommands(TCommandTable& table)
{
    table.AddMain(TEventId::evEditSyntax, EditSyntax);
}
