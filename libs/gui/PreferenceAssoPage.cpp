// The preferences dialog's "Associated Files" page: the association families,
// the user's document classes (added and removed by the program through the
// back channel) and further extensions associated one by one.

#include "libs/gui/PreferenceClass.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/docclasses/DocClassStore.h"
#include "core/settings/FileAssociationsU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/CommaText.h"
#include "platform/com/ComVariant.h"
#include "platform/ini/IniFiles.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <exception>

namespace {

// One row for each check box of the families group. Build, show, compare and store all walk these
// rows, so a family is added by a new row here plus an entry in kStoreOrder.
struct TAssociationBox
{
    // The check box's object name. Control finds the box by it, so it must be unique within the
    // dialog.
    const char* Name;
    const char* Caption;
    const char* Extensions; // for the hint
    const char* Family; // "" for the XML box: never ticked, never stored
    // The one extension whose association decides the tick for the whole family. The "cpp" row
    // lists eight extensions, but its box is ticked by the answer for "cpp" alone.
    const char* Probe;
};

// The row order is the order on screen: six boxes to a column, filled downwards. The 18 rows fill
// three columns exactly.
const TAssociationBox kBoxes[] = {
    {"asmAssociation", "ASM Files", ".asm", "asm", "asm"},
    {"cAssociation", "C++ Files", ".cpp .h .hpp .cxx .hxx .inl .rc .c", "cpp", "cpp"},
    {"cSharpAssociation", "C# Files", ".cs", "cs", "cs"},
    {"pasAssociation", "PASCAL Files", ".pas .inc", "pas", "pas"},
    {"javaAssociation", "JAVA Files", ".java .jav", "java", "java"},
    {"vbAssociation", "VB Files", ".bas", "bas", "bas"},
    {"phpAssociation", "PHP Files", ".php", "php", "php"},
    {"jsAssociation", "JScript Files", ".js", "js", "js"},
    {"vbsAssociation", "VBScript Files", ".vbs .vb", "vbs", "vbs"},
    {"sqlAssociation", "SQL Files", ".sql", "sql", "sql"},
    {"xAssociation", "X Files (D3D)", ".x", "x", "x"},
    {"txtAssociation", "TEXT Files", ".txt", "txt", "txt"},
    {"asciiAssociation", "ASCII Files", ".nfo .diz .1st", "ascii", "diz"},
    {"htmlAssociation", "HTML Files", ".html .htm .url", "html", "html"},
    {"xmlAssociation", "XML Files", ".xml", "", ""},
    {"logAssociation", "LOG Files", ".log", "log", "log"},
    {"pythonAssociation", "PYTHON Files", ".py .pyc .pyw .pyo", "py", "py"},
    {"perlAssociation", "PERL Files", ".pl", "pl", "pl"},
};

// The order in which storing the page registers or unregisters the families.
const char* const kStoreOrder[] = {"cpp", "pas", "sql",  "java", "html", "txt", "cs", "bas", "ascii",
                                   "js",  "vbs", "asm",  "x",    "php",  "log", "py", "pl"};

// Finds a row by comparing the text of the family, not the pointer. The first match wins, so two
// rows must not share a family.
const TAssociationBox& BoxOfFamily(const char* family)
{
    for (const TAssociationBox& box : kBoxes)
        if (qstrcmp(box.Family, family) == 0)
            return box;
    // Reached when kStoreOrder names a family that has no row in kBoxes. It would surface in the
    // middle of StoreAssoPage, so the two tables have to change together.
    throw std::logic_error("unknown association family");
}

// The section and key that LoadDocClassLists reads and WriteFileExtensions writes. Another
// spelling of either would leave the lists already stored unread.
const QString kFileAssociation = QStringLiteral("FileAssociation");
const QString kFileExtentions = QStringLiteral("FileExtentions"); // the stored key's spelling
// A family box's state as the page showed it.
const char* const kShownState = "ovShownState";

} // namespace

