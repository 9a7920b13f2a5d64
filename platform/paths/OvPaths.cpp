#include "platform/paths/OvPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// An environment override, else <XDG variable or home fallback>/Orvanta/.
QString UserFolder(const char* override, const char* xdgVariable, const QString& homeFallback)
{
    const QString set = qEnvironmentVariable(override);
    if (!set.isEmpty())
        return WithSlash(QDir::cleanPath(set));
    QString base = qEnvironmentVariable(xdgVariable);
    // XDG base directories must be absolute; a relative one is ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u'/' + homeFallback;
    return WithSlash(QDir::cleanPath(base) + QStringLiteral("/Orvanta"));
}

} // namespace

QString OvConfigFolder()
{
    return UserFolder("ORVANTA_CONFIG_DIR", "XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString OvDataFolder()
{
    return UserFolder("ORVANTA_DATA_DIR", "XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString OvProgramFolder()
{
    const QString set = qEnvironmentVariable("ORVANTA_PROGRAM_DIR");
    if (!set.isEmpty())
        return WithSlash(QDir::cleanPath(set));
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}
