// The inserts and the other small commands: so far the question before a
// long operation.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/DialogService.h"

#include <QFileInfo>

using enum TEventId;

namespace {

// 89: asks before an operation named S that takes long on a document of
// J1 bytes or more; 0 to go on, 2 when the user declined. The size is the
// file's, or the text's in memory (two bytes a character in a Unicode
// editor) for a document without one.
int ConfirmLongOperation(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    qint64 size = 0;
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender)) {
        if (!editor->FileName.isEmpty())
            size = QFileInfo(editor->FileName).size();
        else
            size = qint64(editor->Memo().TextLength()) * (editor->MemoKind == mkAnsi ? 1 : 2);
    }
    if (a.J1 > size)
        return 0;
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        a.S + QStringLiteral("..."), QStringLiteral("Continue?"), verified, QString(), -1,
        QStringLiteral("Due to the size of the current Document"),
        QStringLiteral("the ") + a.S + QStringLiteral(" can take a while to Execute.\r\n"),
        QStringLiteral("Do you want to Continue?"), QString(), QStringLiteral("Yes"), QStringLiteral("No"), QString(),
        QString(), tiQuestion);
    return answer == 0 ? 0 : 2;
}

} // namespace

void RegisterInsertCommands(TCommandTable& table)
{
    table.AddMain(evConfirmLongOperation, ConfirmLongOperation);
}
