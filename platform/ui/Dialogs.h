#pragma once

#include "platform/ui/DialogService.h"

#include <QString>

// The dialogs of the program, shown through the current dialogs service on the
// user-interface thread. A call from a worker thread waits while the
// user-interface thread shows the dialog.

// True while a message box or a task dialog of these front-ends is open; the
// application's message filter leaves Esc and F3 alone then.
extern bool MessageDlgShowing;

// Shows a message box and returns the button pressed (TModalResult). A
// non-empty caption is the title, else the standard title of the type;
// defaultButton (a TMsgDlgButton) is the button Enter presses, 0 for the
// first shown.
int ShowMessageDlg(const QString& message, int dlgType, int buttons, int helpContext = 0,
                   const QString& caption = QString(), int defaultButton = 0);

TTaskDialogAnswer ShowTaskDialog(const TTaskDialogRequest& request);

TFileDialogAnswer ShowFileDialog(const TFileDialogRequest& request);

// The colour dialog: the colour chosen, or nothing when cancelled.
std::optional<QColor> ShowColorDialog(QWidget* owner, const QColor& initial);

// Lets the user choose a folder (or a file, with BrowseIncludeFiles among the
// flags), starting at folder. True and the choice in folder when one was
// made; false with folder unchanged otherwise.
bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title, const QString& root, int extraFlags);

// The wait window of the current service for as long as the object lives:
// shown when it is made, closed when it goes, also when an error passes.
class TWaitMessage
{
public:
    TWaitMessage(const QString& caption, const QString& text);
    ~TWaitMessage();
    TWaitMessage(const TWaitMessage&) = delete;
    TWaitMessage& operator=(const TWaitMessage&) = delete;
};

// The current service: the one set in the holder, else the widget dialogs.
IDialogService& Dialogs();

// Makes a service current for its lifetime and puts the previous one back.
class TScopedDialogService
{
public:
    explicit TScopedDialogService(IDialogService* service);
    ~TScopedDialogService();
    TScopedDialogService(const TScopedDialogService&) = delete;
    TScopedDialogService& operator=(const TScopedDialogService&) = delete;

private:
    IDialogService* m_previous;
};
