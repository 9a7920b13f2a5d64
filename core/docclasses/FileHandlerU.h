#pragma once

#include "core/docclasses/DocClassStore.h"

// The full accessor of the document-class store: the class list and members,
// the class files, the default completion triggers, the removal of a class,
// and the code-template files.
class TFileHandler : public TDocClassStore
{
public:
    explicit TFileHandler(const QString& dataFolder = QString());
    ~TFileHandler() override;

    int GetClassCount() const;
    void SetClassCount(int count) const;
    void GetClasses(QStringList& list) const { GetDocClasses(list); }

    // Appends the class to the list and counts it; a class listed already (in
    // any case: classes share INI sections without regard to case) is not added
    // twice. Throws EDocClassError for a name that cannot be stored.
    void AddClass(const QString& className) const;
    // Removes the entry equal to the class (in any case, as AddClass compares)
    // and uncounts it.
    void RemoveClass(const QString& className) const;

    // Appends patterns (one "*.ext" or a comma text of several) to the class's
    // members and stores their count; a pattern listed already is not repeated.
    void AddClassMember(const QString& className, const QString& patterns) const;
    void SetClassMemberCount(const QString& className, int count) const;

    // Writes the three file names of a class: Templates/<class>.tpl,
    // SyntaxDocs/<class>.cc, and the syntax file: syntaxFile when it names an
    // existing file, else SyntaxDocs/<class>_Syntax.xml. Nothing for a blank class.
    void WriteClassFiles(const QString& className, const QString& syntaxFile) const;

    // A new class's syntax definition from the template, unless syntaxFile
    // names an existing file. Nothing without a template; EDocClassError when
    // the template is damaged.
    void CreateSyntaxDoc(const QString& className, const QString& syntaxFile) const;

    // The default completion triggers of a new class: "." and "->" for "C++",
    // none for "SQL", "X" and "TXT", "." for any other (the name compared exactly).
    void WriteDefaultCCTriggers(const QString& className) const;
    void ClearCCTriggers(const QString& className) const;
    // Erases every section that belongs to the class. Any name that can head an
    // INI section will do, so a class written into the list by hand (with a
    // blank, say) can still be cleaned away; a blank name throws EDocClassError.
    void EraseClassSections(const QString& className) const;

    QString GetTemplateFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::Template); }
    QString GetSyntaxDocFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::SyntaxDoc); }
    QString GetCCDocFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::CCDoc); }

    // The caret position worked out by the last ExpandTemplate.
    int CaretPos = 0;

    // The text a stored code template inserts: trimmed, every #3 a line break
    // (CR LF), trimmed again; the first "|" marks the caret and is removed. The
    // caret lands at insertPos + its position, or after the whole text.
    QString ExpandTemplate(const QString& storedText, int insertPos);

    // The writers the syntax editor library uses (FileHandlerWritersU.cpp).
    // A file inside the data folder is stored relative to it with "/", any
    // other absolute; they throw EDocClassError when the store cannot be written.
    void SetCCTriggers(const QString& className, const QStringList& triggers) const;
    // Stored with its extension replaced by ".tpl"; nothing for a blank path or class.
    void SetTemplateFileName(const QString& path, const QString& className) const;
    // Nothing for a blank class or path.
    void SetSyntaxDocFileName(const QString& className, const QString& path) const;
    // A relative name (as "SyntaxDocs/PAS.cc") is stored as it is.
    void SetCCDocFileName(const QString& className, const QString& path) const;
};

// The name without the extension of its last path component: "x.tpl" gives
// "x", "a.b/c" stays "a.b/c".
QString RemoveFileExt(const QString& name);
// A stored template value as text: trimmed, every #3 a line break (CR LF), trimmed again.
QString TemplateValueToText(const QString& value);
// Replaces the template "name|description" (description trimmed) of the file
// with the text, in one write. Throws EDocClassError when it cannot be written.
void WriteTemplateText(const QString& templateFile, const QString& name, const QString& description,
                       const QString& text);
// Removes one section ("name|description") of a template file.
void DeleteTemplate(const QString& templateFile, const QString& section);

// A template of a template file as its list shows it: the section's name
// split at its first "|" into name and description, and the section itself,
// exactly as the file holds it ("[name]" without a '|' included).
struct TTemplateRow
{
    QString Name;
    QString Description;
    QString Section;
    bool operator==(const TTemplateRow&) const = default;
};

// The text of the template of that row's own section.
QString ReadTemplateText(const TTemplateRow& row, const QString& templateFile);

// The templates of a template file, in file order.
QList<TTemplateRow> ReadTemplateList(const QString& templateFile);

// The program's single instance, or nullptr outside the lifetime of the first one made.
extern TFileHandler* FileHandler;
