/*
 * Asks for a new document class and sets it up, and takes a user class away again. OkBtnClick
 * sends the fields through CheckDocClassInput, and only accepted input reaches AddDocClass, which
 * updates the store, the type lists, the file associations and the menu; RemoveDocClass works on
 * the same four. Both rely on one layout: the entry of user class i in SyntaxDocFiles comes after
 * as many entries as there are built-in type names. Exceptions derived from std::exception end in
 * these two methods and are logged there.
 */
#include "tools/wizard/DocClassWizardU.h"

#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/text/CommaText.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands in while no other object is set, so FileAssociations() can return a reference at any time
// and its callers need no null test.
IFileAssociations g_noAssociations;
IFileAssociations* g_associations = nullptr;

// Characters a class name may not hold, besides blanks and control
// characters: they would end a file name, an INI section or a comma list.
bool HasForbiddenCharacter(const QString& name)
{
    for (QChar c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("\"'/\\[],;=").contains(c))
            return true;
    return false;
}

void LogFailure(const std::exception& error, const char* method)
{
    if (BrnLogger)
        BrnLogger->LogException(error, QStringLiteral("TDocClassWizard"), QString::fromLatin1(method));
}

} // namespace

IFileAssociations& FileAssociations()
{
    return g_associations ? *g_associations : g_noAssociations;
}

// Only the pointer is kept: the object must live as long as it is set. nullptr brings the default
// object back.
void SetFileAssociations(IFileAssociations* associations)
{
    g_associations = associations;
}

// Extensions that cannot become the name of a user class. The list is built once, on the first
// call, so the reference stays valid.
const QStringList& WizardExtensionTable()
{
    static const QStringList table = {
        "1st", "asm", "bas", "c",   "cpp", "cs",  "cxx", "diz", "h",   "hpp", "htm", "html", "hxx",
        "inc", "inl", "jav", "java", "js", "nfo", "pas", "php", "rc",  "sql", "txt", "vb",   "vbs",
        "ovp", "x",   "xml", "xsd", "xsl", "xdb", "dtd", "xtr", "xrp", "py",  "pl"};
    return table;
}

// The checks run in order and the first that fails gives the message; an empty result means the
// input is accepted. members may be null and is written only on success, so after a message the
// caller's list is as it was.
QString CheckDocClassInput(const QString& nameText, const QString& membersText, const QStringList& userClasses,
                           QStringList* members)
{
    // Blanks around the name are dropped before the checks, so only inner ones are refused. Typed
    // as " pas ", the name becomes "PAS", which matches "pas" in the extension table because case
    // is ignored there.
    const QString name = nameText.toUpper().trimmed();
    if (name.isEmpty())
        return QStringLiteral("The Class name is compulsory!");
    if (membersText.trimmed().isEmpty())
        return QStringLiteral("The Class members are compulsory!");
    // The dot count catches names made of dots alone: ".." has 2 dots in 2 characters and would
    // mean a folder in a path. A name such as "A.B" passes this part. The name cannot be empty
    // here, which would also make both numbers equal.
    if (HasForbiddenCharacter(name) || name.count(u'.') == name.size() || !IsValidClassName(name))
        return QStringLiteral("The Class name may not contain blanks, double quotes or any of / \\ [ ] , ; =");
    if (userClasses.contains(name, Qt::CaseInsensitive) || WizardExtensionTable().contains(name, Qt::CaseInsensitive))
        return QStringLiteral("This Extension is already supported!");
    const QStringList list = FromCommaText(membersText.trimmed());
    // One wrong member refuses the whole list, and the message names the first one found.
    for (const QString& member : list)
        if (!IsValidMemberPattern(member))
            return QStringLiteral("Wrong member defined!\n\r") + member +
                   QStringLiteral(" is not a valid Document Member!");
    if (members)
        *members = list;
    return {};
}

