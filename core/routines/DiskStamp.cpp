/*
 * One stat call fills every field, so comparing two stamps taken at different times shows whether
 * the file changed between.
 */
#include "core/routines/DiskStamp.h"

#include <QFile>

#include <sys/stat.h>

TDiskStamp TDiskStamp::Of(const QString& fileName)
{
    TDiskStamp stamp;
    struct stat info {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Size = qint64(info.st_size);
    stamp.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    stamp.Inode = quint64(info.st_ino);
    stamp.Device = quint64(info.st_dev);
    return stamp;
}

qint64 TDiskStamp::AgeMs() const
{
    if (!Exists)
        return 0;
    // Rounded down, also before 1970, as the file's age in milliseconds is.
    qint64 ms = ModifiedNs / 1000000;
    // Division truncates toward zero, so -1 ns gives 0 with remainder -1; the step down makes it
    // -1 ms.
    if (ModifiedNs % 1000000 < 0)
        --ms;
    return ms;
}
