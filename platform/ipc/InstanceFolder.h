#pragma once

// The folder that holds the program's instance lock and the sockets of its
// running instances: $XDG_RUNTIME_DIR/orvanta/, or, without a runtime
// folder, <temporary folder>/orvanta-<uid>/. Only its owner may enter it
// (mode 0700): the lock and the sockets in it are reached by the user's own
// processes and nobody else's.

#include <QString>

// The instance name: the lock file is named after it.
inline constexpr const char* InstanceName = "{DD341588-AF30-4616-AE2C-A089A1049C84}";

struct TInstanceFolder
{
    QString Path; // with a trailing "/"; empty when the folder cannot be used
    QString Error; // why not, in words for the log

    bool Ok() const { return !Path.isEmpty(); }
};

// Where the folder is, from the environment (no check, nothing created).
QString DefaultInstanceFolderPath();

// Creates the folder when it is missing (mode 0700) and checks it before use:
// a real folder, not a symbolic link, owned by this user, closed to everyone
// else. A folder of ours that others may enter is closed (0700); one that
// belongs to another user, or a link, is refused.
TInstanceFolder PrepareInstanceFolder(const QString& path);
// The same for the default place.
TInstanceFolder PrepareInstanceFolder();
