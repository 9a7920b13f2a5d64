#pragma once
// The go-to dialog: moves the caret of an editor to a line (a display line
// under word wrap) or a paragraph by its number.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBrnCustomMemo;

class TGotoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGotoForm(TBrnCustomMemo& editor, QWidget* parent = nullptr);

    void GoBtnClick();
    void CancelBtnClick();

    QLabel* Label1 = nullptr;
    QComboBox* SearchTypeCombo = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* lineNrEdit = nullptr;
    QPushButton* goBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBrnCustomMemo& m_editor;
};
