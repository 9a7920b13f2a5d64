/*
 * Each dialog is built on the stack from a request struct, run modally with exec() and turned into
 * a plain answer, so no dialog state outlives a call. The calls that open a dialog first ask
 * CanShowWidgets and, without a widget application, return the answer of a dismissed dialog. The
 * answer is read back through the button table, the button positions and the filter list used in
 * building, so both halves of a method must change together. The static helpers work on text
 * alone, and the wait message is handed on to free functions.
 */
#include "platform/ui/QtDialogService.h"

#include "platform/ui/CancelDlgU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NameTypedIconProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace {

// The cast gives null for a missing application object as well as for one without widgets, so both
// count as "cannot show". The caller returns its dismissed answer at once, before any widget is
// made.
bool CanShowWidgets(const char* what)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    qWarning("No window can be shown here; the %s was taken as closed.", what);
    return false;
}

QMessageBox::Icon MessageIcon(int dlgType)
{
    switch (dlgType) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

// TaskDialog leaves the icon out for tiBlank before it gets here; a value not listed shows the
// question mark.
QStyle::StandardPixmap TaskIcon(int icon)
{
    switch (icon) {
    case tiWarning:
        return QStyle::SP_MessageBoxWarning;
    case tiError:
        return QStyle::SP_MessageBoxCritical;
    case tiInformation:
        return QStyle::SP_MessageBoxInformation;
    case tiShield:
        return QStyle::SP_VistaShield;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

// The task dialog answers to the letters of its buttons as a message box
// does: the letter alone presses the button, not only with Alt.
class TTaskDialogWindow : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    // Reached by the keys that the focused widget has left unused, so a widget that needs a letter
    // itself gets it first.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Shift is let through, so "s" and "S" press the same button. The repeats of a held key go
        // to QDialog, so that one long press does not click again and again.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            !event->isAutoRepeat()) {
            for (QPushButton* button : findChildren<QPushButton*>()) {
                // The mnemonic of "&Save" is Alt+S, and key() gives its letter without the Alt,
                // which is what the plain key press carries. A caption without a marker gives an
                // empty sequence, so isEmpty() has to be asked before element 0 is read.
                const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
                if (button->isVisible() && button->isEnabled() && !mnemonic.isEmpty() &&
                    mnemonic[0].key() == event->key()) {
                    button->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }
};

// The entries of a filter as the file dialog takes them; with matched, the
// patterns it is to match, "*" in place of "*.*".
QStringList FileDialogNameFilters(const QString& filter, bool matched)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Descriptions stand at the even places, each with its patterns right after it. A last
    // description without patterns is dropped, and an empty filter, which splits into one empty
    // part, gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description may carry its own list in parentheses, written for
        // people ("*.asm, *.s"); the dialog takes its patterns from the last
        // parentheses, so that list gives way to the real patterns.
        if (description.endsWith(u')')) {
            // "C# (*.cs)" is cut at 3 to "C#" and gets its patterns back below. A description that
            // opens with its last parenthesis is kept whole, since the cut would leave nothing of
            // it.
            const qsizetype open = description.lastIndexOf(u'(');
            if (open > 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (!pattern.trimmed().isEmpty())
                patterns << (matched && pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
        // "Asm|*.asm; *.s" becomes "Asm (*.asm *.s)": the filter parts its patterns with
        // semicolons, the dialog with spaces.
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

} // namespace

QString TQtDialogService::DisplayText(const QString& text)
{
    QString shown = text;
    // The pair has to go first: if lone CRs were replaced before it, CR LF would turn into two LFs
    // and each line break would show an empty line.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

int TQtDialogService::MessageDlg(const TMessageRequest& request)
{
    // Worked out up front because it serves three times: as the answer without widgets, to find
    // the escape button, and as the fallback after exec().
    const int dismissed = MessageDlgDismissResult(request.Buttons);
    if (!CanShowWidgets("message box"))
        return dismissed;
    QMessageBox box(MessageIcon(request.DlgType),
                    request.Caption.isEmpty() ? MessageDlgTitle(request.DlgType) : request.Caption,
                    DisplayText(request.Message), QMessageBox::NoButton, QApplication::activeWindow());
    struct Button { int Bit; QMessageBox::StandardButton Standard; int Result; };
    // Read in both directions: from the request's bits to Qt's buttons while the box is built, and
    // from the clicked button back to the result.
    static constexpr Button kButtons[] = {{mbYes, QMessageBox::Yes, mrYes},
                                          {mbNo, QMessageBox::No, mrNo},
                                          {mbOK, QMessageBox::Ok, mrOk},
                                          {mbCancel, QMessageBox::Cancel, mrCancel}};
    const int defaultBit = MessageDlgDefaultButton(request);
    bool any = false;
    for (const Button& button : kButtons) {
        if (!(request.Buttons & button.Bit))
            continue;
        QPushButton* shown = box.addButton(button.Standard);
        if (button.Bit == defaultBit)
            box.setDefaultButton(shown);
        any = true;
        // Esc and the window's close button then act as a click on this button, so they lead to
        // the same result as dismissed.
        if (button.Result == dismissed)
            box.setEscapeButton(shown);
    }
    if (!any) // no button asked for: OK, as a message box always has one
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The whole table is searched, not just the buttons asked for, so the OK added to a request
    // without buttons still gives mrOk.
    for (const Button& button : kButtons)
        if (clicked && box.standardButton(clicked) == button.Standard)
            return button.Result;
    return dismissed;
}

QStringList TQtDialogService::AccessKeyCaptions(const QStringList& captions)
{
    QStringList shown = captions;
    // The letters in use over all captions, kept in lower case so that "S" and "s" count as one
    // key.
    QString taken;
    std::vector<bool> done(size_t(captions.size()), false);
    // The letters that captions mark themselves are gathered from all of them before any is handed
    // out; otherwise an early caption could take a letter that a later one has marked.
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QString& caption = captions[i];
        // Stops one short of the end, because the character after the "&" is read; a "&" at the
        // very end marks nothing.
        for (qsizetype k = 0; k + 1 < caption.size(); ++k) {
            if (caption[k] != u'&')
                continue;
            if (caption[k + 1] != u'&')
                taken += caption[k + 1].toLower();
            ++k; // "&&" is a literal "&"
        }
        done[size_t(i)] = caption.isEmpty() || caption.contains(u'&');
    }
    // Word starts first, then any letter: "Save All", "Don't Save" and
    // "Choose" keep their initials before "Cancel" takes a letter.
    for (const bool wordStartsOnly : {true, false}) {
        // With "Choose" and "Cancel", the first round gives "&Choose" its c. "Cancel" finds its
        // one word start taken and waits for the second round, which gives it the a: "C&ancel".
        for (qsizetype i = 0; i < captions.size(); ++i) {
            if (done[size_t(i)])
                continue;
            const QString& caption = captions[i];
            for (qsizetype k = 0; k < caption.size(); ++k) {
                const QChar c = caption[k];
                // Whatever follows a character that is neither letter nor digit begins a word, so
                // the t of "Don't" counts as a start too.
                const bool wordStart = k == 0 || !caption[k - 1].isLetterOrNumber();
                if (!c.isLetterOrNumber() || (wordStartsOnly && !wordStart) || taken.contains(c.toLower()))
                    continue;
                taken += c.toLower();
                // One marker for each caption, hence the break below. A caption whose letters are
                // all taken passes both rounds and stays unmarked.
                shown[i] = caption.left(k) + u'&' + caption.mid(k);
                done[size_t(i)] = true;
                break;
            }
        }
    }
    return shown;
}

TTaskDialogAnswer TQtDialogService::TaskDialog(const TTaskDialogRequest& request)
{
    TTaskDialogAnswer answer;
    // Set before the first return, so that the caller gets its own value back when nothing is
    // shown or there is no check box.
    answer.Verified = request.Verified;
    if (!CanShowWidgets("task dialog"))
        return answer;

    // The widgets below are made without a parent; placing them in the dialog's layouts makes them
    // its children, and they are deleted with it.
    TTaskDialogWindow dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.Caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    if (request.Icon != tiBlank) {
        auto* icon = new QLabel;
        icon->setPixmap(dialog.style()->standardIcon(TaskIcon(request.Icon)).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    if (!request.Instruction.isEmpty()) {
        auto* instruction = new QLabel(DisplayText(request.Instruction));
        QFont font = instruction->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        font.setBold(true);
        instruction->setFont(font);
        instruction->setWordWrap(true);
        texts->addWidget(instruction);
    }
    if (!request.Content.isEmpty()) {
        auto* content = new QLabel(DisplayText(request.Content));
        content->setWordWrap(true);
        // Without this the label would guess the format, and text that looks like markup would be
        // rendered instead of shown as written.
        content->setTextFormat(Qt::PlainText);
        texts->addWidget(content);
    }
    if (!request.ExpandedText.isEmpty()) {
        auto* expander = new QToolButton;
        expander->setCheckable(true);
        expander->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        expander->setArrowType(Qt::RightArrow);
        expander->setText(request.ExpandControlText);
        auto* expanded = new QLabel(request.ExpandedText);
        expanded->setTextFormat(Qt::PlainText);
        expanded->setVisible(false);
        // The capture by value copies the request itself, although it is a reference here, along
        // with the two widget pointers; the slot can then swap the captions by itself.
        QObject::connect(expander, &QToolButton::toggled, &dialog, [=](bool on) {
            expander->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            expander->setText(on ? request.CollapseControlText : request.ExpandControlText);
            expanded->setVisible(on);
        });
        texts->addWidget(expander, 0, Qt::AlignLeft);
        texts->addWidget(expanded);
    }

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    QCheckBox* verification = nullptr;
    if (!request.VerificationText.isEmpty()) {
        verification = new QCheckBox(request.VerificationText);
        verification->setChecked(request.Verified);
        bottom->addWidget(verification);
    }
    bottom->addStretch(1);
    // Counts the buttons made: the number is compared with DefaultButton and comes back as Result.
    int position = 0;
    for (const QString& caption : AccessKeyCaptions(request.Buttons)) {
        if (caption.isEmpty())
            continue;
        auto* button = new QPushButton(caption);
        // A copy for each button: a slot that held position by reference would report the final
        // count whichever button was pressed.
        const int result = position;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(100 + result); });
        // In the dialog first: the focus given to a button without a window
        // is not the dialog's, and Enter would press another one.
        bottom->addWidget(button);
        if (position == request.DefaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        ++position;
    }
    const int code = dialog.exec();
    // The codes from 100 up keep clear of QDialog's own 0 and 1. The third button ends the dialog
    // with 102 and gives 2; Esc ends it with 0 and gives TaskDialogDismissed.
    answer.Result = code >= 100 && code < 100 + position ? code - 100 : TaskDialogDismissed;
    // Read however the dialog was closed, so a tick made before Esc is reported too.
    if (verification)
        answer.Verified = verification->isChecked();
    return answer;
}

QStringList TQtDialogService::NameFilters(const QString& filter)
{
    return FileDialogNameFilters(filter, false);
}

QStringList TQtDialogService::MatchedNameFilters(const QString& filter)
{
    return FileDialogNameFilters(filter, true);
}

TFileDialogAnswer TQtDialogService::FileDialog(const TFileDialogRequest& request)
{
    TFileDialogAnswer answer;
    if (!CanShowWidgets("file dialog"))
        return answer;
    QFileDialog dialog(QApplication::activeWindow(), request.Title, request.InitialDir);
    dialog.setIconProvider(NameTypedIconProvider());
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving has to accept a name that does not exist yet. For opening, MultiSelect is asked
    // first, and its mode takes existing files whatever FileMustExist says.
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile
                       : request.MultiSelect ? QFileDialog::ExistingFiles
                       : request.FileMustExist ? QFileDialog::ExistingFile
                                               : QFileDialog::AnyFile);
    if (!request.OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The extra lists need the dialog's own widgets, made as the option is
    // set: before the file types, whose list is written to below.
    if (!request.Combos.isEmpty())
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog matches the patterns of its filters' captions, in which
    // "*.*" would leave out every name without a dot. It is given "*" there,
    // and its list of file types shows the captions as written, "All Files
    // (*.*)". A dialog of the desktop's own has no such list to write to and
    // shows what it matches.
    const QStringList shown = NameFilters(request.Filter);
    // Both lists come from the same filter, entry for entry, so an index into one holds for the
    // other.
    const QStringList matched = MatchedNameFilters(request.Filter);
    dialog.setNameFilters(matched);
    QStringList filters = matched;
    auto* typeList = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // The equal count makes sure that each caption lands on the row of its own patterns.
    if (typeList && typeList->count() == shown.size()) {
        for (int i = 0; i < shown.size(); ++i)
            typeList->setItemText(i, shown[i]);
        // filters has to hold the texts the dialog now goes by, as both the selection below and
        // the lookup after exec() compare whole captions.
        filters = shown;
    }
    // FilterIndex counts from 1, so 2 picks filters[1]; 0 or a number past the end leaves the
    // dialog's own choice.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);

    QList<QComboBox*> combos;
    if (!request.Combos.isEmpty()) {
        // Where the layout is not a grid no list is added, and ComboChoices stays empty.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            for (const TFileDialogCombo& slot : request.Combos) {
                auto* combo = new QComboBox;
                combo->addItems(slot.Items);
                // An index past the end selects nothing, and the choice then reads as an empty
                // text.
                combo->setCurrentIndex(slot.Index < slot.Items.size() ? slot.Index : -1);
                // Asked anew for each list, as the row just added has made the grid longer.
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(slot.Label), row, 0);
                grid->addWidget(combo, row, 1);
                combos << combo;
            }
        }
    }
    answer.Accepted = dialog.exec() == QDialog::Accepted;
    // Filled after a cancel too, in the order of request.Combos; the text is cut to 99 characters
    // first and trimmed afterwards.
    for (QComboBox* combo : combos)
        answer.ComboChoices << combo->currentText().left(99).trimmed();
    if (answer.Accepted) {
        answer.Files = dialog.selectedFiles();
        // Counts from 1 again: a caption not found gives -1 and so 0.
        answer.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
    return answer;
}

std::optional<QString> TQtDialogService::BrowseForFolder(const TBrowseFolderRequest& request)
{
    if (!CanShowWidgets("folder dialog"))
        return std::nullopt;
    const QString start = request.Folder.isEmpty() ? request.Root : request.Folder;
    QFileDialog dialog(request.Owner, request.Title, start);
    dialog.setIconProvider(NameTypedIconProvider());
    if (request.Flags & BrowseIncludeFiles) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    if (!request.Root.isEmpty()) {
        // The sidebar is part of Qt's own dialog, so the desktop's is turned off for it; the root
        // becomes its one entry.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setSidebarUrls({QUrl::fromLocalFile(request.Root)});
    }
    // An accepted dialog without a selection counts as cancelled, which also keeps first() from an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// The leading "::" in the body picks the free function; without it the method would call itself
// without end.
void TQtDialogService::ShowWaitMessage(const QString& caption, const QString& text)
{
    // Without a widget application the window is left out, the status text
    // still goes out.
    ::ShowWaitMessage(caption, text);
}

void TQtDialogService::CloseWaitMessage()
{
    ::CloseWaitMessage();
}

// An empty answer means cancelled, which the caller can tell from a user who accepted the initial
// colour unchanged.
std::optional<QColor> TQtDialogService::ColorDialog(QWidget* owner, const QColor& initial)
{
    if (!CanShowWidgets("colour dialog"))
        return std::nullopt;
    QColorDialog dialog(initial, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}