// Pairs each box's object name with its family, the XML box included with an empty family. The
// pointers refer to string literals, so they stay valid however long the caller keeps them.
QList<QPair<const char*, const char*>> TPreferenceForm::AssociationBoxes()
{
    QList<QPair<const char*, const char*>> boxes;
    for (const TAssociationBox& box : kBoxes)
        boxes.append(qMakePair(box.Name, box.Family));
    return boxes;
}

// Makes the page's controls and names them. The other methods of the page hold no pointers and
// look each control up by that name, so a name changed here must change there as well.
void TPreferenceForm::BuildAssoPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);

    auto* families = new QGroupBox(QStringLiteral(" Set File Association: "), page);
    families->setObjectName(QStringLiteral("AssociationGroup"));
    auto* grid = new QGridLayout(families);
    int n = 0;
    for (const TAssociationBox& box : kBoxes) {
        auto* check = new QCheckBox(QString::fromUtf8(box.Caption), families);
        check->setObjectName(QLatin1String(box.Name));
        const bool python = qstrcmp(box.Family, "py") == 0;
        // The Python row keeps its extensions on the line of "associate:", while the other rows
        // put them on a second line.
        check->setToolTip(QStringLiteral("associate: ") + (python ? u" " : u"\n") + QString::fromUtf8(box.Extensions));
        // The XML box has no family to store. It stays grey here, and the loops that show,
        // compare, select and store pass it by.
        if (!*box.Family)
            check->setEnabled(false);
        // Row is the remainder and column the quotient: the HTML box is n = 13, so it lands in row
        // 1 of column 2, both counted from 0.
        grid->addWidget(check, n % 6, n / 6);
        ++n;
    }
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), families);
    selectAll->setObjectName(QStringLiteral("SelectAllBtn"));
    auto* unselectAll = new QPushButton(QStringLiteral("Unselect All"), families);
    unselectAll->setObjectName(QStringLiteral("unSelectAllBtn"));
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAllAssociations(true); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { SelectAllAssociations(false); });
    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    selectRow->addWidget(selectAll);
    selectRow->addWidget(unselectAll);
    // Row 6 lies just below the six rows of boxes and spans their three columns. A nineteenth box
    // would open a fourth column that this span does not reach.
    grid->addLayout(selectRow, 6, 0, 1, 3);
    layout->addWidget(families);

    auto* lower = new QHBoxLayout;
    auto* classes = new QGroupBox(QStringLiteral(" Custom Document Classes: "), page);
    auto* classLayout = new QHBoxLayout(classes);
    auto* classList = new QListWidget(classes);
    classList->setObjectName(QStringLiteral("DocClassMemo"));
    // Mouse presses on a list widget go to its viewport, so the filter sits there, and eventFilter
    // compares the watched object with the viewport too.
    classList->viewport()->installEventFilter(this);
    auto* classButtons = new QVBoxLayout;
    auto* addClass = new QPushButton(QStringLiteral("Add"), classes);
    addClass->setObjectName(QStringLiteral("AddDocumentClassBtn"));
    auto* removeClass = new QPushButton(QStringLiteral("Remove"), classes);
    removeClass->setObjectName(QStringLiteral("RemoveDocumentClassBtn"));
    connect(addClass, &QPushButton::clicked, this, &TPreferenceForm::AddDocumentClassBtnClick);
    connect(removeClass, &QPushButton::clicked, this, &TPreferenceForm::RemoveDocumentClasBtnClick);
    classButtons->addWidget(addClass);
    classButtons->addWidget(removeClass);
    classButtons->addStretch(1);
    classLayout->addWidget(classList, 1);
    classLayout->addLayout(classButtons);
    lower->addWidget(classes);

    auto* others = new QGroupBox(QStringLiteral(" Other Associated file types: "), page);
    auto* otherLayout = new QGridLayout(others);
    auto* extList = new QListWidget(others);
    extList->setObjectName(QStringLiteral("FileExtensionList"));
    extList->viewport()->installEventFilter(this);
    auto* edit = new QLineEdit(others);
    edit->setObjectName(QStringLiteral("extensionEdit"));
    auto* addExt = new QPushButton(QStringLiteral("Add"), others);
    addExt->setObjectName(QStringLiteral("AddFileExtensionBtn"));
    auto* removeExt = new QPushButton(QStringLiteral("Remove"), others);
    removeExt->setObjectName(QStringLiteral("removeFileExtension"));
    // Both buttons follow the text, whether it is typed or set by code, such as when a press on a
    // list entry copies that entry into the field.
    connect(edit, &QLineEdit::textChanged, this, [addExt, removeExt](const QString& text) {
        addExt->setEnabled(!text.isEmpty());
        removeExt->setEnabled(!text.isEmpty());
    });
    connect(addExt, &QPushButton::clicked, this, &TPreferenceForm::AddFileExtensionBtnClick);
    connect(removeExt, &QPushButton::clicked, this, &TPreferenceForm::removeFileExtensionClick);
    otherLayout->addWidget(extList, 0, 0, 3, 1);
    otherLayout->addWidget(edit, 0, 1);
    otherLayout->addWidget(addExt, 1, 1);
    otherLayout->addWidget(removeExt, 2, 1);
    lower->addWidget(others);
    layout->addLayout(lower);
}

