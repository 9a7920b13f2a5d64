/*
 * Maps a document class to its INI sections and its files, and writes a new class's syntax
 * definition from a template. The constructor fixes the data folder and the INI path, the only
 * state kept; each read or write then opens its own TIniFile, so no setting is cached between
 * calls. ClassFileName and StoredFileName are counterparts: one turns a stored name into a path,
 * the other a path into the name to store. Failed writes and invalid names surface as
 * EDocClassError, while reads fall back to a default.
 */
#include "core/docclasses/DocClassStore.h"

#include "core/log/BrnLoggerU.h"
#include "core/text/CommaText.h"
#include "platform/ini/IniFiles.h"
#include "core/syntaxdoc/IXMLSyntax.h"
#include "platform/paths/OvPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kClassesSection = QStringLiteral("DocumentClasses");
const QString kFileNameValue = QStringLiteral("FileName");

bool IsNameCharacter(QChar c)
{
    // Plain ASCII ranges, so accented letters and other scripts' digits are refused, as are the
    // comma, brackets and slashes that would upset a comma list, a section header or a path.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'+' || c == u'#' || c == u'.' || c == u'-';
}

bool IsNameText(QStringView text)
{
    // Both dot names consist of allowed characters, but in a path they stand for a folder, so the
    // character test alone would not do.
    if (text.isEmpty() || text.size() > 32 || text == u"." || text == u"..")
        return false;
    return std::all_of(text.begin(), text.end(), IsNameCharacter);
}

} // namespace

bool IsValidClassName(QStringView name)
{
    return IsNameText(name);
}

bool IsValidMemberPattern(QStringView pattern)
{
    // "*.cpp" leaves "cpp" to check; "*." leaves an empty text, which is refused. The 32-character
    // limit counts the extension without its "*." prefix.
    return pattern.startsWith(u"*.") && IsNameText(pattern.mid(2));
}

TDocClassStore::TDocClassStore(const QString& dataFolder)
{
    // cleanPath drops a trailing slash before one is added, so "/data" and "/data/" both give
    // "/data/" and relative names can be appended directly.
    m_dataFolder = dataFolder.isEmpty() ? OvDataFolder() : QDir::cleanPath(dataFolder) + u'/';
    m_iniFileName = m_dataFolder + QStringLiteral("System/Orvanta.ini");
}

QString TDocClassStore::ReadValue(const QString& section, const QString& key, const QString& defaultValue) const
{
    return TIniFile(m_iniFileName).ReadString(section, key, defaultValue);
}

int TDocClassStore::ReadInt(const QString& section, const QString& key, int defaultValue) const
{
    return TIniFile(m_iniFileName).ReadInteger(section, key, defaultValue);
}

void TDocClassStore::WriteValue(const QString& section, const QString& key, const QString& value) const
{
    // The System folder may not exist before the first value is stored.
    QDir().mkpath(QFileInfo(m_iniFileName).path());
    TIniFile ini(m_iniFileName);
    if (!ini.WriteString(section, key, value))
        throw EDocClassError(
            QStringLiteral("Cannot write %1 of [%2] to %3: %4").arg(key, section, m_iniFileName, ini.LastError()).toStdString());
}

void TDocClassStore::WriteInt(const QString& section, const QString& key, int value) const
{
    WriteValue(section, key, QString::number(value));
}

void TDocClassStore::EraseSection(const QString& section) const
{
    TIniFile ini(m_iniFileName);
    // An absent section counts as removed, so the exception is left for an erase that failed.
    if (ini.SectionExists(section) && !ini.EraseSection(section))
        throw EDocClassError(
            QStringLiteral("Cannot remove [%1] from %2: %3").arg(section, m_iniFileName, ini.LastError()).toStdString());
}

QString TDocClassStore::CheckedClass(QString className)
{
    // One leading dot goes: ".cpp" becomes "cpp". The argument is a copy, so callers must go on
    // with the returned name.
    if (className.startsWith(u'.'))
        className.remove(0, 1);
    if (!IsValidClassName(className))
        throw EDocClassError(QStringLiteral("\"%1\" cannot be the name of a document class: use up to 32 letters, "
                                            "digits and the characters _ + # . -")
                                 .arg(className)
                                 .toStdString());
    return className;
}

void TDocClassStore::GetDocClasses(QStringList& list) const
{
    // Appends, so entries already in the caller's list stay in front.
    list.append(FromCommaText(ReadValue(kClassesSection, QStringLiteral("Classes"))));
}

void TDocClassStore::GetClassMembers(const QString& className, QStringList& list) const
{
    if (className.trimmed().isEmpty())
        return;
    list.append(FromCommaText(ReadValue(className, QStringLiteral("ClassMembers"))));
}

