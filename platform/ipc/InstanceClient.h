#pragma once

// The sending side of a second start: it runs before the application object
// exists (plain sockets, no event loop), so a start without a display still
// hands its files over.

#include "platform/ipc/InstanceFrame.h"

#include <QString>
#include <QStringList>

// The socket of the running instance with that process id.
QString InstanceSocketPath(const QString& folder, qint64 pid);

// The instance sockets in the folder, newest first. A socket whose process
// is gone (the instance was killed) is removed on the way, when it is ours.
QStringList LiveInstanceSockets(const QString& folder);

enum class TSendResult {
    Delivered, // a running instance took the request
    Refused, // it answered but would not take it
    NoAnswer, // no instance listens, or none answered in time
};

// Sends the request to the newest instance that answers; each connected
// instance has ackTimeoutMs to answer.
TSendResult SendToRunningInstance(const QString& folder, const TInstanceRequest& request, int ackTimeoutMs = 10000);

// Sends as above and, while no instance answers, tries again for up to
// retryMs: a running instance opens its socket only once its window exists.
TSendResult HandOff(const QString& folder, const TInstanceRequest& request, int retryMs = 3000,
                    int ackTimeoutMs = 10000);

// A second start's arguments as the running instance takes them: each made
// absolute against the folder the second start ran in, the switch "-f"
// (exactly so) left out.
QStringList AbsoluteArguments(const QStringList& args, const QString& workingFolder);

// The token that lets the receiving window come to the front, from the
// environment the desktop started this process with.
QString ActivationTokenFromEnvironment();