// Empties the field and greys both buttons. The explicit disabling matters when the field is
// already empty: clear() then changes nothing, textChanged is not sent, and the buttons would keep
// their state.
void TPreferenceForm::ClearExtensionEdit()
{
    static_cast<QLineEdit*>(Control("extensionEdit"))->clear();
    Control("AddFileExtensionBtn")->setEnabled(false);
    Control("removeFileExtension")->setEnabled(false);
}

// Fills both lists afresh from the store, dropping what they held and any selection. It runs when
// the page is first shown and again when the program calls RefreshDocClassList while the dialog is
// open.
void TPreferenceForm::LoadDocClassLists()
{
    const TDocClassStore store;
    m_docClasses.clear();
    store.GetDocClasses(m_docClasses);
    auto* classList = static_cast<QListWidget*>(Control("DocClassMemo"));
    classList->clear();
    classList->addItems(m_docClasses);

    auto* extList = static_cast<QListWidget*>(Control("FileExtensionList"));
    extList->clear();
    TIniFile ini(store.IniFileName());
    extList->addItems(FromCommaText(ini.ReadString(kFileAssociation, kFileExtentions, QString())));
}

// Brings the page to its starting state, as the last step of FormShow. The class list's Remove
// button starts grey and is enabled by a press on an entry.
void TPreferenceForm::ShowAssoPage()
{
    ClearExtensionEdit();
    Control("RemoveDocumentClassBtn")->setEnabled(false);
    LoadDocClassLists();
    ShowAssociationBoxes();
}

// Ticks each family box from the associations in force and remembers that state on the box itself.
// AssoPageChanged later measures the user's changes against it.
void TPreferenceForm::ShowAssociationBoxes()
{
    for (const TAssociationBox& box : kBoxes) {
        if (!*box.Family)
            continue;
        auto* check = static_cast<QCheckBox*>(Control(box.Name));
        check->setChecked(m_handler.IsExtensionAssociated(QLatin1String(box.Probe)));
        check->setProperty(kShownState, check->isChecked());
    }
}

// Tells whether a family box differs from the state last shown or stored. A box ticked and
// unticked again counts as unchanged, so StorePages does not write the associations for it.
bool TPreferenceForm::AssoPageChanged() const
{
    for (const TAssociationBox& box : kBoxes) {
        const auto* check = static_cast<const QCheckBox*>(Control(box.Name));
        if (*box.Family && check->isChecked() != check->property(kShownState).toBool())
            return true;
    }
    return false;
}

