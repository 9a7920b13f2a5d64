#include "libs/syntaxedit/SyntaxItemDialogs.h"

#include "libs/syntaxedit/NamedWidget.h"
#include "libs/syntaxedit/SharedHilitMemo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSyntaxTemplateSubForm::TSyntaxTemplateSubForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SyntaxTemplateSubForm"));
    setWindowTitle(QStringLiteral("Add template..."));
    setFixedSize(355, 255);
    (new QLabel(QStringLiteral("Name:"), this))->setGeometry(8, 8, 80, 18);
    nameEdit = Named(new QLineEdit(this), "nameEdit");
    nameEdit->setGeometry(8, 26, 120, 22);
    (new QLabel(QStringLiteral("Description:"), this))->setGeometry(136, 8, 120, 18);
    descriptionEdit = Named(new QLineEdit(this), "descriptionEdit");
    descriptionEdit->setGeometry(136, 26, 208, 22);
    (new QLabel(QStringLiteral("Template:"), this))->setGeometry(8, 54, 120, 18);
    TemplateEditor = Named(new TSharedHilitMemo(this), "TemplateEditor");
    TemplateEditor->setGeometry(8, 74, 336, 121);
    TemplateEditor->SetTabStops(4);
    (new QLabel(QStringLiteral("Use  |  to mark the cursor position."), this))->setGeometry(8, 200, 336, 18);
    okBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "okBtn");
    okBtn->setGeometry(188, 224, 75, 25);
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    CancelBtn->setGeometry(270, 224, 75, 25);
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { UpdateOkBtn(); });
    connect(descriptionEdit, &QLineEdit::textChanged, this, [this] { UpdateOkBtn(); });
    connect(okBtn, &QPushButton::clicked, this, [this] {
        if (IsAcceptable(nameEdit->text(), descriptionEdit->text()))
            done(1);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        done(2);
    });
    UpdateOkBtn();
}

bool TSyntaxTemplateSubForm::IsAcceptable(const QString& name, const QString& description)
{
    return !name.isEmpty() && !name.contains(u'|') && !name.contains(u']') && !description.contains(u']');
}

void TSyntaxTemplateSubForm::UpdateOkBtn()
{
    okBtn->setEnabled(IsAcceptable(nameEdit->text(), descriptionEdit->text()));
}

void TSyntaxTemplateSubForm::ShareHighlighter(TPlusHighlighter* head)
{
    TemplateEditor->ShareHighlighter(head);
}

void TSyntaxTemplateSubForm::reject()
{
    // The close box: the edited text stays in the viewer, but nothing is stored.
    done(2);
}

int TSyntaxTemplateSubForm::Edit(TSharedHilitMemo& viewer)
{
    Cancelled = false;
    const QString saved = viewer.Text();
    TemplateEditor->SetText(saved);
    TemplateEditor->ShareHighlighter(viewer.SharedHighlighter());
    UpdateOkBtn();
    const int result = exec() == 1 ? 1 : 2;
    viewer.SetText(Cancelled ? saved : TemplateEditor->Text());
    return result;
}

TToolForm::TToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ToolForm"));
    setWindowTitle(QStringLiteral("Add a tool..."));
    setFixedSize(344, 64);
    (new QLabel(QStringLiteral("Tool Name:"), this))->setGeometry(8, 10, 70, 18);
    profileNameEdit = Named(new QLineEdit(this), "profileNameEdit");
    profileNameEdit->setGeometry(80, 8, 256, 22);
    profileNameEdit->setFrame(false);
    okBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "okBtn");
    okBtn->setGeometry(180, 36, 75, 25);
    cancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelBtn");
    cancelBtn->setGeometry(261, 36, 75, 25);
    connect(okBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

void TToolForm::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && profileNameEdit->hasFocus()) {
        done(1);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
