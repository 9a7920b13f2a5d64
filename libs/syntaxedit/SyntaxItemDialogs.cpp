/*
 * Two modal dialogs that gather text and report through their result code: 1 means OK, and their
 * other ways out give 2. The template dialog works on the caller's viewer: Edit copies the
 * viewer's text in, runs the dialog and copies the text back, so the caller sets the name and
 * description before Edit and reads them, with the viewer, after it. The tool dialog returns no
 * text itself; its caller reads and checks profileNameEdit.
 */
#include "libs/syntaxedit/SyntaxItemDialogs.h"

#include "libs/syntaxedit/NamedWidget.h"
#include "libs/syntaxedit/SharedHilitMemo.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSyntaxTemplateSubForm::TSyntaxTemplateSubForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SyntaxTemplateSubForm"));
    setWindowTitle(QStringLiteral("Add template..."));
    auto* grid = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    grid->addWidget(nameLabel, 0, 0);
    nameEdit = Named(new QLineEdit(this), "nameEdit");
    nameLabel->setBuddy(nameEdit);
    grid->addWidget(nameEdit, 1, 0);
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"), this);
    grid->addWidget(descriptionLabel, 0, 1);
    descriptionEdit = Named(new QLineEdit(this), "descriptionEdit");
    descriptionLabel->setBuddy(descriptionEdit);
    grid->addWidget(descriptionEdit, 1, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Template:"), this), 2, 0, 1, 2);
    TemplateEditor = Named(new TSharedHilitMemo(this), "TemplateEditor");
    TemplateEditor->SetTabStops(4);
    grid->addWidget(TemplateEditor, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Use  |  to mark the cursor position."), this), 4, 0, 1, 2);
    okBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "okBtn");
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { UpdateOkBtn(); });
    connect(descriptionEdit, &QLineEdit::textChanged, this, [this] { UpdateOkBtn(); });
    // The test is repeated here, so the dialog closes with 1 just for a name and description that
    // can be stored.
    connect(okBtn, &QPushButton::clicked, this, [this] {
        if (IsAcceptable(nameEdit->text(), descriptionEdit->text()))
            done(1);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // Only this button sets Cancelled, which makes Edit restore the viewer. Closing by reject
        // gives 2 as well but leaves the flag down.
        Cancelled = true;
        done(2);
    });
    UpdateOkBtn();
}

bool TSyntaxTemplateSubForm::IsAcceptable(const QString& name, const QString& description)
{
    // "loop" with an empty description passes, and so does a "|" in the description; "a|b" or "x]"
    // as a name does not.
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
    // Setting a field to the text it already holds sends no textChanged, so the button is brought
    // up to date by hand.
    UpdateOkBtn();
    const int result = exec() == 1 ? 1 : 2;
    // After the close box the edited text still goes to the viewer although the result is 2. A
    // caller must test for 1 before it stores anything.
    viewer.SetText(Cancelled ? saved : TemplateEditor->Text());
    return result;
}

TToolForm::TToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ToolForm"));
    setWindowTitle(QStringLiteral("Add a tool..."));
    auto* column = new QVBoxLayout(this);
    // The dialog keeps the size its layout asks for and cannot be resized, so the minimum width of
    // the name box below sets its width.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* name = new QHBoxLayout;
    column->addLayout(name);
    auto* label = new QLabel(QStringLiteral("Tool Name:"), this);
    name->addWidget(label);
    profileNameEdit = Named(new QLineEdit(this), "profileNameEdit");
    profileNameEdit->setMinimumWidth(profileNameEdit->fontMetrics().averageCharWidth() * 36);
    label->setBuddy(profileNameEdit);
    name->addWidget(profileNameEdit, 1);
    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    okBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "okBtn");
    buttons->addWidget(okBtn);
    cancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelBtn");
    buttons->addWidget(cancelBtn);
    connect(okBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

void TToolForm::keyPressEvent(QKeyEvent* event)
{
    // Enter in the name box counts as Ok even when the box is empty; the caller has to turn an
    // empty name away.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && profileNameEdit->hasFocus()) {
        done(1);
        return;
    }
    // Handled here so that Escape gives 2 like the Cancel button, not the 0 of QDialog's own
    // reject.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