// Sends every family to the handler, changed or not, and goes on after a failure so that one
// refused family does not hold back the rest. The failures are gathered into a single message.
void TPreferenceForm::StoreAssoPage()
{
    // One batch: the desktop databases are brought up to date once, after
    // the whole page, which tells the desktop that associations changed.
    QStringList failures;
    {
        // The inner braces end the batch before the boxes are read again and before the message
        // waits for the user.
        TAssociationBatch batch;
        for (const char* family : kStoreOrder) {
            const TAssociationBox& box = BoxOfFamily(family);
            auto* check = static_cast<QCheckBox*>(Control(box.Name));
            QString failure;
            // A stored family takes its tick as the new state to compare with, so a later Apply
            // from another page does not write it again.
            if (m_handler.SetFamilyAssociation(QLatin1String(family), check->isChecked(), &failure))
                check->setProperty(kShownState, check->isChecked());
            else
                failures << QString::fromUtf8(box.Caption) + QStringLiteral(": ") + failure;
        }
    }
    // What could not be associated is told, and its box shows the truth.
    if (!failures.isEmpty()) {
        // Reads every box anew from the handler, which also renews the remembered states. A
        // refused family therefore no longer counts as a pending change.
        ShowAssociationBoxes();
        ShowMessageDlg(QStringLiteral("These files could not be associated:\n") + failures.join(u'\n'), mtError, mbOK,
                       0, QStringLiteral("Error!"));
    }
}

// Changes ticks alone; the associations are written when the page is stored.
void TPreferenceForm::SelectAllAssociations(bool checked)
{
    for (const TAssociationBox& box : kBoxes)
        if (*box.Family)
            static_cast<QCheckBox*>(Control(box.Name))->setChecked(checked);
}

// Errors end in a message here, because an exception must not leave a slot and travel through Qt's
// signal delivery. The port is null when the dialog was opened without a back channel, for
// instance before Init.
void TPreferenceForm::AddDocumentClassBtnClick()
{
    try {
        if (!m_port)
            throw EOleSysError(E_POINTER, QStringLiteral("The program cannot be reached."));
        // The program runs its wizard and then has this dialog reload its lists.
        OleCheck(m_port->AddDocClass());
    } catch (const std::exception& error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
    }
}

// Has the program remove the selected class and drops it from the page afterwards. If the call
// fails, the exception skips both local steps and the entry stays listed.
void TPreferenceForm::RemoveDocumentClasBtnClick()
{
    auto* list = static_cast<QListWidget*>(Control("DocClassMemo"));
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty()) {
        QListWidgetItem* item = selected.first();
        try {
            if (!m_port)
                throw EOleSysError(E_POINTER, QStringLiteral("The program cannot be reached."));
            int32_t removed = 0;
            OleCheck(m_port->RemoveDocClass(TBstr(item->text()).Get(), VARIANT_FALSE, &removed));
            // Has to come before the delete, since the text is read from the item. Deleting a
            // QListWidgetItem also takes it out of its list.
            m_docClasses.removeAll(item->text());
            delete item;
        } catch (const std::exception& error) {
            ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
        }
    }
    Control("RemoveDocumentClassBtn")->setEnabled(list->count() > 0);
}

// Writes the whole list from the widget, not a single change, so callers must update the widget
// first.
void TPreferenceForm::WriteFileExtensions()
{
    auto* extList = static_cast<QListWidget*>(Control("FileExtensionList"));
    QStringList items;
    for (int i = 0; i < extList->count(); ++i)
        items << extList->item(i)->text();
    const TDocClassStore store;
    // The folder of the settings file may not exist yet, and the file cannot be created without
    // it.
    QDir().mkpath(QFileInfo(store.IniFileName()).path());
    TIniFile ini(store.IniFileName());
    if (!ini.WriteString(kFileAssociation, kFileExtentions, ToCommaText(items)))
        ShowMessageDlg(QStringLiteral("The list of associated file types could not be saved."), mtError, mbOK);
}

