/*
 * Runs a file dialog as one round trip: Execute copies the object's fields into a request, DoShow
 * adds the drop-down lists, and DoClose writes the answer back into the same fields. The results
 * of one use are therefore the starting values of the next.
 */
#include "app/dialogs/OvFileDialogs.h"

#include "platform/ui/Dialogs.h"

#include <QToolTip>

QStringList SplitComboItems(const QString& items, QChar separator)
{
    if (items.isEmpty())
        return {};
    QStringList pieces = items.split(separator);
    // "A|B|" splits into "A", "B" and an empty piece, and gives two items. Only one piece is
    // dropped, so "A||" keeps one empty item.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

int ComboPreselection(const QStringList& items, const QString& text, int index)
{
    if (!text.isEmpty()) {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].compare(text, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return index >= 0 && index < items.size() ? index : -1;
}

bool TOvFileDialog::Execute()
{
    TFileDialogRequest request;
    request.Save = IsSaveDialog();
    request.Title = Title;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.Filter = Filter;
    request.FilterIndex = FilterIndex;
    request.MultiSelect = (Options & ofAllowMultiSelect) != 0;
    request.FileMustExist = (Options & ofFileMustExist) != 0;
    request.OverwritePrompt = (Options & ofOverwritePrompt) != 0;
    DoShow(request);
    const TFileDialogAnswer answer = ShowFileDialog(request);
    DoClose(answer);
    return answer.Accepted;
}

void TOvFileDialog::DoShow(TFileDialogRequest& request) const
{
    if (!ShowLists)
        return;
    auto add = [&](const QString& label, const QString& items, const QString& text, int index) {
        const QStringList list = SplitComboItems(items, ComboSeparator);
        request.Combos.append({label, list, ComboPreselection(list, text, index)});
    };
    // The order of these two adds fixes the positions DoClose reads: the second list is at 1 in
    // the save dialog and at 0 in the open dialog.
    if (HasFirstCombo())
        add(Label1Caption, Combo1String, Combo1Text, Combo1Index);
    add(Label2Caption, Combo2String, Combo2Text, Combo2Index);
}

void TOvFileDialog::DoClose(const TFileDialogAnswer& answer)
{
    QToolTip::hideText();
    // The cut comes before the trim, so leading blanks count towards the 99 characters.
    auto choice = [&](int position) {
        return position < answer.ComboChoices.size() ? answer.ComboChoices[position].left(99).trimmed() : QString();
    };
    Combo1Choice = ShowLists && HasFirstCombo() ? choice(0) : QString();
    Combo2Choice = ShowLists ? choice(HasFirstCombo() ? 1 : 0) : QString();
    // Cleared after Cancel too; the next use starts from the index unless it sets a text again.
    Combo1Text.clear();
    Combo2Text.clear();
    // After Cancel, Files, FileName and FilterIndex still hold their earlier values, so callers
    // must test the result of Execute first.
    if (!answer.Accepted)
        return;
    Files = answer.Files;
    if (!Files.isEmpty())
        FileName = Files.first();
    if (answer.FilterIndex > 0)
        FilterIndex = answer.FilterIndex;
}
