#include "platform/paths/OvPaths.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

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

// The folder of the executable. /proc/self/exe names the file the process
// runs; once that file is replaced or removed (a package upgrade while the
// program runs) the link names a path that is gone, with " (deleted)" added.
QString ReadExecutableFolder()
{
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    if (length <= 0 || size_t(length) >= sizeof link)
        return QStringLiteral("/");
    QString path = QFile::decodeName(QByteArray(link, qsizetype(length)));
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return WithSlash(path.section(u'/', 0, -2));
}

// Read once, when this library is loaded with the program: the program and
// the loadable libraries share this copy, and its answer outlives a later
// replacement of the executable.
const QString StartupExecutableFolder = ReadExecutableFolder();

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
    return StartupExecutableFolder;
}
