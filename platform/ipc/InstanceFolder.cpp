/*
 * Works out where the instance folder lies and makes it ready for use. PrepareInstanceFolder
 * creates it if needed and then judges what stands at the path, so a folder just made and one
 * found there pass the same checks.
 */
#include "platform/ipc/InstanceFolder.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

TInstanceFolder Refused(const QString& path, const QString& why)
{
    return {QString(), QStringLiteral("The instance folder %1 cannot be used: %2").arg(path, why)};
}

} // namespace

QString DefaultInstanceFolderPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative runtime folder does not count, as with the other XDG folders.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return WithSlash(QDir::cleanPath(runtime) + QStringLiteral("/orvanta"));
    // The user id in the name keeps the users of a shared temporary folder apart.
    return WithSlash(QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/orvanta-") + QString::number(getuid()));
}

TInstanceFolder PrepareInstanceFolder(const QString& path)
{
    const QString folder = WithSlash(QDir::cleanPath(path));
    // Must have no trailing slash: with one, lstat would follow a symbolic link and the link check
    // below would miss it.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));

    // EEXIST is also reported for a file or a link; the checks below tell them apart. A missing
    // parent folder is not created and ends in a refusal.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Refused(folder, QString::fromLocal8Bit(std::strerror(errno)));

    struct stat info{};
    if (::lstat(native.constData(), &info) != 0)
        return Refused(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return Refused(folder, QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(info.st_mode))
        return Refused(folder, QStringLiteral("it is not a folder"));
    if (info.st_uid != getuid())
        return Refused(folder, QStringLiteral("it belongs to another user"));
    // Tests the group and other bits: 0755 leaves 055 and is closed, 0700 leaves 0 and is not
    // touched.
    if ((info.st_mode & 077) != 0) {
        if (::chmod(native.constData(), 0700) != 0)
            return Refused(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {folder, QString()};
}

TInstanceFolder PrepareInstanceFolder()
{
    return PrepareInstanceFolder(DefaultInstanceFolderPath());
}
