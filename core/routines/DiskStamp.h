#pragma once

// What a file on disk is at one moment, as far as telling whether another
// program has written it since: its size, its modification time to the
// nanosecond, and the inode and device that hold it (a program that saves
// through a temporary file renamed over the old one leaves a new inode, even
// when size and time come out the same).

#include <QString>
#include <QtGlobal>

struct TDiskStamp
{
    bool Exists = false;
    qint64 Size = 0;
    qint64 ModifiedNs = 0; // since the epoch
    quint64 Inode = 0;
    quint64 Device = 0;

    // The file as it is now; a stamp with Exists false when it is not there
    // (or cannot be looked at).
    static TDiskStamp Of(const QString& fileName);
    // The modification time in milliseconds since the epoch; 0 when there is
    // no file.
    qint64 AgeMs() const;

    bool operator==(const TDiskStamp&) const = default;
};
