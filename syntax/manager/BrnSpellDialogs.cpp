/*
 * Asks the user about a misspelt word or a synonym in modal Qt windows and hands the answer back
 * as a plain value; replacing text or storing words is left to the caller. Each method builds its
 * window on the stack, connects it to local variables, runs it with exec and then returns what the
 * handlers or the input box hold, so nothing is kept between calls. Leaving a window without a
 * choice gives the empty answer: saCancel, or an optional without a value.
 */
#include "syntax/manager/BrnSpellDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TBrnSpellAnswer TQtSpellDialogs::AskSpelling(QWidget* parent, const TBrnSpellQuestion& question)
{
    // The dialog owns the widgets created with it as parent, so leaving the method frees them. The
    // handlers may refer to locals of this method because exec returns before those locals end.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Spelling"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), &dialog), 0, 0);
    // Paragraph and word are both escaped before the bold tags go in, so markup in the edited text
    // is shown instead of interpreted. The word needs the same escaping, or one with an ampersand
    // would not be found in the escaped paragraph.
    auto* context = new QLabel(question.Paragraph.toHtmlEscaped().replace(
                                   question.Word.toHtmlEscaped(), QStringLiteral("<b>%1</b>").arg(question.Word.toHtmlEscaped())),
                               &dialog);
    context->setWordWrap(true);
    layout->addWidget(context, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Change to:"), &dialog), 2, 0);
    // Starts with the first suggestion, or with the word itself when there is none; the user may
    // also type something else.
    auto* replacement = new QLineEdit(question.Suggestions.value(0, question.Word), &dialog);
    layout->addWidget(replacement, 3, 0);
    auto* suggestions = new QListWidget(&dialog);
    suggestions->addItems(question.Suggestions);
    layout->addWidget(suggestions, 4, 0);
    QObject::connect(suggestions, &QListWidget::currentTextChanged, replacement, &QLineEdit::setText);

    TBrnSpellAnswer answer;
    auto* buttons = new QVBoxLayout;
    auto add = [&](const QString& caption, TBrnSpellAction action) {
        auto* button = new QPushButton(caption, &dialog);
        buttons->addWidget(button);
        // The action is captured by value because it is a parameter of add and is gone when the
        // button is clicked; the other captures are locals that outlive exec.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, action] {
            answer.Action = action;
            answer.Replacement = replacement->text();
            dialog.accept();
        });
    };
    add(QStringLiteral("I&gnore"), saIgnore);
    add(QStringLiteral("&Ignore All"), saIgnoreAll);
    add(QStringLiteral("&Add"), saAdd);
    add(QStringLiteral("&Change"), saChange);
    add(QStringLiteral("Change A&ll"), saChangeAll);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 1, 5, 1);
    QObject::connect(suggestions, &QListWidget::itemDoubleClicked, &dialog, [&] {
        answer.Action = saChange;
        answer.Replacement = replacement->text();
        dialog.accept();
    });
    // A rejected dialog returns a default answer, saCancel with an empty replacement, whatever the
    // box holds.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return answer;
}

std::optional<QString> TQtSpellDialogs::AskThesaurus(QWidget* parent, const QString& word,
                                                     const std::vector<TThesaurusMeaning>& meanings)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Thesaurus"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Looked up: %1").arg(word), &dialog), 0, 0, 1, 2);
    auto* meaningList = new QListWidget(&dialog);
    auto* synonymList = new QListWidget(&dialog);
    for (const TThesaurusMeaning& meaning : meanings)
        meaningList->addItem(meaning.Definition);
    layout->addWidget(new QLabel(QStringLiteral("Meanings:"), &dialog), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Synonyms:"), &dialog), 1, 1);
    layout->addWidget(meaningList, 2, 0);
    layout->addWidget(synonymList, 2, 1);
    auto* replacement = new QLineEdit(word, &dialog);
    layout->addWidget(replacement, 3, 0, 1, 2);
    // Row n of the list is meanings[n], since the list was filled in that order. The row is -1
    // when no meaning is current, which leaves the synonyms empty.
    QObject::connect(meaningList, &QListWidget::currentRowChanged, synonymList, [&](int row) {
        synonymList->clear();
        if (row >= 0 && row < int(meanings.size()))
            synonymList->addItems(meanings[size_t(row)].Synonyms);
    });
    // The list shows each synonym with its label, which helps to choose;
    // the Replace box, and so the text, takes the word alone. A click, the
    // keys and a double click all make the item current first.
    QObject::connect(synonymList, &QListWidget::currentTextChanged, replacement,
                     [replacement](const QString& entry) { replacement->setText(ThesaurusWord(entry)); });
    // A double click replaces.
    QObject::connect(synonymList, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 2);
    // Selected only now that the handler is connected, so that the synonyms of the first meaning
    // appear at once.
    if (!meanings.empty())
        meaningList->setCurrentRow(0);
    // An emptied box counts as no choice, so Replace cannot delete the word from the text.
    if (dialog.exec() != QDialog::Accepted || replacement->text().isEmpty())
        return std::nullopt;
    return replacement->text();
}

std::optional<TBrnSpellPopupItem> TQtSpellDialogs::AskSpellPopup(QWidget* parent, QPoint point,
                                                                 const std::vector<TBrnSpellPopupItem>& items)
{
    QMenu menu(parent);
    QMenu* changeAll = nullptr;
    std::optional<TBrnSpellPopupItem> chosen;
    for (const TBrnSpellPopupItem& item : items) {
        // Items go in list order: the submenu must come before its own items, or they land in the
        // main menu.
        QMenu* target = item.InChangeAll && changeAll ? changeAll : &menu;
        if (item.Caption == u"-") {
            target->addSeparator();
        } else if (item.Caption == u"&Change All" && !item.InChangeAll) {
            // Only an item outside the submenu opens it; a suggestion inside it with the same
            // caption stays an ordinary choice.
            changeAll = menu.addMenu(item.Caption);
        } else {
            QAction* action = target->addAction(item.Caption);
            // Keeps the whole item, not just its caption, because the same suggestion can stand in
            // the main menu and in the submenu, and InChangeAll tells the two apart.
            QObject::connect(action, &QAction::triggered, &menu, [&chosen, item] { chosen = item; });
        }
    }
    menu.exec(point);
    return chosen;
}
