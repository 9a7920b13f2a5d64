/*
 * Asks for a break character or an XML layout, and carries either out on an editor's text. The
 * form touches no memo itself: its buttons call OnBreakLines and OnIndentXML, which have to be set
 * from outside, and then close it, which runs closeEvent, FormClose and OnFocusEditor in turn. The
 * two functions at the end work on a TPlusMemoCore: they take the selection or a default range,
 * transform it as a string and write it back only when it differs.
 */
#include "tools/dialogs/BreakLineClassU.h"

#include "core/log/BrnLoggerU.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/ui/Dialogs.h"
#include "tools/dialogs/BreakLineText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

TBreakLineForm::TBreakLineForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BreakLineForm"));
    setWindowTitle(QStringLiteral("Break A Line"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());

    Label1 = new QLabel(QStringLiteral("Break line/selection at:"), this);
    Label2 = new QLabel(QStringLiteral("or"), this);
    Label3 = new QLabel(QStringLiteral("Break a selected line of XML:"), this);
    replaceEdit = new QLineEdit(this);
    replaceEdit->setObjectName(QStringLiteral("replaceEdit"));
    replaceEdit->setMaxLength(1);
    replaceEdit->setFixedWidth(25 + replaceEdit->textMargins().left() + replaceEdit->textMargins().right());
    replaceEdit->installEventFilter(this);
    BreakBtn = new QPushButton(QStringLiteral("Break Line"), this);
    BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
    BreakXMLBtn = new QPushButton(QStringLiteral("Break XML"), this);
    BreakXMLBtn->setObjectName(QStringLiteral("BreakXML"));
    // Qt makes push buttons in a dialog auto-default, so Enter in the edit could click either of
    // them. With that off, eventFilter decides what Enter does there.
    BreakXMLBtn->setAutoDefault(false);
    BreakBtn->setAutoDefault(false);
    connect(BreakBtn, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
    connect(BreakXMLBtn, &QPushButton::clicked, this, [this] { BreakXMLClick(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(replaceEdit, 0, 1);
    grid->addWidget(BreakBtn, 0, 2);
    grid->addWidget(Label2, 1, 0, Qt::AlignHCenter);
    grid->addWidget(Label3, 2, 0, 1, 2);
    grid->addWidget(BreakXMLBtn, 2, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<QString> TBreakLineForm::BreakXML(const QString& text, const QString& lb)
{
    // The leading :: is needed: the bare name would find this static member, which would then call
    // itself without end.
    return ::BreakXML(text, lb);
}

QString TBreakLineForm::IndentXML(const QString& text, int tabCount)
{
    return ::IndentXML(text, tabCount);
}

bool TBreakLineForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the edit acts as a click on Break Line. Returning true ends the event here, so
    // neither the edit nor the dialog handles the key again.
    if (watched == replaceEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            BreakBtnClick();
            return true;
        }
        // The edit holds one character: a typed one takes the place of the
        // old instead of being refused by the length limit.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && replaceEdit->text().size() == 1)
            replaceEdit->clear();
    }
    return QDialog::eventFilter(watched, event);
}

void TBreakLineForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close() so that closeEvent runs FormClose and the focus returns to the
    // editor.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBreakLineForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TBreakLineForm::FormClose()
{
    // The result is Rejected after a successful break too, so result() does not tell whether
    // anything was done.
    setResult(QDialog::Rejected);
    if (OnFocusEditor)
        OnFocusEditor();
}

void TBreakLineForm::BreakBtnClick()
{
    try {
        const QString text = replaceEdit->text();
        if (text.isEmpty())
            return;
        if (OnBreakLines)
            OnBreakLines(text.left(1));
        // Not reached when the edit is empty or the handler throws: the form then stays open for
        // another try.
        close();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TBreakLineForm"), QStringLiteral("ReplaceBtnClick"));
    }
}

void TBreakLineForm::BreakXMLClick()
{
    if (OnIndentXML)
        OnIndentXML();
    close();
}

bool BreakLinesInEditor(TPlusMemoCore& memo, const QString& s)
{
    if (s.isEmpty())
        return false;
    const QChar ch = s.at(0);
    const bool selection = memo.HasSelection();
    const QString text = selection ? memo.SelText() : memo.Paragraph(memo.CaretPar());
    const QString broken = BreakLines(text, ch, memo.LineBreakText());
    if (broken == text)
        return false;
    // The caret's line is selected first, so that SetSelText replaces the text that was broken
    // instead of adding a second copy.
    if (!selection) {
        const qsizetype par = memo.CaretPar();
        memo.SetCaretPar(par);
        memo.SetSelLength(memo.Paragraph(par).size());
    }
    memo.SetSelText(broken);
    return true;
}

bool IndentXMLInEditor(TPlusMemoCore& memo)
{
    if (memo.TextLength() == 0)
        return false;
    std::optional<QString> result;
    TXmlLayoutError error;
    const bool selection = memo.HasSelection();
    QString text;
    {
        // The block ends the wait object's life before the refusal dialog below can open.
        TWaitMessage wait(QStringLiteral("Parsing..."), QStringLiteral("Parsing the XML,\r\nPlease Wait..."));
        text = selection ? memo.SelText() : memo.Text();
        result = ReindentXML(text, memo.LineBreakText(), memo.TabStops(), &error);
    }
    if (!result) {
        // Where the fault lies in the document, not in the selection.
        if (selection) {
            const TPlusPos start = memo.Document().PositionOf(std::min(memo.SelStart(), memo.SelStart() + memo.SelLength()));
            if (error.Line == 1)
                error.Column += start.Col;
            error.Line += start.Par;
        }
        ShowMessageDlg(XMLReindentRefusedMessage(error), mtWarning, mbOK);
        return false;
    }
    if (*result == text)
        return false;
    // Without a selection the whole text was laid out, so all of it goes.
    if (!selection)
        memo.SelectAll();
    memo.SetSelText(*result);
    return true;
}