// Takes an extension with or without its "*." and runs it through the checks before registering
// it. Only a registered extension reaches the list and the settings file. Each refusal after the
// empty check shows a message and clears the field.
void TPreferenceForm::AddFileExtensionBtnClick()
{
    auto* edit = static_cast<QLineEdit*>(Control("extensionEdit"));
    auto* extList = static_cast<QListWidget*>(Control("FileExtensionList"));
    QString text = edit->text().trimmed();
    if (text.isEmpty())
        return;
    QString ext;
    // Typing "log" gives ext "log" and text "*.log"; typing "*.log" gives the same pair by cutting
    // two characters. Typing ".log" keeps its dot in ext and fails the pattern below.
    if (!text.contains(QStringLiteral("*."))) {
        ext = text;
        text = QStringLiteral("*.") + ext;
        edit->setText(text);
    } else {
        ext = text.mid(2);
    }
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!valid.match(ext).hasMatch()) {
        ShowMessageDlg(QStringLiteral("Invalid extension!"), mtError, mbOK, 0, QStringLiteral("Error!"));
        ClearExtensionEdit();
        return;
    }
    for (int i = 0; i < extList->count(); ++i) {
        // The list holds entries in their "*." form, so text is compared and not ext. Case is
        // ignored: "*.LOG" counts as present when "*.log" is listed.
        if (extList->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            ShowMessageDlg(QStringLiteral("This Extension is already supported!"), mtWarning, mbOK);
            ClearExtensionEdit();
            return;
        }
    }
    // The association layer checks again (length, reserved names); what it
    // refuses is not listed as associated.
    if (!IsValidAssociationExtension(ext)) {
        ShowMessageDlg(QStringLiteral("Invalid extension!"), mtError, mbOK, 0, QStringLiteral("Error!"));
        ClearExtensionEdit();
        return;
    }
    // A register that fails part way has taken back what it wrote: the
    // message says what failed, and the extension is not listed.
    QString failure;
    if (!m_handler.RegisterFileType(u'.' + ext, &failure)) {
        ShowMessageDlg(QStringLiteral("The file type .%1 could not be associated: %2.").arg(ext, failure), mtError, mbOK,
                       0, QStringLiteral("Error!"));
        ClearExtensionEdit();
        return;
    }
    // The entry goes into the widget first, because WriteFileExtensions collects what it saves
    // from there.
    extList->addItem(text);
    WriteFileExtensions();
    ClearExtensionEdit();
}

// Drops the selected entry, ends its association and saves the shorter list. The text in the edit
// field plays no part in which entry is removed.
void TPreferenceForm::removeFileExtensionClick()
{
    auto* extList = static_cast<QListWidget*>(Control("FileExtensionList"));
    const QList<QListWidgetItem*> selected = extList->selectedItems();
    if (!selected.isEmpty()) {
        // The text is copied before the item is deleted. Cutting "*." from "*.log" and adding the
        // dot gives ".log", the form RegisterFileType was given.
        const QString entry = selected.first()->text();
        delete selected.first();
        m_handler.UnregisterFileType(u'.' + entry.mid(2));
        WriteFileExtensions();
    }
    ClearExtensionEdit();
    // Must follow ClearExtensionEdit, which greys this button; it stays usable while entries
    // remain.
    Control("removeFileExtension")->setEnabled(extList->count() > 0);
}

// Watches presses on the two lists to keep their buttons and the edit field in step. It passes the
// event on, so the list still makes its own selection.
bool TPreferenceForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        auto* classList = static_cast<QListWidget*>(Control("DocClassMemo"));
        auto* extList = static_cast<QListWidget*>(Control("FileExtensionList"));
        // The null checks cover the time of building: the filter is on the first list before the
        // second one exists.
        if (classList && watched == classList->viewport()) {
            Control("RemoveDocumentClassBtn")->setEnabled(classList->itemAt(pos) != nullptr);
        } else if (extList && watched == extList->viewport()) {
            auto* edit = static_cast<QLineEdit*>(Control("extensionEdit"));
            // A press on an entry copies it into the field. A press on blank space greys Remove
            // only if the field is empty, so a half-typed extension keeps its buttons.
            if (QListWidgetItem* item = extList->itemAt(pos)) {
                edit->setText(item->text());
                Control("removeFileExtension")->setEnabled(true);
            } else if (edit->text().isEmpty()) {
                Control("removeFileExtension")->setEnabled(false);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