TDocClassWizard::TDocClassWizard(TFileHandler& store, TFileExtManager& types, QWidget* parent)
    : QDialog(parent), m_store(store), m_types(types)
{
    setObjectName(QStringLiteral("DocClassWizard"));
    setWindowTitle(QStringLiteral("Syntax Class Wizard"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The widgets are made without a parent; the layout installed on the dialog hands them over to
    // it, and the dialog deletes them with itself.
    DocClassNameEdit = new QLineEdit;
    DocClassNameEdit->setObjectName(QStringLiteral("DocClassNameEdit"));
    DocClassMembersEdit = new QLineEdit;
    DocClassMembersEdit->setObjectName(QStringLiteral("DocClassMembersEdit"));
    PathEdit = new QLineEdit;
    PathEdit->setObjectName(QStringLiteral("PathEdit"));
    PathFileBtn = new QPushButton(QStringLiteral("..."));
    PathFileBtn->setObjectName(QStringLiteral("PathFileBtn"));
    OkBtn = new QPushButton(QStringLiteral("Ok"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CanceltBtn = new QPushButton(QStringLiteral("Cancel"));
    CanceltBtn->setObjectName(QStringLiteral("CanceltBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name for new Syntax Class:\n(e.g. MySynClass or PASCAL or C++ etc.)")));
    layout->addWidget(DocClassNameEdit);
    layout->addWidget(new QLabel(QStringLiteral("Please specify the members of this class with wild cards. \n"
                                                "NOTE: Use commas to separate each member!\n(e.g. *.cpp,*.h)")));
    layout->addWidget(DocClassMembersEdit);
    layout->addWidget(new QLabel(QStringLiteral("Select Syntax definition file:\n(If left empty, a new Syntax "
                                                "definition file will be created with the SynClass name)")));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathEdit);
    pathRow->addWidget(PathFileBtn);
    layout->addLayout(pathRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CanceltBtn);
    layout->addLayout(buttons);
    resize(411, 232);

    connect(OkBtn, &QPushButton::clicked, this, &TDocClassWizard::OkBtnClick);
    connect(CanceltBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PathFileBtn, &QPushButton::clicked, this, &TDocClassWizard::PathFileBtnClick);
}

// Each showing starts with empty fields, so text set before the dialog is shown is lost.
void TDocClassWizard::showEvent(QShowEvent* event)
{
    DocClassNameEdit->clear();
    DocClassMembersEdit->clear();
    PathEdit->clear();
    QDialog::showEvent(event);
}

void TDocClassWizard::Warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, mbOK);
}

void TDocClassWizard::PathFileBtnClick()
{
    QString path = m_store.DataFolder() + QStringLiteral("SyntaxDocs/");
    // The field changes only on a true result; otherwise what was typed there stays.
    if (BrowseForFolder(this, path, QStringLiteral("Select Document Class Syntax file:"), path, BrowseIncludeFiles))
        PathEdit->setText(path);
}

void TDocClassWizard::OkBtnClick()
{
    QStringList members;
    const QString message =
        CheckDocClassInput(DocClassNameEdit->text(), DocClassMembersEdit->text(), m_types.UserClasses, &members);
    if (!message.isEmpty()) {
        Warn(message);
        return;
    }
    // Normalised exactly as in CheckDocClassInput, so the name stored is the name that was
    // checked.
    const QString name = DocClassNameEdit->text().toUpper().trimmed();
    if (!AddDocClass(name, ToCommaText(members)))
        return; // told; the wizard stays open with what was typed
    if (Redraw)
        Redraw();
    accept();
}

