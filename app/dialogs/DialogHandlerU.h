#pragma once

// The dialogs the commands share: one open dialog, one save dialog and the
// question dialog with buttons of its own (ShowTaskDialog), plus the two
// help windows on the search syntax. The dispatcher makes the handler on its
// first request and frees it at shutdown.
//
// A file command prepares a dialog for its use, may set its folder, file name
// and file type, runs it, and then reads the file name (or files), the file
// type and the two list choices:
//
//   TDialogHandler& dialogs = dispatcher.GetDialogHandler();
//   dialogs.PrepareFileDialog(fdkOpenDocuments, 0, 3);
//   if (dialogs.ExecuteOpenDialog())
//       open(dialogs.OpenDialog()->Files, dialogs.OpenDialog()->Combo2Choice);

#include "app/dialogs/OvFileDialogs.h"

#include <QString>
#include <QStringList>

#include <memory>

// The uses of a file dialog.
enum TFileDialogKind : int {
    fdkSaveAs = 0,
    fdkOpenDocuments = 1,
    fdkOpenMacro = 2,
    fdkSaveMacro = 3,
};

// File-type indexes of the filter list that commands name.
inline constexpr int FilterRichText = 12;
inline constexpr int FilterHtml = 13;
inline constexpr int FilterTextFiles = 11;
inline constexpr int FilterProject = 18;
inline constexpr int FilterAllFiles = 19;

// The 19 built-in entries of the filter list, descriptions and patterns
// separated by "|"; its 1-based positions are the file-type indexes.
const QString& BuiltInFilterList();

// The file-type index of an extension (a leading "." is dropped) or a
// document-class name, compared without case; 11 for any other name.
int FilterIndexOfName(QString name);

// The file-type index of the built-in document kind of an extension (a "."
// is put in front when missing); -1 when the kind has no entry.
int FilterIndexOfDocKind(QString extension);

// The encoding choices of the open dialog ("Default" detects) as the
// encoding kinds of the open road: 5, 3, 0, 1, 2; any other text detects.
int OpenEncodingOfChoice(const QString& choice);
// The encoding choices of the save dialog as the editors' encoding index:
// "Default" 0 (keep), "ANSI" 1, "UTF-8" 2, "UTF-16LE" 3, "UTF-16BE" 4; any
// other text keeps.
int SaveEncodingOfChoice(const QString& choice);

class TDialogHandler
{
public:
    TDialogHandler();
    ~TDialogHandler();
    TDialogHandler(const TDialogHandler&) = delete;
    TDialogHandler& operator=(const TDialogHandler&) = delete;

    // The file-type index the open dialog starts with; -1 (none) gives 19.
    int OpenFilterIndex = -1;

    // Made again after FreeDialogs when a dialog is needed.
    TOvOpenDialog* OpenDialog();
    TOvSaveDialog* SaveDialog();

    // Sets title, options, lists, preselection and filter of the dialog for
    // the use. For a save as, lineBreakKind and encodingKind are those of the
    // document being saved and choose the preselected list items.
    void PrepareFileDialog(int kind, int lineBreakKind, int encodingKind);
    // Both dialogs' filters: the built-in list, then one entry per document
    // class with member patterns.
    void BuildFilterList();
    // Appends a document class's entry to both filters; nothing for a class
    // without member patterns.
    void AddClassFilter(const QString& className);
    // The folder both dialogs start in.
    void SetInitialDir(const QString& folder);

    bool ExecuteOpenDialog();
    bool ExecuteSaveDialog();
    void FreeDialogs();

    // The question dialog. Up to four buttons, empty captions left out; the
    // result is the position of the button pressed among those shown (0 to
    // 3), -98 when the dialog was closed without one. defaultButton -1 takes
    // the general preference "DefaultTaskButton"; a position that names no
    // button makes the first one the default. content2 to content4 follow
    // content on lines of their own when not empty. With a verification text
    // a check box shows; verified receives its state.
    int ShowTaskDialog(const QString& caption, const QString& instruction, bool& verified,
                       const QString& verificationText, int defaultButton, const QString& content,
                       const QString& content2, const QString& content3, const QString& content4,
                       const QString& button1, const QString& button2, const QString& button3,
                       const QString& button4, int icon);

    // The paged help on regular expressions, from page (0 to 11) on; 0.
    int ShowRegExHelp(int page);
    // The help on complex search expressions.
    void ShowComplexExpressionHelp();

private:
    void EnsureDialogs();

    std::unique_ptr<TOvOpenDialog> m_openDialog;
    std::unique_ptr<TOvSaveDialog> m_saveDialog;
};
