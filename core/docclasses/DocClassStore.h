#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

class TXMLSyntaxDoc;

// The document classes of the user (and the file settings of the built-in
// ones) in System/Orvanta.ini of the data folder: the class list, each class's
// member patterns, the files that belong to a class (code templates, syntax
// definition, completion list) and its completion triggers. Every operation
// opens the file, reads or writes, and lets it go again.

// A write that did not reach the file, or a class name or pattern that cannot
// be stored.
class EDocClassError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The files of a class.
enum class TClassFileKind
{
    Template, // Templates/<class>.tpl
    SyntaxDoc, // SyntaxDocs/<class>_Syntax.xml
    CCDoc, // SyntaxDocs/<class>.cc
};

// A class name becomes an INI section, an item of a comma list and part of file
// names, so only letters, digits and "_+#.-" are allowed, 1 to 32 of them, and
// not "." or "..".
bool IsValidClassName(QStringView name);
// A member pattern: "*." followed by an extension of the same characters.
bool IsValidMemberPattern(QStringView pattern);

// What both accessors of the store share: the file, the list readers and the
// one rule by which a stored file name becomes a path.
class TDocClassStore
{
public:
    // dataFolder with or without a trailing "/"; empty takes the program's data folder.
    explicit TDocClassStore(const QString& dataFolder = QString());
    virtual ~TDocClassStore() = default;

    QString DataFolder() const { return m_dataFolder; } // with a trailing "/"
    QString IniFileName() const { return m_iniFileName; }

    // The "Classes" comma text of section DocumentClasses.
    void GetDocClasses(QStringList& list) const;
    // The "ClassMembers" comma text of the class's section.
    void GetClassMembers(const QString& className, QStringList& list) const;

    // A class's file: the stored "FileName" value, an absolute path as it is and
    // a relative one (with "/" or "\") below the data folder; without a stored
    // value the default name of its kind below the data folder.
    QString ClassFileName(const QString& className, TClassFileKind kind) const;
    // The default name of a class file, relative to the data folder.
    static QString DefaultClassFile(const QString& className, TClassFileKind kind);
    // How a chosen file is stored: relative when it lies inside the data folder,
    // else absolute. A relative path is taken from the working folder.
    QString StoredFileName(const QString& path) const;

    // Section names: the upper-cased class followed by the kind, and the class
    // followed by "CodeCompletionTrigger".
    static QString FileSection(const QString& className, TClassFileKind kind);
    static QString TriggerSection(const QString& className);

    // Reads SyntaxDocs/Template.xml of the data folder, the model of a new
    // class's syntax definition; false when it is missing or cannot be read.
    // A template that is there but damaged is logged, and what is wrong with
    // it goes to problem.
    bool LoadSyntaxTemplate(TXMLSyntaxDoc& doc, QString* problem = nullptr) const;
    // Writes the template as the syntax definition of the class, named after it,
    // to SyntaxDocs/<class>_Syntax.xml (replacing a file of that name); false
    // when there is no template. Throws when the template is damaged or the
    // file cannot be written.
    bool WriteSyntaxFromTemplate(const QString& className) const;

protected:
    QString ReadValue(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int ReadInt(const QString& section, const QString& key, int defaultValue) const;
    void WriteValue(const QString& section, const QString& key, const QString& value) const;
    void WriteInt(const QString& section, const QString& key, int value) const;
    void EraseSection(const QString& section) const;
    // Throws unless the name is valid (after a leading "." is dropped); returns it.
    static QString CheckedClass(QString className);

private:
    QString m_dataFolder;
    QString m_iniFileName;
};