// Besides its arguments this reads PathEdit, whose text goes to the store when the class files and
// the syntax document are written. The callbacks are optional and are tested before each call.
bool TDocClassWizard::AddDocClass(const QString& className, const QString& members)
{
    QStringList unassociated;
    try {
        m_store.AddClass(className);
        const QStringList list = FromCommaText(members);
        // A name already listed, in whatever case, is not entered twice.
        if (!m_types.UserClasses.contains(className, Qt::CaseInsensitive))
            m_types.UserClasses.append(className);
        // Every member is "*.ext": its extension goes with the dot.
        for (const QString& member : list) {
            QString error;
            // mid(1) drops the star: "*.cpp" is registered as ".cpp". A refusal does not stop the
            // adding; it is collected as ".cpp: " and the error text and told at the end. Members
            // that are no valid pattern are passed over without an entry.
            if (IsValidMemberPattern(member) && !FileAssociations().RegisterFileType(member.mid(1), error))
                unassociated << member.mid(1) + QStringLiteral(": ") + error;
        }
        m_store.AddClassMember(className, ToCommaText(list));
        m_store.WriteClassFiles(className, PathEdit->text());
        m_store.CreateSyntaxDoc(className, PathEdit->text());
        m_store.ClearCCTriggers(className);
        m_store.WriteDefaultCCTriggers(className);
        m_types.FillTypeNames();
        if (FillSyntaxMenu)
            FillSyntaxMenu();
        // RemoveDocClass finds this entry by its position, not by its name, so a new class goes to
        // the end of both UserClasses and SyntaxDocFiles.
        m_types.SyntaxDocFiles.append(m_store.GetSyntaxDocFileName(className));
        // The class is there; the desktop only does not open its files with
        // the program.
        if (!unassociated.isEmpty())
            Warn(QStringLiteral("The Class ") + className +
                 QStringLiteral(" was added, but these files could not be associated with the program:\n") +
                 unassociated.join(u'\n'));
        return true;
    } catch (const std::exception& error) {
        LogFailure(error, "AddDocClass");
        Warn(QStringLiteral("The Class ") + className + QStringLiteral(" could not be added:\n") +
             QString::fromLocal8Bit(error.what()));
        return false;
    }
}

void TDocClassWizard::RemoveDocClass(const QString& className)
{
    try {
        qsizetype i = -1;
        // The search ignores case and stops at the first match, as i is then no longer negative.
        for (qsizetype k = 0; k < m_types.UserClasses.size() && i < 0; ++k)
            if (m_types.UserClasses[k].compare(className, Qt::CaseInsensitive) == 0)
                i = k;
        if (i < 0) {
            // Built-in classes and names that are no user class stay as they
            // are, whoever asked.
            if (BrnLogger)
                BrnLogger->LogDebug(QStringLiteral("not a user class: ") + className,
                                    QStringLiteral("RemoveDocClass"), QStringLiteral("TDocClassWizard"));
            return;
        }
        m_types.UserClasses.removeAt(i);
        // i is still the index the class had before its removal. With 30 built-in names and i = 2
        // the entry is number 32; a list too short to have it is left alone.
        const qsizetype file = TFileExtManager::BuiltInTypeNames().size() + i;
        if (file < m_types.SyntaxDocFiles.size())
            m_types.SyntaxDocFiles.removeAt(file);
        QStringList members;
        // The members have to be read while the store still holds the class, because its sections
        // are erased further down. They give the same extensions that AddDocClass registered.
        m_store.GetClassMembers(className, members);
        for (const QString& member : members)
            if (IsValidMemberPattern(member))
                FileAssociations().UnregisterFileType(member.mid(1));
        // The answer decides only about the files: whatever it is, the class itself goes.
        // RemoveClassFiles gets its turn before the store forgets the class.
        if (ShowMessageDlg(QStringLiteral("Do you want to delete all the system files associated with this extension?"),
                           mtConfirmation, mbYes | mbNo, 0, QString(), mbNo) == mrYes &&
            RemoveClassFiles)
            RemoveClassFiles(className);
        m_store.EraseClassSections(className);
        m_store.RemoveClass(className);
        // The type names are refilled before the callback runs, so a menu built from them no
        // longer has the class.
        m_types.FillTypeNames();
        if (FillSyntaxMenu)
            FillSyntaxMenu();
        // Selects TXT so that the removed class does not stay the chosen one.
        m_types.SelectDocClass(QStringLiteral("TXT"), -1);
        if (RemoveSyntaxMenuItem)
            RemoveSyntaxMenuItem(className);
    } catch (const std::exception& error) {
        LogFailure(error, "RemoveDocClass");
    }
}
