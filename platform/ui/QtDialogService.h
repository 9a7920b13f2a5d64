#pragma once

#include "platform/ui/DialogService.h"

// The dialogs of the program on Qt widgets. Without a widget application (a
// command-line tool, a core test) no dialog can be shown: every call then
// answers as if the user had closed the dialog, and says so with qWarning.
class TQtDialogService : public IDialogService
{
public:
    int MessageDlg(const TMessageRequest& request) override;
    TTaskDialogAnswer TaskDialog(const TTaskDialogRequest& request) override;
    TFileDialogAnswer FileDialog(const TFileDialogRequest& request) override;
    std::optional<QString> BrowseForFolder(const TBrowseFolderRequest& request) override;
    void ShowWaitMessage(const QString& caption, const QString& text) override;
    void CloseWaitMessage() override;
    std::optional<QColor> ColorDialog(QWidget* owner, const QColor& initial) override;

    // A filter of descriptions and patterns ("C# (*.cs)|*.cs|...") as the
    // widget file dialog takes it: "C# (*.cs)", one entry each.
    static QStringList NameFilters(const QString& filter);
    // The same entries with the patterns the file dialog is to match: "*.*"
    // means every file, also one without a dot ("Makefile"), which the
    // dialog's own matching of "*.*" leaves out; it matches "*" in its place.
    static QStringList MatchedNameFilters(const QString& filter);
    // A message as a label shows it: the program's texts break their lines
    // with CR LF or a lone CR, and a label breaks only at LF.
    static QString DisplayText(const QString& text);
    // The captions of a task dialog's buttons with an access key each, so
    // that Alt and a letter presses a button: a caption that marks its own
    // letter with "&" keeps it; the others take the first free letter that
    // begins one of their words, else any free letter of theirs.
    static QStringList AccessKeyCaptions(const QStringList& captions);
};
