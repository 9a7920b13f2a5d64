/*
 * Tests how a second start of the program finds the running one and hands its request over. The
 * tests follow the path of a request: a private folder is prepared, a lock in it tells the first
 * instance from later ones, the request is encoded as a frame and sent over a local socket, and
 * the server passes it to a callback whose result becomes the sender's answer. The folder has to
 * be prepared before the lock or the server can use it. Frames and payloads are also tested by
 * themselves, without sockets, and the last test covers a socket file that an ended process left
 * behind.
 */
#include "platform/ipc/InstanceClient.h"
#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/InstanceFrame.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/ipc/InstanceServer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// lstat looks at the path itself and does not follow a link. The struct starts zeroed, so a path
// that does not exist gives 0 and fails a comparison with 0700.
int Mode(const QString& path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 0777);
}

// Builds only the eight bytes that start a frame: a four-byte mark and the payload length, high
// byte first. Length 10 becomes 0, 0, 0, 10. Tests use it to announce a length that does not match
// what follows.
QByteArray Header(const char* magic, quint32 length)
{
    QByteArray header(magic, 4);
    char bytes[4];
    qToBigEndian<quint32>(length, bytes);
    header.append(bytes, 4);
    return header;
}

// Runs the event loop until the condition holds or two seconds pass.
template <class F>
bool WaitFor(F condition, int ms = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more after the loop, so a condition met during the last round of events still
    // counts.
    return condition();
}

// Every test gets its own temporary folder, so sockets and locks never meet those of a real
// instance. Folder() only names a subfolder, with the closing slash; PrepareInstanceFolder has to
// create it.
class InstanceTest : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Folder() const { return Dir.path() + QStringLiteral("/orvanta/"); }
};

} // namespace

TEST_F(InstanceTest, FolderIsMadePrivateAndForeignOrLinkedFoldersAreRefused)
{
    const TInstanceFolder made = PrepareInstanceFolder(Folder());
    ASSERT_TRUE(made.Ok()) << made.Error.toStdString();
    EXPECT_EQ(Mode(Folder()), 0700);

    // A folder of ours that others could enter is closed.
    ::chmod(QFile::encodeName(Folder()).constData(), 0755);
    EXPECT_TRUE(PrepareInstanceFolder(Folder()).Ok());
    EXPECT_EQ(Mode(Folder()), 0700);

    // The link leads to a folder that was accepted just above, so the refusal can only come from
    // its being a link.
    const QString link = Dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(Folder(), link));
    EXPECT_FALSE(PrepareInstanceFolder(link).Ok());

    const QString file = Dir.path() + QStringLiteral("/file");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(PrepareInstanceFolder(file).Ok());
}

