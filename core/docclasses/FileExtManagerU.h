#pragma once

#include <QString>
#include <QStringList>

class TDocClassStore;

// The document types the program offers: the 16 built-in types followed by the
// user's document classes, with their syntax files; the default extension of a
// type and the extension of an entry of the save dialog's type list.
class TFileExtManager
{
public:
    // Reads the user classes and the syntax files from the store.
    explicit TFileExtManager(const TDocClassStore& store);
    ~TFileExtManager();

    // The built-in types, then the user classes in upper case.
    QStringList TypeNames;
    // The user classes as stored.
    QStringList UserClasses;
    // The syntax file of every type name, in the same order. Kept apart from
    // FillTypeNames: whoever adds or removes a class keeps it in step.
    QStringList SyntaxDocFiles;

    // Reads TypeNames and UserClasses anew from the store.
    void FillTypeNames();

    // The type's first extension, lower case with its point; ".txt" for TXT,
    // user classes and unknown names. Case is ignored.
    static QString GetDefaultExt(const QString& typeName);

    // The extension (without its point) of entry index (1-based) of the save
    // dialog's type list: 19 fixed entries, then one per type that has member
    // patterns. "txt" for an index out of range or a type without patterns.
    QString GetExtByIndex(int index) const;

    // Asks the dispatcher to give the page with that tag the named type.
    // Nothing when the name is unknown.
    void SelectDocClass(const QString& typeName, int pageTag) const;

    // The 16 built-in type names in their order.
    static const QStringList& BuiltInTypeNames();

private:
    const TDocClassStore& m_store;
};

extern TFileExtManager* FileExtManager;
