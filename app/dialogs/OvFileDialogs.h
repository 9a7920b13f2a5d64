#pragma once

// The program's open and save dialogs: the file dialog of the dialogs
// service (platform/ui) with two extra drop-down lists below the file-type
// list, each with its label. The save dialog shows both (the line break and
// the encoding), the open dialog only the second (the encoding).
//
// A dialog object is made once and used again and again: whatever a use does
// not set (the file name, the folder, the lists and their preselection) keeps
// the value of the use before.
//
//   TOvSaveDialog dialog;
//   dialog.Combo2String = "Default|ANSI|UTF-8";
//   dialog.Combo2Index = 1;
//   if (dialog.Execute())
//       use(dialog.FileName, dialog.Combo2Choice);

#include <QString>
#include <QStringList>

struct TFileDialogAnswer;
struct TFileDialogRequest;

// The options of a file dialog; only those that change what the dialog does
// here are read (multiple selection, file must exist, overwrite question).
enum TOvDialogOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofAllowMultiSelect = 1u << 3,
    ofPathMustExist = 1u << 4,
    ofFileMustExist = 1u << 5,
    ofCreatePrompt = 1u << 6,
    ofNoTestFileCreate = 1u << 7,
    ofEnableSizing = 1u << 8,
};

// The items of a list given as one text: pieces between separators, an empty
// piece between two separators an empty item; a trailing separator adds none.
QStringList SplitComboItems(const QString& items, QChar separator);

// The item a list starts on: the one whose text equals text (case ignored)
// when text is given, none when no item has it; else index (-1: none).
int ComboPreselection(const QStringList& items, const QString& text, int index);

class TOvFileDialog
{
public:
    virtual ~TOvFileDialog() = default;

    // The two lists: their items (separated by ComboSeparator), the item to
    // start on by its text (found without regard to case; cleared when the
    // dialog closes) or, while the text is empty, by its index (-1: none),
    // and the labels.
    QString Combo1String;
    QString Combo2String;
    QString Combo1Text;
    QString Combo2Text;
    int Combo1Index = -1;
    int Combo2Index = -1;
    QString Label1Caption;
    QString Label2Caption;
    QChar ComboSeparator = QLatin1Char('|');
    // False for a file whose form is fixed, where a choice would not be
    // honoured: the dialog then shows neither list and both choices come
    // back empty. Kept like the rest from one use to the next.
    bool ShowLists = true;
    // What each list showed when the dialog closed (OK or Cancel alike), at
    // most 99 characters, blanks trimmed; empty for a list the dialog lacks.
    QString Combo1Choice;
    QString Combo2Choice;

    QString Title;
    QString InitialDir;
    QString FileName;
    // Descriptions and patterns, all separated by "|".
    QString Filter;
    int FilterIndex = 1; // 1-based
    unsigned Options = 0;
    // The chosen files (several with ofAllowMultiSelect).
    QStringList Files;

    // Shows the dialog; true when the user confirmed a file name.
    bool Execute();

protected:
    // Whether the dialog shows the first list (the save dialog does).
    virtual bool HasFirstCombo() const = 0;
    virtual bool IsSaveDialog() const = 0;

    // The lists as the dialog shows them.
    void DoShow(TFileDialogRequest& request) const;
    // The choices and the rest of the answer, after OK or Cancel.
    void DoClose(const TFileDialogAnswer& answer);
};

class TOvOpenDialog : public TOvFileDialog
{
protected:
    bool HasFirstCombo() const override { return false; }
    bool IsSaveDialog() const override { return false; }
};

class TOvSaveDialog : public TOvFileDialog
{
protected:
    bool HasFirstCombo() const override { return true; }
    bool IsSaveDialog() const override { return true; }
};
