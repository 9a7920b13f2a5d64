/*
 * Keeps shared syntax definitions in a plain list searched by class name without case, and takes
 * stamps of files so that a later change on disk shows as an unequal stamp.
 */
#include "editor/SyntaxObjectCache.h"

#include <QFileInfo>

#include <algorithm>

TSyntaxFileStamp TSyntaxFileStamp::Of(const QString& fileName)
{
    const QFileInfo info(fileName);
    // An empty name or a missing file gives the default stamp, so two such stamps compare equal.
    if (fileName.isEmpty() || !info.exists())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

TXMLSyntaxObjectPtr TXMLSyntaxCache::FindSyntaxObject(const QString& className) const
{
    const auto found = std::find_if(m_objects.begin(), m_objects.end(), [&](const TXMLSyntaxObjectPtr& object) {
        return object->ClassName.compare(className, Qt::CaseInsensitive) == 0;
    });
    return found == m_objects.end() ? nullptr : *found;
}

void TXMLSyntaxCache::Add(const TXMLSyntaxObjectPtr& object)
{
    // Removing first keeps at most one entry per class name, whatever its case.
    Remove(object->ClassName);
    m_objects.push_back(object);
}

void TXMLSyntaxCache::Remove(const QString& className)
{
    std::erase_if(m_objects, [&](const TXMLSyntaxObjectPtr& object) {
        return object->ClassName.compare(className, Qt::CaseInsensitive) == 0;
    });
}

TXMLSyntaxCache& SyntaxCache()
{
    // Built on the first call, then shared by all callers.
    static TXMLSyntaxCache cache;
    return cache;
}
