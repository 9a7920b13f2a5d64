/*
 * Edits one name and value pair in a modal dialog. A caller fills the fields with SetName and
 * SetValue, runs Execute, and after an accepted result reads the trimmed texts through GetName and
 * GetValue. The enabled state of btnOk is the state the methods share: Prepare clears it,
 * edtNameChange works it out again on an edit in either field, and btnOkClick accepts only while
 * it is set.
 */
#include "tools/xmlview/DataDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmDataDlg::TfrmDataDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDataDlg"));
    setWindowTitle(QStringLiteral("Dialog"));
    // Only the height changes, up to 500 pixels, so a long value has room.
    setMinimumSize(300, 180);
    setMaximumSize(300, 500);
    resize(300, 180);

    lblName = new QLabel(QStringLiteral("Name"), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    lblName->setBuddy(edtName);
    lblValue = new QLabel(QStringLiteral("Value"), this);
    mmoValue = new QPlainTextEdit(this);
    mmoValue->setObjectName(QStringLiteral("mmoValue"));
    lblValue->setBuddy(mmoValue);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblName);
    layout->addWidget(edtName);
    layout->addWidget(lblValue);
    layout->addWidget(mmoValue, 1);
    layout->addLayout(buttons);

    connect(edtName, &QLineEdit::textChanged, this, &TfrmDataDlg::edtNameChange);
    connect(mmoValue, &QPlainTextEdit::textChanged, this, &TfrmDataDlg::edtNameChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmDataDlg::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDataDlg::SetName(const QString& name)
{
    // Filling the field from code must not count as an edit: unblocked, textChanged would run
    // edtNameChange and enable Ok for a non-blank name.
    const QSignalBlocker quiet(edtName);
    edtName->setText(name);
}

void TfrmDataDlg::SetValue(const QString& value)
{
    const QSignalBlocker quiet(mmoValue);
    mmoValue->setPlainText(value);
}

QString TfrmDataDlg::GetName() const
{
    return edtName->text().trimmed();
}

QString TfrmDataDlg::GetValue() const
{
    return mmoValue->toPlainText().trimmed();
}

void TfrmDataDlg::Prepare(bool isNew, bool isAttribute)
{
    btnOk->setEnabled(false);
    // A new item loses whatever was set before; an existing one keeps the texts that SetName and
    // SetValue put in.
    if (isNew) {
        SetName(QString());
        SetValue(QString());
        setWindowTitle(isAttribute ? QStringLiteral("Define new attribute") : QStringLiteral("Define new node"));
    } else {
        setWindowTitle(isAttribute ? QStringLiteral("Edit attribute") : QStringLiteral("Edit node"));
    }
    lblName->setText(isAttribute ? QStringLiteral("Name") : QStringLiteral("Tag Name"));
}

bool TfrmDataDlg::Execute(bool isNew, bool isAttribute)
{
    Prepare(isNew, isAttribute);
    // Without a primary screen the dialog is not moved. At 300 by 180 its corner goes 150 pixels
    // left of and 90 above the centre.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    return exec() == QDialog::Accepted;
}

// "Ok" is there only after a change, and only while the name is not blank.
void TfrmDataDlg::edtNameChange()
{
    // A changed value also lands here, so it enables Ok too, unless the name is empty or only
    // spaces. Typing the old text back does not disable it again.
    btnOk->setEnabled(!edtName->text().trimmed().isEmpty());
}

void TfrmDataDlg::btnOkClick()
{
    // The slot is public and can be called without a click, so it checks the button itself.
    if (btnOk->isEnabled())
        accept();
}

void TfrmDataDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edtName->setFocus();
}
