#pragma once
// The parsed syntax definitions of the document classes, one per class, shared
// by every editor of the class and by the highlighting manager. An editor
// never frees a kept definition; it only holds a reference.

#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>

#include <memory>
#include <vector>

// How a file looked when it was read or written: a definition is written back
// only over the file it came from, never over one that changed on disk since.
struct TSyntaxFileStamp
{
    bool Exists = false;
    qint64 Size = -1;
    qint64 Modified = 0; // milliseconds since the epoch

    static TSyntaxFileStamp Of(const QString& fileName);
    friend bool operator==(const TSyntaxFileStamp&, const TSyntaxFileStamp&) = default;
};

struct TXMLSyntaxObject
{
    TXMLSyntaxObject(const QString& className, const TXMLSyntaxDoc& doc, const QString& fileName)
        : ClassName(className), Doc(doc), FileName(fileName), Stamp(TSyntaxFileStamp::Of(fileName))
    {
    }

    QString ClassName;
    TXMLSyntaxDoc Doc;
    QString FileName; // where it was read from and is written back to
    TSyntaxFileStamp Stamp; // the file as it was read or last written
};

using TXMLSyntaxObjectPtr = std::shared_ptr<TXMLSyntaxObject>;

class TXMLSyntaxCache
{
public:
    // Class names are compared without case; nullptr when none is kept.
    TXMLSyntaxObjectPtr FindSyntaxObject(const QString& className) const;
    // Replaces a kept definition of the same class.
    void Add(const TXMLSyntaxObjectPtr& object);
    void Remove(const QString& className);
    void Clear() { m_objects.clear(); }
    const std::vector<TXMLSyntaxObjectPtr>& Objects() const { return m_objects; }

private:
    std::vector<TXMLSyntaxObjectPtr> m_objects;
};

// The program's one cache.
TXMLSyntaxCache& SyntaxCache();