TEST_F(InstanceTest, DefaultFolderFollowsTheRuntimeFolder)
{
    {
        const TScopedEnv runtime("XDG_RUNTIME_DIR", Dir.path().toLocal8Bit());
        EXPECT_EQ(DefaultInstanceFolderPath(), Dir.path() + QStringLiteral("/orvanta/"));
    }
    // A relative value is not used as a base. The fallback carries the user id in its name, which
    // keeps the folders of different users apart.
    const TScopedEnv relative("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_TRUE(DefaultInstanceFolderPath().endsWith(QStringLiteral("/orvanta-%1/").arg(getuid())));
}

TEST_F(InstanceTest, LockTellsTheFirstInstanceFromTheOthers)
{
    // The lock file lives in this folder, so without this step Acquire would take the path of a
    // lock that cannot be made, tested at the end.
    ASSERT_TRUE(PrepareInstanceFolder(Folder()).Ok());
    TInstanceLock first;
    EXPECT_EQ(first.Acquire(Folder(), QString::fromLatin1(InstanceName)), TInstanceState::First);
    EXPECT_TRUE(first.Held());

    TInstanceLock second;
    EXPECT_EQ(second.Acquire(Folder(), QString::fromLatin1(InstanceName)), TInstanceState::OtherRuns);
    // A second instance allowed to run beside the first holds the lock too, so
    // a third start still sees one when the first has ended.
    EXPECT_TRUE(second.HoldShared());
    // The order matters: second must hold its share before first lets go, or there would be a
    // moment with no holder and third would count as the first instance.
    first.Release();
    TInstanceLock third;
    EXPECT_EQ(third.Acquire(Folder(), QString::fromLatin1(InstanceName)), TInstanceState::OtherRuns);
    second.Release();
    third.Release();
    // Only now, with every holder gone, does the same call answer First.
    EXPECT_EQ(third.Acquire(Folder(), QString::fromLatin1(InstanceName)), TInstanceState::First);

    // A lock that cannot be made does not keep the program from starting.
    TInstanceLock nowhere;
    EXPECT_EQ(nowhere.Acquire(Dir.path() + QStringLiteral("/missing/"), QStringLiteral("x")), TInstanceState::First);
    EXPECT_FALSE(nowhere.Error().isEmpty());
}

TEST(InstanceFrame, RequestsRoundTrip)
{
    TInstanceRequest handoff;
    handoff.Args = {QStringLiteral("/a b/ä.txt"), QStringLiteral("/c")};
    handoff.ActivationToken = QStringLiteral("token");
    TInstanceRequest execute;
    execute.Kind = TRequestKind::Execute;
    execute.Service = QStringLiteral("DdeServer");
    execute.Topic = QStringLiteral("System");
    execute.Command = QStringLiteral("[Open(\"/x y\")]");

    // The last request is a default one, with no arguments and no token, so empty fields have to
    // survive the round trip too.
    for (const TInstanceRequest& request : {handoff, execute, TInstanceRequest{}}) {
        TFrameReader reader;
        const QByteArray frame = EncodeRequest(request);
        // Byte by byte: the reader waits for the whole frame.
        for (qsizetype i = 0; i + 1 < frame.size(); ++i)
            ASSERT_EQ(reader.Feed(frame.mid(i, 1)), TFrameReader::NeedMore);
        ASSERT_EQ(reader.Feed(frame.right(1)), TFrameReader::Complete);
        EXPECT_EQ(DecodeRequest(reader.Payload()), request);
    }
}

TEST(InstanceFrame, BadFramesAndPayloadsAreRefused)
{
    // The announced length is judged from the header alone: one byte over the limit is refused
    // before any payload arrives, and exactly the limit is accepted and waited for.
    TFrameReader oversized;
    EXPECT_EQ(oversized.Feed(Header("OVH1", MaxFramePayload + 1)), TFrameReader::Invalid);
    TFrameReader atCap;
    EXPECT_EQ(atCap.Feed(Header("OVH1", MaxFramePayload)), TFrameReader::NeedMore);
    TFrameReader badMark;
    EXPECT_EQ(badMark.Feed(Header("HTTP", 2) + "{}"), TFrameReader::Invalid);
    // Ten bytes are announced and two arrive. That is not an error yet, since the rest may still
    // come; ending such a wait is left to the server's timeout.
    TFrameReader truncated;
    EXPECT_EQ(truncated.Feed(Header("OVH1", 10) + "{}"), TFrameReader::NeedMore);

    QString tooMany = QStringLiteral("{\"type\":\"handoff\",\"args\":[");
    // The loop includes the limit, so it writes one argument more than is allowed.
    for (int i = 0; i <= MaxHandoffArguments; ++i)
        tooMany += (i ? QStringLiteral(",") : QString()) + QStringLiteral("\"/f\"");
    tooMany += QStringLiteral("]}");

    // Each payload fails for one reason: no JSON object, an unknown or incomplete type, arguments
    // that are missing, relative, empty, not strings or holding a NUL, a token of the wrong type,
    // an execute request without a service, or too many arguments.
    const QByteArray payloads[] = {
        "not json",
        "[1,2]",
        "{\"type\":\"other\"}",
        "{\"type\":\"handoff\"}",
        "{\"type\":\"handoff\",\"args\":\"/a\"}",
        "{\"type\":\"handoff\",\"args\":[\"relative.txt\"]}",
        "{\"type\":\"handoff\",\"args\":[\"\"]}",
        "{\"type\":\"handoff\",\"args\":[3]}",
        "{\"type\":\"handoff\",\"args\":[\"/a\\u0000b\"]}",
        "{\"type\":\"handoff\",\"args\":[],\"activation_token\":5}",
        "{\"type\":\"execute\",\"topic\":\"System\",\"command\":\"x\"}",
        tooMany.toUtf8(),
    };
    for (const QByteArray& payload : payloads) {
        QString error;
        EXPECT_FALSE(DecodeRequest(payload, &error)) << payload.left(60).constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(InstanceArguments, MadeAbsoluteWithoutTheAssociationSwitch)
{
    // Only the lower-case "-f" is dropped as the switch; "-F" is taken as a file name. Empty
    // arguments vanish, ".." is resolved, and absolute paths stay as they are.
    EXPECT_EQ(AbsoluteArguments({QStringLiteral("a.txt"), QStringLiteral("-f"), QStringLiteral("sub/../b.txt"),
                                 QStringLiteral("-F"), QStringLiteral("/abs/c"), QString()},
                                QStringLiteral("/work/dir")),
              QStringList({QStringLiteral("/work/dir/a.txt"), QStringLiteral("/work/dir/b.txt"),
                           QStringLiteral("/work/dir/-F"), QStringLiteral("/abs/c")}));
}

TEST_F(InstanceTest, ServerTakesRequestsOfTheUserAndDropsBadOnes)
{
    ASSERT_TRUE(PrepareInstanceFolder(Folder()).Ok());
    TInstanceServer server;
    // Shorter than the two seconds WaitFor allows, so the connection that falls silent below is
    // closed in time.
    server.SilenceTimeoutMs = 300;
    std::vector<TInstanceRequest> taken;
    QStringList refused;
    // The result decides the answer: true reaches the sender as Delivered, false as Refused. Both
    // requests are recorded, because a refused one still got as far as the callback.
    server.OnRequest = [&](const TInstanceRequest& request) {
        taken.push_back(request);
        return request.Kind == TRequestKind::Handoff;
    };
    server.OnRefused = [&](const QString& reason) { refused << reason; };
    ASSERT_TRUE(server.Listen(Folder()));
    EXPECT_EQ(Mode(Folder()), 0700);

    // The sender blocks; it runs beside the event loop.
    auto send = [&](const TInstanceRequest& request) {
        // -1 means the sender has not finished. The server answers from this thread's event loop,
        // so a blocking send made here would wait for an answer that could not come.
        std::atomic<int> result{-1};
        std::thread sender([&] { result = int(SendToRunningInstance(Folder(), request, 2000)); });
        // Allows more time than the 2000 ms the sender has, so that it ends by itself before join,
        // which would otherwise block without events being handled.
        WaitFor([&] { return result >= 0; }, 5000);
        sender.join();
        return TSendResult(result.load());
    };

    TInstanceRequest files;
    files.Args = {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")};
    EXPECT_EQ(send(files), TSendResult::Delivered);
    TInstanceRequest execute;
    execute.Kind = TRequestKind::Execute;
    EXPECT_EQ(send(execute), TSendResult::Refused);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].Args, files.Args);

    // Oversized, malformed and silent connections: closed unanswered, nothing taken.
    const QByteArray bad[] = {Header("OVH1", MaxFramePayload + 1), EncodeFrame("{\"type\":\"handoff\",\"args\":[\"x\"]}"),
                              QByteArray("OVH")};
    for (const QByteArray& bytes : bad) {
        QLocalSocket socket;
        socket.connectToServer(server.SocketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        socket.flush();
        EXPECT_TRUE(WaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(refused.size(), 3);

    server.Close();
    // The socket file carries the process id in its name, and Close has to remove it.
    EXPECT_FALSE(QFile::exists(InstanceSocketPath(Folder(), QCoreApplication::applicationPid())));
}

TEST_F(InstanceTest, SocketsOfEndedInstancesAreClearedAndNobodyAnswers)
{
    ASSERT_TRUE(PrepareInstanceFolder(Folder()).Ok());
    // The socket of a killed instance: the file stays, nobody listens.
    pid_t child = ::fork();
    // _exit leaves the child at once, without running the exit handlers and buffers it copied from
    // the test program. After waitpid the id belongs to no running process.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString stale = InstanceSocketPath(Folder(), child);
    const QByteArray native = QFile::encodeName(stale);
    // bind creates the socket file, and closing the descriptor does not remove it. Without a call
    // to listen nobody can connect, as after a killed instance.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL is not copied; it comes from the zeroed struct.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));

    TInstanceRequest request;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(HandOff(Folder(), request, 300, 300), TSendResult::NoAnswer);
    // The elapsed time shows that HandOff kept waiting for an instance to appear and did not give
    // up at the first failed attempt; the stale socket is gone afterwards.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(QFile::exists(stale));
}
