/*
 * Builds the list of document types from the built-in names and the store's user classes, and
 * works out a type's extension or its place in that list. The constructor fills TypeNames and
 * UserClasses first and then derives SyntaxDocFiles from the same two sources, so that the lists
 * run in step. SelectDocClass sends a position in TypeNames, not a name, so the order of the names
 * matters to whoever handles the event.
 */
#include "core/docclasses/FileExtManagerU.h"

#include "core/constants/BrnConstU.h"
#include "core/dispatch/EventSink.h"
#include "core/docclasses/DocClassStore.h"

TFileExtManager* FileExtManager = nullptr;

namespace {

constexpr int evSetDocumentClass = 101;

// The fixed entries of the save dialog's type list.
const char* const kSaveDialogExtensions[] = {"asm", "cpp", "cs", "pas", "java", "bas", "php", "js", "vbs", "sql",
                                             "txt", "rtf", "html", "xml", "x", "py", "pl", "ovp", "txt"};
constexpr int kFixedEntries = int(std::size(kSaveDialogExtensions));

} // namespace

const QStringList& TFileExtManager::BuiltInTypeNames()
{
    static const QStringList names = {"TXT", "C++", "C#", "PAS", "JAVA", "VB",  "ASM", "HTML",
                                      "XML", "SQL", "JS", "VBS", "PHP",  "X",   "PYTHON", "PERL"};
    return names;
}

TFileExtManager::TFileExtManager(const TDocClassStore& store) : m_store(store)
{
    FillTypeNames();
    for (const QString& type : BuiltInTypeNames())
        SyntaxDocFiles.append(m_store.ClassFileName(type, TClassFileKind::SyntaxDoc));
    for (const QString& cls : std::as_const(UserClasses))
        SyntaxDocFiles.append(m_store.ClassFileName(cls, TClassFileKind::SyntaxDoc));
    // The first instance made becomes the global one; a later one leaves it alone and does not
    // clear it when destroyed.
    if (!FileExtManager)
        FileExtManager = this;
}

TFileExtManager::~TFileExtManager()
{
    if (FileExtManager == this)
        FileExtManager = nullptr;
}

void TFileExtManager::FillTypeNames()
{
    TypeNames = BuiltInTypeNames();
    UserClasses.clear();
    m_store.GetDocClasses(UserClasses);
    for (const QString& cls : std::as_const(UserClasses))
        TypeNames.append(cls.toUpper());
}

QString TFileExtManager::GetDefaultExt(const QString& typeName)
{
    const auto extensions = ExtensionsOfKind(typeName);
    if (extensions.empty())
        return QStringLiteral(".txt");
    return QString::fromLatin1(extensions.front()).toLower();
}

QString TFileExtManager::GetExtByIndex(int index) const
{
    if (index >= 1 && index <= kFixedEntries)
        return QString::fromLatin1(kSaveDialogExtensions[index - 1]);
    // Only zero and negative values can still pass this test, since 1 to 19 were answered above.
    if (index <= kFixedEntries)
        return QStringLiteral("txt");
    // Past the fixed entries the dialog lists the types that have patterns.
    int wanted = index - kFixedEntries;
    // Index 21 makes wanted 2, the second type with patterns; types without patterns are passed
    // over uncounted.
    for (const QString& type : TypeNames) {
        QStringList members;
        m_store.GetClassMembers(type, members);
        if (members.isEmpty())
            continue;
        if (--wanted == 0) {
            // "*.pas" becomes "pas", while a bare "*." leaves nothing and gives "txt".
            QString ext = members.first();
            if (ext.startsWith(u"*."))
                ext.remove(0, 2);
            ext = ext.trimmed();
            return ext.isEmpty() ? QStringLiteral("txt") : ext;
        }
    }
    return QStringLiteral("txt");
}

void TFileExtManager::SelectDocClass(const QString& typeName, int pageTag) const
{
    // The first match wins, so a user class spelled like a built-in type selects the built-in one.
    for (int i = 0; i < TypeNames.size(); ++i) {
        if (TypeNames[i].compare(typeName, Qt::CaseInsensitive) == 0) {
            TEventArgs args;
            args.I2 = 1;
            args.J1 = i;
            args.J2 = pageTag;
            args.J3 = -1;
            SendEvent(nullptr, evSetDocumentClass, args);
            return;
        }
    }
}
