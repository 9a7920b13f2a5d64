/*
 * Looks up document types for the dialogs and commands by passing a lambda to one of two helpers,
 * which run it on the program-wide object or on a temporary one. The file-type lookups go through
 * the manager helper, which falls back on the store helper, so a temporary manager is used only
 * while its store is alive.
 */
#include "app/dialogs/FileTypes.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/routines/BrnRoutines.h"

#include <functional>

namespace {

// Runs the call on the program's store, or on one made for it.
template <class T>
T WithStore(const std::function<T(const TBrnMemoFileHandler&)>& call)
{
    if (MemoFileHandler)
        return call(*MemoFileHandler);
    // Destroyed when the call returns, so a lambda must return its result by value, not a pointer
    // or reference into the store.
    const TBrnMemoFileHandler store(GetAppDataFolder());
    return call(store);
}

template <class T>
T WithFileTypes(const std::function<T(const TFileExtManager&)>& call)
{
    if (FileExtManager)
        return call(*FileExtManager);
    return WithStore<T>([&](const TBrnMemoFileHandler& store) {
        const TFileExtManager types(store);
        return call(types);
    });
}

} // namespace

QStringList DocTypeNames()
{
    return WithFileTypes<QStringList>([](const TFileExtManager& types) { return types.TypeNames; });
}

QStringList UserDocClasses()
{
    return WithFileTypes<QStringList>([](const TFileExtManager& types) { return types.UserClasses; });
}

QStringList DocClassMembers(const QString& className)
{
    return WithStore<QStringList>([&](const TBrnMemoFileHandler& store) {
        QStringList members;
        store.GetClassMembers(className, members);
        return members;
    });
}

QString DocClassOfExtension(const QString& extension)
{
    // ".abc" becomes "*.abc", the form of the member patterns.
    const QString pattern = QLatin1Char('*') + extension;
    // The order of the type names decides when two types share a pattern. Without a program-wide
    // store, each round builds its own.
    for (const QString& type : DocTypeNames())
        if (DocClassMembers(type).contains(pattern, Qt::CaseInsensitive))
            return type;
    return ExtToDocClass(extension);
}

QString ExtensionOfFilterIndex(int index)
{
    return WithFileTypes<QString>([index](const TFileExtManager& types) { return types.GetExtByIndex(index); });
}
