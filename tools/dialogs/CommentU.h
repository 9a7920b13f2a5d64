#pragma once
// "Set your Comments": comments out or uncomments the selected lines in one
// of five styles, with a preview. The preview and the OK result come from the
// same routine (CommentText), so the preview shows exactly what OK writes.

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TPlusMemoCore;

class TCommentForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCommentForm(QWidget* parent = nullptr);

    // Set by the caller before showing.
    QString InputText;
    QString Extension;
    bool Uncomment = false;
    // Read by the caller after OK.
    QString ResultText;

    // The style chosen last, kept for the whole run so that the next dialog
    // starts with it.
    static int RememberedStyle();
    static void SetRememberedStyle(int style);

    int Style() const { return m_style; }
    // What the preview shows, one line a paragraph.
    QString PreviewText() const;

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    // The click of every style button; the button's tag is its style.
    void SlashCommentCBClick(QRadioButton* sender);

    QRadioButton* SlashCommentCB = nullptr;
    QRadioButton* CCommentCB = nullptr;
    QRadioButton* CppCommentsCB = nullptr;
    QRadioButton* PasCommentCB = nullptr;
    QRadioButton* CustomCommentCB = nullptr;
    QLabel* BeginLabel = nullptr;
    QLabel* EndLabel = nullptr;
    QLineEdit* CustBeginEdit = nullptr;
    QLineEdit* CustEndEdit = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString Result() const;
    void ShowPreview(const QString& text);
    QRadioButton* StyleButton(int style) const;

    std::array<QRadioButton*, 5> m_buttons{};
    int m_style = 0;
};

// Runs the dialog on the memo's selection (modal) and, on OK, puts its result
// in place of the selection. True when the text was replaced.
bool ShowCommentDialog(TPlusMemoCore& memo, const QString& fileName, bool uncommentMode, QWidget* parent = nullptr);
