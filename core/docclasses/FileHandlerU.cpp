/*
 * Keeps the user's document classes in the INI store and reads the code templates. A class is
 * spread over several places: its entry in the class list, a section of its own for the member
 * patterns, one section for each of its three files and one for its completion triggers. The
 * methods each change only some of these, so adding or removing a class completely takes several
 * calls. Template files are read by free functions, and ExpandTemplate turns a stored text into
 * what is inserted, leaving the caret position in CaretPos.
 */
#include "core/docclasses/FileHandlerU.h"

#include "core/text/CommaText.h"
#include "platform/ini/IniFiles.h"

#include <QFileInfo>

#include <algorithm>

TFileHandler* FileHandler = nullptr;

namespace {

const QString kDocumentClasses = QStringLiteral("DocumentClasses");

// Every code up to the blank counts, so the #3 that stands for a line break in stored templates is
// trimmed as well.
bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

QString TrimControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlankOrControl(text[start]))
        ++start;
    while (end > start && IsBlankOrControl(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TFileHandler::TFileHandler(const QString& dataFolder) : TDocClassStore(dataFolder)
{
    if (!FileHandler)
        FileHandler = this;
}

TFileHandler::~TFileHandler()
{
    if (FileHandler == this)
        FileHandler = nullptr;
}

int TFileHandler::GetClassCount() const
{
    return ReadInt(kDocumentClasses, QStringLiteral("ClassCount"), 0);
}

void TFileHandler::SetClassCount(int count) const
{
    WriteInt(kDocumentClasses, QStringLiteral("ClassCount"), count);
}

void TFileHandler::AddClass(const QString& className) const
{
    // Checked before anything is read or written, so a refused name leaves the store as it was.
    const QString name = CheckedClass(className);
    QStringList classes;
    GetDocClasses(classes);
    if (classes.contains(name, Qt::CaseInsensitive))
        return;
    classes.append(name);
    WriteValue(kDocumentClasses, QStringLiteral("Classes"), ToCommaText(classes));
    // The count is stepped from its stored value, not taken from the list's length, so it moves
    // only when the list has really changed; the early return above keeps a repeated class from
    // being counted twice.
    SetClassCount(GetClassCount() + 1);
}

void TFileHandler::RemoveClass(const QString& className) const
{
    QStringList classes;
    GetDocClasses(classes);
    // The name is compared as given, without CheckedClass, so that a listed name which that check
    // would refuse can still be removed.
    const auto at = std::find_if(classes.begin(), classes.end(), [&](const QString& listed) {
        return listed.compare(className, Qt::CaseInsensitive) == 0;
    });
    if (at == classes.end())
        return;
    classes.erase(at);
    WriteValue(kDocumentClasses, QStringLiteral("Classes"), ToCommaText(classes));
    SetClassCount(GetClassCount() - 1);
}

void TFileHandler::AddClassMember(const QString& className, const QString& patterns) const
{
    const QString name = CheckedClass(className);
    const QStringList added = FromCommaText(patterns);
    // All patterns are checked before the first is stored: one bad pattern throws and none of the
    // others is added.
    for (const QString& pattern : added)
        if (!IsValidMemberPattern(pattern))
            throw EDocClassError(QStringLiteral("\"%1\" is not a file pattern of the form *.ext").arg(pattern).toStdString());
    QStringList members;
    GetClassMembers(name, members);
    // With "*.pas" stored, adding "*.PAS" and "*.dpr" leaves "*.pas" and "*.dpr", count 2. The
    // list grows during the loop, so a repeat within the added patterns is dropped too.
    for (const QString& pattern : added)
        if (!members.contains(pattern, Qt::CaseInsensitive))
            members.append(pattern);
    WriteValue(name, QStringLiteral("ClassMembers"), ToCommaText(members));
    SetClassMemberCount(name, int(members.size()));
}

void TFileHandler::SetClassMemberCount(const QString& className, int count) const
{
    WriteInt(CheckedClass(className), QStringLiteral("ClassMemberCount"), count);
}

void TFileHandler::WriteClassFiles(const QString& className, const QString& syntaxFile) const
{
    if (className.trimmed().isEmpty())
        return;
    const QString name = CheckedClass(className);
    const QString fileName = QStringLiteral("FileName");
    WriteValue(FileSection(name, TClassFileKind::Template), fileName, DefaultClassFile(name, TClassFileKind::Template));
    // A folder or a missing path does not count as chosen. CreateSyntaxDoc makes the same test, so
    // the two must agree: it writes a definition just when the default name is stored here.
    const bool chosen = !syntaxFile.isEmpty() && QFileInfo(syntaxFile).isFile();
    WriteValue(FileSection(name, TClassFileKind::SyntaxDoc), fileName,
               chosen ? StoredFileName(syntaxFile) : DefaultClassFile(name, TClassFileKind::SyntaxDoc));
    WriteValue(FileSection(name, TClassFileKind::CCDoc), fileName, DefaultClassFile(name, TClassFileKind::CCDoc));
}

void TFileHandler::CreateSyntaxDoc(const QString& className, const QString& syntaxFile) const
{
    if (!syntaxFile.isEmpty() && QFileInfo(syntaxFile).isFile())
        return;
    WriteSyntaxFromTemplate(className);
}

void TFileHandler::WriteDefaultCCTriggers(const QString& className) const
{
    QStringList triggers;
    if (className == u"C++")
        triggers = {QStringLiteral("."), QStringLiteral("->")};
    else if (className != u"SQL" && className != u"X" && className != u"TXT")
        triggers = {QStringLiteral(".")};
    const QString section = TriggerSection(CheckedClass(className));
    WriteInt(section, QStringLiteral("Counter"), int(triggers.size()));
    // An empty list still writes a blank Triger0, so that an old first trigger does not stay
    // behind. For "C++" the loop below writes "." as Triger0 and "->" as Triger1, with Counter 2.
    if (triggers.isEmpty())
        WriteValue(section, QStringLiteral("Triger0"), QString());
    for (int i = 0; i < triggers.size(); ++i)
        WriteValue(section, QStringLiteral("Triger%1").arg(i), triggers[i]);
    // The editors read the triggers from this one value.
    WriteValue(section, QStringLiteral("Trigers"), ToCommaText(triggers));
}

void TFileHandler::ClearCCTriggers(const QString& className) const
{
    const QString section = TriggerSection(CheckedClass(className));
    WriteInt(section, QStringLiteral("Counter"), 0);
    WriteValue(section, QStringLiteral("Triger0"), QString());
}

void TFileHandler::EraseClassSections(const QString& className) const
{
    // Only the sections are touched, no file, so the name need only be one an
    // INI section can carry.
    QString name = className;
    // One leading point is dropped, so ".abc" and "abc" erase the same sections.
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    // Blanks inside a name pass, those at its ends do not. A line break would split the section's
    // header line.
    if (name.trimmed() != name || name.isEmpty() || name.contains(u'\n') || name.contains(u'\r'))
        throw EDocClassError(QStringLiteral("\"%1\" cannot name the sections of a document class").arg(className).toStdString());
    EraseSection(TriggerSection(name));
    EraseSection(FileSection(name, TClassFileKind::Template));
    EraseSection(FileSection(name, TClassFileKind::SyntaxDoc));
    EraseSection(FileSection(name, TClassFileKind::CCDoc));
    // The class's own section holds its member patterns and their count. The entry in the class
    // list stays until RemoveClass takes it out.
    EraseSection(name);
}

QString TFileHandler::ExpandTemplate(const QString& storedText, int insertPos)
{
    QString text = TrimControls(storedText);
    // The trim above has already taken any #3 at either end, so only those inside the text become
    // line breaks.
    text.replace(QChar(3), QStringLiteral("\r\n"));
    text = TrimControls(text);
    const qsizetype bar = text.indexOf(u'|');
    if (bar >= 0) {
        // The bar is looked for after the line breaks are expanded, so each counts as two
        // characters: "a", #3, "|b" inserted at 10 puts the caret at 13. Later bars stay in the
        // text.
        CaretPos = insertPos + int(bar);
        text.remove(bar, 1);
    } else {
        CaretPos = insertPos + int(text.size());
    }
    return text;
}

// Gives the value as stored, with #3 still in place of line breaks; ExpandTemplate converts them.
QString ReadTemplateText(const TTemplateRow& row, const QString& templateFile)
{
    return TMemIniFile(templateFile).ReadString(row.Section, QStringLiteral("Template"), QString());
}

QList<TTemplateRow> ReadTemplateList(const QString& templateFile)
{
    QStringList sections;
    TIniFile(templateFile).ReadSections(sections);
    QList<TTemplateRow> rows;
    for (const QString& section : sections) {
        // Name and description split at the first '|'; a section without
        // one is a name alone. "[a]" and "[a|]", or "[a|d]" and "[a| d]",
        // show alike and are still two templates: each row keeps its own
        // section, so that it reads, rewrites and removes only that one.
        const qsizetype bar = section.indexOf(u'|');
        if (bar < 0)
            rows.append({section, QString(), section});
        else
            rows.append({section.left(bar), section.mid(bar + 1), section});
    }
    return rows;
}
