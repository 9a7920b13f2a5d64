#pragma once

// The receiving side: a running instance listens on its own socket in the
// instance folder (inst-<pid>.sock) for the requests of later starts.
//
// It trusts nothing it reads: a peer that runs as another user is dropped
// unheard; a frame over the size cap, with a wrong mark or a payload that is
// no valid request closes the connection without an answer and without any
// action; a connection that stays silent for two seconds is closed. All of
// it runs on the user-interface thread without blocking it.

#include "platform/ipc/InstanceFrame.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TInstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit TInstanceServer(QObject* parent = nullptr);
    ~TInstanceServer() override;

    // Takes a valid request; the answer tells the sender whether it was
    // taken. Without a handler every request is refused.
    std::function<bool(const TInstanceRequest& request)> OnRequest;
    // Told why a connection was dropped (for the debug log).
    std::function<void(const QString& reason)> OnRefused;

    // Listens in the folder; the sockets of instances that are gone are
    // removed first. False when the socket cannot be made.
    bool Listen(const QString& folder);
    void Close();
    bool Listening() const;
    QString SocketPath() const { return m_path; }

    // How long a connection may stay silent.
    int SilenceTimeoutMs = 2000;

private:
    void OnNewConnection();
    void Drop(QLocalSocket* socket, const QString& reason);

    QLocalServer* m_server = nullptr;
    QString m_path;
};
