#pragma once

#include <QList>
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The dialogs every command shows go through one service, so that command code
// runs headless in tests against scripted answers (TFakeDialogService) and
// against real dialogs in the program (TQtDialogService). Callers use the
// front-ends of platform/ui/Dialogs.h, which also keep MessageDlgShowing.

// Message box: kind of icon and title.
enum TMsgDlgType : int {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
};

// Message box: the buttons, a set of these bits.
enum TMsgDlgButton : int {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
};

// Message box: the button pressed.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

struct TMessageRequest
{
    QString Message;
    int DlgType = mtInformation;
    int Buttons = mbOK;
    int HelpContext = 0;
    QString Caption; // the title; empty for the standard title of the type
    // The button Enter presses (a TMsgDlgButton); 0, or one not shown, for
    // the first shown. A question whose Yes erases, overwrites or deletes
    // names No here, so that Enter keeps the user's work.
    int DefaultButton = 0;
};

// The standard title of a message box type: "Warning", "Error",
// "Information", "Confirm".
QString MessageDlgTitle(int dlgType);

// The button Enter presses in a message box (a TMsgDlgButton): the one the
// request names when it shows, else the first shown in the order Yes, No,
// OK, Cancel; OK when none is shown, as a message box always has one.
int MessageDlgDefaultButton(const TMessageRequest& request);

// What closing a message box without pressing a button gives: Cancel when it
// has one, else No, else OK.
int MessageDlgDismissResult(int buttons);

// Task dialog icons.
enum TTaskDialogIcon : int {
    tiBlank = 0,
    tiWarning = 1,
    tiQuestion = 2,
    tiError = 3,
    tiInformation = 4,
    tiShield = 6,
};

// A task dialog's result when it was closed without a button.
inline constexpr int TaskDialogDismissed = -98;

struct TTaskDialogRequest
{
    QString Caption; // the window title
    QString Instruction; // the main instruction, in large type
    QString Content;
    // The buttons in order; empty captions are left out, and the result counts
    // only the buttons shown.
    QStringList Buttons;
    int DefaultButton = 0; // position among the buttons shown; -1 for none
    int Icon = tiQuestion;
    QString VerificationText; // the check box below the buttons; none when empty
    bool Verified = false; // its state when the dialog opens
    QString ExpandedText; // shown by the expander; none when empty
    QString ExpandControlText; // the expander's caption while the text is hidden
    QString CollapseControlText; // ... and while it shows
};

struct TTaskDialogAnswer
{
    int Result = TaskDialogDismissed; // 0 to 3 by the button's position
    bool Verified = false;
};

// One extra drop-down list of a file dialog, below the file-type list.
struct TFileDialogCombo
{
    QString Label;
    QStringList Items;
    int Index = -1; // item selected when the dialog opens; -1 none
};

struct TFileDialogRequest
{
    bool Save = false;
    QString Title;
    QString InitialDir;
    QString FileName;
    // Descriptions and patterns, all separated by "|":
    // "C# (*.cs)|*.cs|All Files (*.*)|*.*"; patterns are joined by ";".
    QString Filter;
    int FilterIndex = 1; // 1-based
    bool MultiSelect = false;
    bool FileMustExist = false;
    bool OverwritePrompt = false;
    QList<TFileDialogCombo> Combos;
};

struct TFileDialogAnswer
{
    bool Accepted = false;
    QStringList Files;
    int FilterIndex = 0; // 1-based
    QStringList ComboChoices; // the trimmed text of each combo, in order
};

// Folder browsing: with this flag the dialog lets the user pick a file.
inline constexpr int BrowseIncludeFiles = 0x4000;

struct TBrowseFolderRequest
{
    QWidget* Owner = nullptr;
    QString Folder; // where the dialog starts
    QString Title;
    QString Root; // the folder offered as the top; empty for none
    int Flags = 0;
};

class IDialogService
{
public:
    virtual ~IDialogService() = default;
    // The button pressed (TModalResult).
    virtual int MessageDlg(const TMessageRequest& request) = 0;
    virtual TTaskDialogAnswer TaskDialog(const TTaskDialogRequest& request) = 0;
    virtual TFileDialogAnswer FileDialog(const TFileDialogRequest& request) = 0;
    // The chosen folder (or file), or nothing when the user cancelled.
    virtual std::optional<QString> BrowseForFolder(const TBrowseFolderRequest& request) = 0;
    // A small window without buttons that tells the user to wait while a
    // long step runs on the user-interface thread; one at a time, so a second
    // Show replaces the text. Close does nothing when none shows.
    virtual void ShowWaitMessage(const QString& caption, const QString& text) = 0;
    virtual void CloseWaitMessage() = 0;
    // The colour chosen, or nothing when the user cancelled.
    virtual std::optional<QColor> ColorDialog(QWidget* /*owner*/, const QColor& /*initial*/) { return std::nullopt; }
};
