/*
 * Finds the sockets of running instances in a folder and hands one of them a framed request over
 * plain blocking sockets. HandOff repeats SendToRunningInstance, which walks the paths from
 * LiveInstanceSockets and for each one connects, checks the peer's user, writes the frame and
 * waits for the reply. A failed connection, check, write or reply moves on to the next socket; a
 * decoded reply, yes or no, ends the walk. No state is kept between attempts, so each one lists
 * the folder afresh.
 */
#include "platform/ipc/InstanceClient.h"
#include "platform/posix/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kSocketPrefix = QStringLiteral("inst-");
const QString kSocketSuffix = QStringLiteral(".sock");

// Closes a descriptor when it goes.
qint64 PidOfSocket(const QString& fileName)
{
    // The process id is the text between prefix and suffix: "inst-4711.sock" gives 4711, while
    // "inst-.sock", "inst-x.sock" and "inst-0.sock" give -1.
    if (!fileName.startsWith(kSocketPrefix) || !fileName.endsWith(kSocketSuffix))
        return -1;
    bool ok = false;
    const qint64 pid = fileName.mid(kSocketPrefix.size(), fileName.size() - kSocketPrefix.size() - kSocketSuffix.size())
                           .toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

bool ProcessGone(qint64 pid)
{
    // Signal 0 delivers nothing and just tests whether the process exists. EPERM also makes kill
    // fail, but it means that a process with this id is there, so ESRCH alone counts as gone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

enum class TConnect { Connected, Refused, Failed };

TConnect Connect(int fd, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the closing zero byte, which the zeroed address supplies. A
    // longer path fails here, since a shortened one would name another file.
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return TConnect::Failed;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return TConnect::Connected;
    return errno == ECONNREFUSED || errno == ENOENT ? TConnect::Refused : TConnect::Failed;
}

// The peer must run as this user.
bool PeerIsUs(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take part of the bytes, hence the running count. MSG_NOSIGNAL turns a peer that
        // has closed into an error return; without it SIGPIPE would by default end this process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The answer to a request, read within the time left.
std::optional<bool> ReadReply(int fd, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    TFrameReader reader;
    char buffer[4096];
    while (reader.State() == TFrameReader::NeedMore) {
        // The limit covers the whole reply, not each wait: with 10000 ms allowed and 9400 gone,
        // poll gets 600. An interrupted poll comes back through here and does not start the time
        // again.
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return std::nullopt;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before a frame was whole, which is what this side sees when
        // the server drops a connection.
        if (n <= 0)
            return std::nullopt;
        reader.Feed(QByteArray(buffer, qsizetype(n)));
    }
    if (reader.State() != TFrameReader::Complete)
        return std::nullopt;
    return DecodeReply(reader.Payload());
}

} // namespace

QString InstanceSocketPath(const QString& folder, qint64 pid)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + kSocketPrefix + QString::number(pid) + kSocketSuffix;
}

QStringList LiveInstanceSockets(const QString& folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList({kSocketPrefix + u'*' + kSocketSuffix}, QDir::System | QDir::Files | QDir::Hidden);
    struct TEntry
    {
        QString Path;
        QDateTime Time;
    };
    std::vector<TEntry> sockets;
    for (const QFileInfo& entry : entries) {
        const qint64 pid = PidOfSocket(entry.fileName());
        if (pid < 0)
            continue;
        const QByteArray native = QFile::encodeName(entry.filePath());
        struct stat info{};
        // lstat looks at the entry itself, so a symbolic link is not followed. This test must stay
        // ahead of the unlink below, which may remove nothing but this user's own sockets.
        if (::lstat(native.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
            continue;
        if (ProcessGone(pid)) {
            ::unlink(native.constData());
            continue;
        }
        sockets.push_back({entry.filePath(), entry.lastModified()});
    }
    // Sockets with equal times keep their listing order.
    std::stable_sort(sockets.begin(), sockets.end(), [](const TEntry& a, const TEntry& b) { return a.Time > b.Time; });
    QStringList paths;
    for (const TEntry& entry : sockets)
        paths << entry.Path;
    return paths;
}

TSendResult SendToRunningInstance(const QString& folder, const TInstanceRequest& request, int ackTimeoutMs)
{
    const QByteArray frame = EncodeRequest(request);
    for (const QString& path : LiveInstanceSockets(folder)) {
        TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0)
            return TSendResult::NoAnswer;
        if (Connect(fd.Get(), path) != TConnect::Connected || !PeerIsUs(fd.Get()))
            continue;
        if (!WriteAll(fd.Get(), frame))
            continue;
        const std::optional<bool> reply = ReadReply(fd.Get(), ackTimeoutMs);
        // The next instance gets the full timeout again, so two silent ones can hold this call for
        // about 20 seconds at the default.
        if (!reply)
            continue;
        return *reply ? TSendResult::Delivered : TSendResult::Refused;
    }
    return TSendResult::NoAnswer;
}

TSendResult HandOff(const QString& folder, const TInstanceRequest& request, int retryMs, int ackTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const TSendResult result = SendToRunningInstance(folder, request, ackTimeoutMs);
        // The time is checked after an attempt, so one attempt is made even with retryMs 0, and an
        // attempt under way is not cut short.
        if (result != TSendResult::NoAnswer || clock.elapsed() >= retryMs)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

QStringList AbsoluteArguments(const QStringList& args, const QString& workingFolder)
{
    const QDir base(workingFolder);
    QStringList absolute;
    for (const QString& arg : args) {
        // An empty argument would otherwise turn into the working folder itself.
        if (arg == u"-f" || arg.isEmpty())
            continue;
        // "../b.txt" from /home/u/a becomes /home/u/b.txt. DecodeRequest refuses names that do not
        // start with "/".
        absolute << QDir::cleanPath(base.absoluteFilePath(arg));
    }
    return absolute;
}

QString ActivationTokenFromEnvironment()
{
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    // Cut to the length ReadText accepts: a longer token would get the whole request refused,
    // files included.
    return token.left(MaxFrameText);
}
