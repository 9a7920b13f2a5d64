/*
 * Runs the modal dialog that comments out or uncomments a memo's selection and puts the result
 * back. ShowCommentDialog() fills InputText and Uncomment before exec(), because the show event
 * runs FormShow(), which reads them. A click on a style button or an edit of the custom texts
 * renews the preview through Result(); OK fills ResultText the same way, and the caller reads it
 * after exec() returns. The chosen style lives in a variable shared by all dialogs of the run.
 */
#include "tools/dialogs/CommentU.h"

#include "platform/memo/PlusMemoCore.h"
#include "tools/dialogs/CommentText.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

int g_rememberedStyle = csSlash;

} // namespace

int TCommentForm::RememberedStyle()
{
    return g_rememberedStyle;
}

void TCommentForm::SetRememberedStyle(int style)
{
    // A number out of range is ignored, so the remembered style always has a button and FormShow()
    // can use what StyleButton() returns without a null check.
    if (style >= 0 && style < CommentStyleCount)
        g_rememberedStyle = style;
}

TCommentForm::TCommentForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommentForm"));
    setWindowTitle(QStringLiteral("Set your Comments"));
    resize(422, 243);

    struct TButtonRow
    {
        QRadioButton** field;
        const char* name;
        const char* caption;
    };
    // The position in this table is the style number: the loop below stores it as the button's Tag
    // and uses it as the index into m_buttons. The order must match TCommentStyle, and a new style
    // also needs a larger CommentStyleCount and m_buttons.
    const TButtonRow rows[] = {
        {&SlashCommentCB, "SlashCommentCB", "Slash Comments: "},
        {&CCommentCB, "CCommentCB", "C Comments:"},
        {&CppCommentsCB, "CppCommentsCB", "C++ Comments:"},
        {&PasCommentCB, "PasCommentCB", "Pascal Comments:"},
        {&CustomCommentCB, "CustomCommentCB", "Custom Comments:"},
    };
    auto* styles = new QVBoxLayout;
    for (int style = 0; style < CommentStyleCount; ++style) {
        auto* button = new QRadioButton(QString::fromLatin1(rows[style].caption), this);
        button->setObjectName(QString::fromLatin1(rows[style].name));
        button->setProperty("Tag", style);
        *rows[style].field = button;
        m_buttons[size_t(style)] = button;
        styles->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, button] { SlashCommentCBClick(button); });
    }

    BeginLabel = new QLabel(QStringLiteral("Begin"), this);
    EndLabel = new QLabel(QStringLiteral("End"), this);
    CustBeginEdit = new QLineEdit(this);
    CustBeginEdit->setObjectName(QStringLiteral("CustBeginEdit"));
    CustEndEdit = new QLineEdit(this);
    CustEndEdit->setObjectName(QStringLiteral("CustEndEdit"));
    auto* custom = new QGridLayout;
    custom->addWidget(BeginLabel, 0, 0);
    custom->addWidget(CustBeginEdit, 0, 1);
    custom->addWidget(EndLabel, 1, 0);
    custom->addWidget(CustEndEdit, 1, 1);
    styles->addLayout(custom);
    styles->addStretch();
    // The custom texts are part of what OK writes, so the preview follows them.
    connect(CustBeginEdit, &QLineEdit::textEdited, this, [this] {
        if (m_style == csCustom && !Uncomment)
            ShowPreview(Result());
    });
    connect(CustEndEdit, &QLineEdit::textEdited, this, [this] {
        if (m_style == csCustom && !Uncomment)
            ShowPreview(Result());
    });

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    OKBtn = new QPushButton(QStringLiteral("Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* top = new QHBoxLayout;
    top->addLayout(styles);
    top->addWidget(Memo1, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
}

QRadioButton* TCommentForm::StyleButton(int style) const
{
    return style >= 0 && style < CommentStyleCount ? m_buttons[size_t(style)] : nullptr;
}

QString TCommentForm::Result() const
{
    return CommentText(InputText, Uncomment, m_style, CustBeginEdit->text(), CustEndEdit->text());
}

void TCommentForm::ShowPreview(const QString& text)
{
    // The memo shows paragraphs; the result's CR LF pairs are its breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The result ends each line with a break, and the memo would show the last one as an extra
    // empty paragraph. "a\r\nb\r\n" is therefore shown as just "a" and "b".
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    Memo1->setPlainText(shown);
}

QString TCommentForm::PreviewText() const
{
    return Memo1->toPlainText();
}

void TCommentForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Running FormShow() then would reset the preview and, in the custom style, clear
    // the texts already typed.
    if (!event->spontaneous())
        FormShow();
}

void TCommentForm::FormShow()
{
    m_style = RememberedStyle();
    ShowPreview(InputText);
    if (Uncomment) {
        // The input is shown as it stands; no style button is changed.
        Memo1->setEnabled(false);
        return;
    }
    Memo1->setEnabled(true);
    QRadioButton* button = StyleButton(m_style);
    button->setChecked(true);
    // setChecked() raises no clicked signal, so the handler is called by hand to bring the preview
    // in line with the button.
    SlashCommentCBClick(button);
    if (m_style == csCustom) {
        // The custom texts start empty at each showing. clear() raises no textEdited, so the
        // preview is renewed here as well; without a begin text it shows the input's lines
        // unmarked.
        CustBeginEdit->clear();
        CustEndEdit->clear();
        ShowPreview(Result());
    }
}

void TCommentForm::SlashCommentCBClick(QRadioButton* sender)
{
    if (!sender)
        return;
    const int style = sender->property("Tag").toInt();
    m_style = style;
    // Remembered at the click and not at OK, so the next dialog starts with this style even after
    // Cancel.
    SetRememberedStyle(style);
    // Computed from the input each time, never from the preview: switching
    // styles cannot stack markers, and the preview is what OK writes.
    ShowPreview(Result());
}

void TCommentForm::OKBtnClick()
{
    m_style = RememberedStyle();
    // Worked out again from the input and the custom texts; the preview memo is never read back,
    // as its line breaks differ.
    ResultText = Result();
    accept();
}

void TCommentForm::CancelBtnClick()
{
    reject();
}

bool ShowCommentDialog(TPlusMemoCore& memo, const QString& fileName, bool uncommentMode, QWidget* parent)
{
    TCommentForm form(parent);
    form.InputText = memo.SelText();
    const QString suffix = QFileInfo(fileName).suffix();
    form.Extension = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    form.Uncomment = uncommentMode;
    if (form.exec() != QDialog::Accepted)
        return false;
    // The lines come back each with its break; a selection that did not end
    // with one must not gain an empty line.
    QString result = form.ResultText;
    const bool endedWithBreak = form.InputText.endsWith(u'\n') || form.InputText.endsWith(u'\r');
    // A selection "a" gives "//a\r\n", which is cut back to "//a"; a selection "a\n" keeps its
    // break, now written as CR LF.
    if (!endedWithBreak && result.endsWith(QStringLiteral("\r\n")))
        result.chop(2);
    memo.SetSelText(result);
    return true;
}
