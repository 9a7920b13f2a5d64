/*
 * Listens on this process's own socket and serves one request per connection, driven by Qt
 * signals. OnNewConnection gives each accepted socket a frame reader and a silence timer; the
 * readyRead handler feeds the reader until a frame is whole, decodes it, asks OnRequest and writes
 * the reply. A foreign peer, a bad message or too long a silence goes through Drop, which sends no
 * reply. The callbacks run inside these handlers, so a slow one holds up the other connections.
 */
#include "platform/ipc/InstanceServer.h"

#include "platform/ipc/InstanceClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

bool PeerIsUs(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

} // namespace

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent) {}

TInstanceServer::~TInstanceServer()
{
    Close();
}

bool TInstanceServer::Listen(const QString& folder)
{
    Close();
    // Clears away the sockets of instances that were killed.
    LiveInstanceSockets(folder);
    m_path = InstanceSocketPath(folder, QCoreApplication::applicationPid());
    // A socket of this process id can only be left by a process that is gone.
    QFile::remove(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceServer::OnNewConnection);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        m_path.clear();
        return false;
    }
    return true;
}

void TInstanceServer::Close()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
    QFile::remove(m_path);
    m_path.clear();
}

bool TInstanceServer::Listening() const
{
    return m_server && m_server->isListening();
}

void TInstanceServer::Drop(QLocalSocket* socket, const QString& reason)
{
    if (OnRefused)
        OnRefused(reason);
    // abort closes at once and discards unsent data. The deletion is deferred because Drop can run
    // inside a signal of this socket or of its child timer.
    socket->abort();
    socket->deleteLater();
}

void TInstanceServer::OnNewConnection()
{
    // One signal may stand for several waiting connections, hence the loop. m_server is looked at
    // each round because OnRefused, called by Drop, may have closed the server.
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        // The socket starts as a child of the server; the new parent lets it outlive Close, which
        // deletes the server.
        socket->setParent(this);
        if (!PeerIsUs(*socket)) {
            Drop(socket, QStringLiteral("a process of another user connected"));
            continue;
        }
        // The readyRead handler's copy keeps the reader alive as long as that connection exists;
        // the timer goes with its parent, the socket.
        auto reader = std::make_shared<TFrameReader>();
        auto* silence = new QTimer(socket);
        silence->setSingleShot(true);
        silence->setInterval(SilenceTimeoutMs);
        connect(silence, &QTimer::timeout, this, [this, socket] { Drop(socket, QStringLiteral("no request in time")); });
        silence->start();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, silence] {
            // Bytes after the settled frame are read and thrown away, so a second request on the
            // same connection is not served.
            if (reader->State() != TFrameReader::NeedMore) {
                socket->readAll();
                return;
            }
            // Reads only what the frame may still need: a peer cannot make
            // this side hold more than the cap.
            reader->Feed(socket->read(qint64(FrameHeaderSize + MaxFramePayload)));
            if (reader->State() == TFrameReader::NeedMore) {
                // Each arrival starts the time again, so the limit applies to a pause and not to
                // the whole request: pieces 1.5 seconds apart stay within 2000 ms.
                silence->start();
                return;
            }
            // Stopped before OnRequest runs, so that a handler with an event loop of its own does
            // not see this connection dropped for silence.
            silence->stop();
            if (reader->State() == TFrameReader::Invalid) {
                Drop(socket, reader->Error());
                return;
            }
            QString error;
            const std::optional<TInstanceRequest> request = DecodeRequest(reader->Payload(), &error);
            if (!request) {
                Drop(socket, error);
                return;
            }
            bool taken = false;
            try {
                taken = OnRequest && OnRequest(*request);
            } catch (...) {
                // An exception counts as a refusal and must not travel on into Qt's event loop.
                taken = false;
            }
            socket->write(EncodeReply(taken));
            socket->flush();
            // Lets pending data go out before closing, where abort could lose the reply. The
            // disconnected signal then deletes the socket.
            socket->disconnectFromServer();
        });
    }
}
