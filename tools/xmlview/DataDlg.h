#pragma once

// The small dialog in which a name and a value are edited: an element's tag
// name and text, or an attribute's name and value.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmDataDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDataDlg(QWidget* parent = nullptr);

    // Sets the dialog up for a new or an existing attribute or element and
    // shows it modally; true when it ended with "Ok". SetName and SetValue
    // come before (a new item starts empty), GetName and GetValue after.
    bool Execute(bool isNew, bool isAttribute);
    // What Execute does before showing the dialog.
    void Prepare(bool isNew, bool isAttribute);

    void SetName(const QString& name);
    void SetValue(const QString& value);
    QString GetName() const;
    QString GetValue() const;

    void edtNameChange();
    void btnOkClick();

    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* lblValue = nullptr;
    QPlainTextEdit* mmoValue = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
