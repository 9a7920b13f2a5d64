#pragma once

// The small dialogs of the syntax editor form: the template dialog, in which
// a code template is named, described and written, and the tool dialog,
// which asks for a new tool's name. Both only collect input; the pages write
// the stores.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TPlusHighlighter;
class TSharedHilitMemo;

class TSyntaxTemplateSubForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSyntaxTemplateSubForm(QWidget* parent = nullptr);

    // A template is stored as the INI section "name|description": a name
    // with "|" or "]", or a description with "]", would be read back as
    // another template or none.
    static bool IsAcceptable(const QString& name, const QString& description);

    // Shows the dialog over the form's template viewer: the viewer's text is
    // edited here and goes back when the dialog closes, except after Cancel,
    // which leaves the viewer as it was. 1 for OK, 2 otherwise.
    int Edit(TSharedHilitMemo& viewer);
    // The dialog's editor colours with the form's keyword highlighter.
    void ShareHighlighter(TPlusHighlighter* head);

    QLineEdit* nameEdit = nullptr;
    QLineEdit* descriptionEdit = nullptr;
    TSharedHilitMemo* TemplateEditor = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool Cancelled = false;

protected:
    void reject() override;

private:
    void UpdateOkBtn();
};

class TToolForm : public QDialog
{
    Q_OBJECT

public:
    explicit TToolForm(QWidget* parent = nullptr);

    QLineEdit* profileNameEdit = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
