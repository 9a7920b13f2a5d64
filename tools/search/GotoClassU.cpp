/*
 * Takes a typed number and moves the editor's caret to that line or paragraph. An event filter on
 * the number field lets digits and editing keys through and sends Enter to GoBtnClick, the handler
 * the Go button also runs. That handler reads the combo's index to choose between display lines
 * and paragraphs, checks the number against the count of that kind, and closes the dialog with
 * accept.
 */
#include "tools/search/GotoClassU.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "tools/search/BrnSearchManager.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Only a reference to the editor is kept, so the editor must outlive the dialog. The widgets
// belong to the dialog as their parent and are deleted with it.
TGotoForm::TGotoForm(TBrnCustomMemo& editor, QWidget* parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("GotoForm"));
    setWindowTitle(QStringLiteral("Go to..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // Laid out by the font, at the size it needs.
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* fields = new QHBoxLayout;
    column->addLayout(fields);
    Label1 = new QLabel(QStringLiteral("Go to -"), this);
    fields->addWidget(Label1);
    SearchTypeCombo = new QComboBox(this);
    // The order matters: GoBtnClick takes index 0 as lines and any other index as paragraphs.
    SearchTypeCombo->addItems({QStringLiteral("Line"), QStringLiteral("Paragraph")});
    SearchTypeCombo->setCurrentIndex(1);
    fields->addWidget(SearchTypeCombo);
    Label2 = new QLabel(QStringLiteral("-"), this);
    fields->addWidget(Label2);
    lineNrEdit = new QLineEdit(this);
    // Ten digits are enough for the largest int, 2147483647.
    lineNrEdit->setMinimumWidth(lineNrEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    fields->addWidget(lineNrEdit, 1);
    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    goBtn = new QPushButton(QStringLiteral("Go"), this);
    goBtn->setDefault(true);
    buttons->addWidget(goBtn);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(CancelBtn);
    lineNrEdit->installEventFilter(this);
    // The number is what the dialog is for: it takes the keys from the start,
    // so that typing a number and Enter goes there.
    setTabOrder(lineNrEdit, goBtn);
    setTabOrder(goBtn, CancelBtn);
    setTabOrder(CancelBtn, SearchTypeCombo);
    lineNrEdit->setFocus();
    connect(goBtn, &QPushButton::clicked, this, [this] { GoBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

bool TGotoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineNrEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Returning true ends the key here; otherwise it would reach the dialog, whose default
            // button would run GoBtnClick a second time.
            GoBtnClick();
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            break;
        // Other keys are swallowed, Ctrl+V among them. Text pasted with the mouse causes no key
        // press, so GoBtnClick still has to check what it reads.
        default:
            // Only digits are typed into the number.
            if (key->key() < Qt::Key_0 || key->key() > Qt::Key_9 || key->text().isEmpty() ||
                !key->text().at(0).isDigit())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGotoForm::GoBtnClick()
{
    const QString text = lineNrEdit->text();
    if (text.isEmpty())
        return;
    UnmarkLine(m_editor);
    bool valid = false;
    // Fails on text that is not a number and on values beyond int, such as 3000000000; 0 and
    // negative numbers pass here and are refused by the range checks below.
    const int number = text.toInt(&valid);
    if (!valid) {
        // The number does not fit: the dialog stays for a better one.
        ShowMessageDlg(QStringLiteral("'%1' is not a valid %2 number")
                           .arg(text, SearchTypeCombo->currentIndex() == 0 ? QStringLiteral("line")
                                                                           : QStringLiteral("paragraph")),
                       mtError, mbOK);
        return;
    }
    TCustomPlusMemo& memo = m_editor.Memo();
    bool moved = false;
    if (SearchTypeCombo->currentIndex() == 0) {
        if (number >= 1 && number <= memo.LineCount()) {
            // Typed numbers count from 1 and the memo's lines from 0, so 1 goes to LineStart(0)
            // and LineCount() itself is still valid.
            memo.SetSelStart(memo.LineStart(number - 1));
            moved = true;
        } else {
            ShowMessageDlg(QStringLiteral("Line No: ") + text + QStringLiteral(" doesn't exist!"), mtWarning, mbOK);
        }
    } else {
        if (number >= 1 && number <= memo.ParagraphCount()) {
            memo.SetCaretPar(number - 1);
            moved = true;
        } else {
            ShowMessageDlg(QStringLiteral("Paragraph No: ") + text + QStringLiteral(" doesn't exist!"), mtWarning,
                           mbOK);
        }
    }
    if (moved)
        m_editor.ScrollToMiddle();
    // Also reached after an out-of-range number, with the caret where it was.
    MarkCaretLine(m_editor);
    accept();
}

void TGotoForm::CancelBtnClick()
{
    reject();
}