QString TDocClassStore::FileSection(const QString& className, TClassFileKind kind)
{
    switch (kind) {
    case TClassFileKind::Template: return className.toUpper() + QStringLiteral("Template");
    case TClassFileKind::SyntaxDoc: return className.toUpper() + QStringLiteral("SyntaxDoc");
    case TClassFileKind::CCDoc: return className.toUpper() + QStringLiteral("CCDoc");
    }
    return QString();
}

QString TDocClassStore::TriggerSection(const QString& className)
{
    return className + QStringLiteral("CodeCompletionTrigger");
}

QString TDocClassStore::DefaultClassFile(const QString& className, TClassFileKind kind)
{
    switch (kind) {
    case TClassFileKind::Template: return QStringLiteral("Templates/") + className + QStringLiteral(".tpl");
    case TClassFileKind::SyntaxDoc: return QStringLiteral("SyntaxDocs/") + className + QStringLiteral("_Syntax.xml");
    case TClassFileKind::CCDoc: return QStringLiteral("SyntaxDocs/") + className + QStringLiteral(".cc");
    }
    return QString();
}

QString TDocClassStore::ClassFileName(const QString& className, TClassFileKind kind) const
{
    QString stored = ReadValue(FileSection(className, kind), kFileNameValue).trimmed();
    // A value of nothing but blanks counts as not stored.
    if (stored.isEmpty())
        return m_dataFolder + DefaultClassFile(className, kind);
    // Done before the absolute-path test, so that both separators work: with the data folder
    // "/d/", "Templates\A.tpl" gives "/d/Templates/A.tpl".
    stored.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(stored))
        return QDir::cleanPath(stored);
    return m_dataFolder + QDir::cleanPath(stored);
}

QString TDocClassStore::StoredFileName(const QString& path) const
{
    // A relative name is the file as the caller found it (from the working
    // folder); stored as it is, it would be read back below the data folder.
    const QString clean = QDir::cleanPath(QFileInfo(QString(path).replace(u'\\', u'/')).absoluteFilePath());
    // The closing slash keeps a sibling folder out: with the data folder "/d", "/d2/A.tpl" does
    // not match "/d/" and stays absolute, while "/d/Templates/A.tpl" is stored as
    // "Templates/A.tpl".
    const QString data = QDir::cleanPath(QFileInfo(m_dataFolder).absoluteFilePath()) + u'/';
    if (clean.startsWith(data))
        return clean.mid(data.size());
    return clean;
}

bool TDocClassStore::LoadSyntaxTemplate(TXMLSyntaxDoc& doc, QString* problem) const
{
    const QString file = m_dataFolder + QStringLiteral("SyntaxDocs/Template.xml");
    // A missing template leaves problem untouched; WriteSyntaxFromTemplate relies on this to tell
    // it from a damaged one.
    if (!QFileInfo(file).isFile())
        return false;
    try {
        doc = LoadSyntaxDoc(file);
        return true;
    } catch (const ESyntaxDocError& e) {
        // A damaged template is not a missing one: say so, or a new class
        // would quietly get no syntax definition.
        const QString text = QStringLiteral("The syntax template %1 cannot be read, so no syntax definition can be "
                                            "made from it: %2")
                                 .arg(QDir::toNativeSeparators(file), QString::fromUtf8(e.what()));
        if (BrnLogger)
            BrnLogger->LogError(text, QStringLiteral("ESyntaxDocError"), QStringLiteral("TDocClassStore"),
                                QStringLiteral("LoadSyntaxTemplate"));
        else
            qWarning("%s", qUtf8Printable(text));
        if (problem)
            *problem = text;
        return false;
    }
}

bool TDocClassStore::WriteSyntaxFromTemplate(const QString& className) const
{
    const QString name = CheckedClass(className);
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    QString problem;
    if (!LoadSyntaxTemplate(doc, &problem)) {
        // Text in problem means a damaged template and throws; without it there is no template,
        // and the false result lets CreateClassFiles stop quietly.
        if (!problem.isEmpty())
            throw EDocClassError(problem.toStdString());
        return false;
    }
    doc.SetSyntaxName(name);
    // The target is the default path, even when the class has another FileName stored.
    const QString file = m_dataFolder + DefaultClassFile(name, TClassFileKind::SyntaxDoc);
    QDir().mkpath(QFileInfo(file).path());
    try {
        doc.Document()->SaveToFile(file);
    } catch (const ESyntaxDocError& e) {
        // Rethrown as the store's own type, so callers catch a failed save the same way as a bad
        // name.
        throw EDocClassError(e.what());
    }
    return true;
}
