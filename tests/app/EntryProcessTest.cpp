// Several starts of the program side by side (the probe build, whose file
// commands write a log), each on the offscreen platform.

#include "support/TempFolders.h"

#include "platform/ipc/InstanceClient.h"
#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/InstanceFrame.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <map>
#include <memory>

namespace {

// Each test gets its own runtime, config, data and work folders, and all processes it launches
// share them, which is how a later start finds an earlier one. The tests observe a process through
// the log named after it, its socket file and its exit code. A process must have its socket open
// before a test counts on handing files to it.
class EntryProcessTest : public TempFoldersTest
{
protected:
    EntryProcessTest()
    {
        QDir().mkpath(Runtime());
        // The XDG rules want the runtime directory open to its owner alone, and mkpath leaves the
        // permissions to the umask, so they are narrowed here before a process sees the folder.
        QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(Work() + QStringLiteral("/sub"));
    }

    ~EntryProcessTest() override
    {
        // Processes still running at the end of a test, also after a failed ASSERT, must be gone
        // before the base class ends and its folders with it. For one that has already finished
        // both calls do nothing.
        for (auto& [name, process] : m_running) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QString Runtime() const { return Folders().Path(QStringLiteral("runtime")); }
    QString InstanceFolder() const { return Runtime() + QStringLiteral("/orvanta/"); }
    QString Work() const { return Folders().Path(QStringLiteral("work")); }
    QString LogFile(const QString& name) const { return Folders().Path(name + QStringLiteral(".log")); }

    // The name only selects the log file, and the caller owns the process. The environment is the
    // inherited one with the folders redirected, so no launched program touches the user's own
    // settings.
    std::unique_ptr<QProcess> Launch(const QString& name, const QStringList& arguments, int retryMs)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        environment.insert(QStringLiteral("ORVANTA_CONFIG_DIR"), Folders().ConfigDir());
        environment.insert(QStringLiteral("ORVANTA_DATA_DIR"), Folders().DataDir());
        environment.insert(QStringLiteral("ORVANTA_PROGRAM_DIR"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ORVANTA_PROBE_LOG"), LogFile(name));
        environment.insert(QStringLiteral("ORVANTA_PROBE_RETRY_MS"), QString::number(retryMs));
        // Startup tokens inherited from the desktop session that runs the tests belong to another
        // launch, so they are not passed on.
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        process->setProcessEnvironment(environment);
        // Relative file arguments resolve against this folder, which is why At() builds the
        // expected absolute names from it.
        process->setWorkingDirectory(Work());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvanta_probe"), arguments);
        // An ASSERT would not compile here, since it returns void from a function that returns a
        // value.
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // A start that keeps running.
    QProcess& Start(const QString& name, const QStringList& arguments = {}, int retryMs = 3000)
    {
        auto& slot = m_running[name];
        // Using a name again destroys the process that had it. Other names do not disturb it: the
        // returned reference points to the heap object, so it stays valid when the map grows.
        slot = Launch(name, arguments, retryMs);
        return *slot;
    }

    // A start that is expected to end; its exit code, -1 when it did not end.
    int Run(const QStringList& arguments)
    {
        std::unique_ptr<QProcess> process = Launch(QStringLiteral("short"), arguments, 3000);
        if (!process->waitForFinished(15000)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        // A crash also gives -1, so an expected 0 means a clean end within the time limit.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    QStringList Log(const QString& name) const
    {
        QFile file(LogFile(name));
        // The file does not exist until the process logs its first command, so a failed open
        // counts as an empty log and polling can begin at once.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    bool WaitForLog(const QString& name, const QStringList& expected, int ms = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        // The whole log must match, so an unexpected extra line fails the wait as a missing one
        // does.
        while (Log(name) != expected && clock.elapsed() < ms)
            QThread::msleep(20);
        return Log(name) == expected;
    }

    // The instance has made its window and opened its socket.
    bool WaitForSocket(const QProcess& process) const
    {
        QElapsedTimer clock;
        clock.start();
        const QString path = InstanceSocketPath(InstanceFolder(), process.processId());
        while (!QFile::exists(path) && clock.elapsed() < 15000)
            QThread::msleep(20);
        return QFile::exists(path);
    }

    QString At(const QString& relative) const { return Work() + u'/' + relative; }

private:
    // Owns the processes made by Start(), by name; those of Run() never get here.
    std::map<QString, std::unique_ptr<QProcess>> m_running;
};

// Sends raw bytes to a socket; true when the peer closed without answering.
bool ClosedUnanswered(const QString& socketPath, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.flush();
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // No event loop runs here; the short blocking waits are what let the socket notice data and
    // the disconnect.
    while (socket.state() != QLocalSocket::UnconnectedState && clock.elapsed() < 5000) {
        socket.waitForReadyRead(50);
        answer += socket.readAll();
    }
    // A peer that keeps the connection open for the full five seconds fails this, and so does one
    // that sends even a single byte back.
    return socket.state() == QLocalSocket::UnconnectedState && answer.isEmpty();
}

} // namespace

TEST_F(EntryProcessTest, LaterStartsHandOverAndAKilledInstanceIsTakenOver)
{
    QProcess& first = Start(QStringLiteral("first"));
    ASSERT_TRUE(WaitForLog(QStringLiteral("first"), {QStringLiteral("0")}));
    // The log line alone does not show that the socket is open for later starts.
    ASSERT_TRUE(WaitForSocket(first));

    // Relative names arrive absolute, in command-line order.
    EXPECT_EQ(Run({QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}), 0);
    // Two files arrive as one command: the line is 9, a tab and both paths joined by "|", followed
    // by 199 for bringing the window forward. The log is only appended to, so the expected list
    // grows with each step.
    QStringList expected = {QStringLiteral("0"), QStringLiteral("9\t") + At(QStringLiteral("a.txt")) + u'|' +
                                                     At(QStringLiteral("sub/b.txt")),
                            QStringLiteral("199")};
    EXPECT_TRUE(WaitForLog(QStringLiteral("first"), expected));

    // No arguments: the running one only comes to the front.
    EXPECT_EQ(Run({}), 0);
    expected << QStringLiteral("199");
    EXPECT_TRUE(WaitForLog(QStringLiteral("first"), expected));

    // The file associations' switch is not a file.
    EXPECT_EQ(Run({QStringLiteral("-f"), QStringLiteral("c.txt")}), 0);
    expected << QStringLiteral("8\t") + At(QStringLiteral("c.txt")) << QStringLiteral("199");
    EXPECT_TRUE(WaitForLog(QStringLiteral("first"), expected));

    // Registration acts and ends, also while an instance runs.
    EXPECT_EQ(Run({QStringLiteral("-REGSERVER")}), 0);
    QFile classes(Folders().ConfigDir() + QStringLiteral("classes.reg"));
    ASSERT_TRUE(classes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(classes.readAll().contains("Orvanta.BrnExtensionPort"));

    // Malformed and oversized messages are refused; the instance goes on.
    const QString socket = InstanceSocketPath(InstanceFolder(), first.processId());
    QByteArray oversized("OVH1");
    char length[4];
    // The big-endian length after the four-byte tag announces one byte more than the limit.
    qToBigEndian<quint32>(MaxFramePayload + 1, length);
    oversized.append(length, 4);
    EXPECT_TRUE(ClosedUnanswered(socket, oversized + QByteArray(4096, 'x')));
    // This frame is well formed; it is the relative name in it that has to be refused.
    EXPECT_TRUE(ClosedUnanswered(socket, EncodeFrame("{\"type\":\"handoff\",\"args\":[\"relative.txt\"]}")));
    EXPECT_TRUE(ClosedUnanswered(socket, "GET / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(Run({QStringLiteral("d.txt")}), 0);
    // The exact comparison also shows that neither the registration nor the refused messages
    // logged a command.
    expected << QStringLiteral("8\t") + At(QStringLiteral("d.txt")) << QStringLiteral("199");
    EXPECT_TRUE(WaitForLog(QStringLiteral("first"), expected));

    // Killed: the next start runs on its own and later ones reach it.
    first.kill();
    first.waitForFinished();
    QProcess& next = Start(QStringLiteral("next"), {QStringLiteral("e.txt")});
    // A process opening its own argument logs the name as typed, e.txt, while a handed-over name
    // such as f.txt below arrives absolute. The form of the path thus tells which way a file came.
    ASSERT_TRUE(WaitForLog(QStringLiteral("next"), {QStringLiteral("8\te.txt")}));
    ASSERT_TRUE(WaitForSocket(next));
    EXPECT_EQ(Run({QStringLiteral("f.txt")}), 0);
    EXPECT_TRUE(WaitForLog(QStringLiteral("next"), {QStringLiteral("8\te.txt"),
                                                    QStringLiteral("8\t") + At(QStringLiteral("f.txt")),
                                                    QStringLiteral("199")}));
    EXPECT_FALSE(QFile::exists(InstanceSocketPath(InstanceFolder(), first.processId())));

    // Asked to terminate, it closes in order.
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(10000));
    // A process ended by the signal itself would report CrashExit, so this shows that the program
    // handled the request.
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(EntryProcessTest, SeveralInstancesWhenAllowedAndFilesAreNeverDropped)
{
    QProcess& first = Start(QStringLiteral("first"));
    ASSERT_TRUE(WaitForLog(QStringLiteral("first"), {QStringLiteral("0")}));
    ASSERT_TRUE(WaitForSocket(first));

    // The setting goes into the config folder the processes share, while the first instance is
    // already running, so it is the next start that has to act on it.
    TRegistryStore store(Folders().ConfigDir());
    TRegistry registry(&store);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\GeneralPreferences"),
                                 true));
    ASSERT_TRUE(registry.WriteBool(QStringLiteral("AllowMultipleInstances"), true));

    // Without files a second window of its own...
    QProcess& second = Start(QStringLiteral("second"));
    ASSERT_TRUE(WaitForLog(QStringLiteral("second"), {QStringLiteral("0")}));
    ASSERT_TRUE(WaitForSocket(second));
    // The second process has its socket by now, so its choice not to hand over is already made and
    // no wait is needed.
    EXPECT_EQ(Log(QStringLiteral("first")), QStringList({QStringLiteral("0")}));
    // ... with files still a hand-over, to the newest instance.
    EXPECT_EQ(Run({QStringLiteral("x.txt")}), 0);
    EXPECT_TRUE(WaitForLog(QStringLiteral("second"), {QStringLiteral("0"),
                                                      QStringLiteral("8\t") + At(QStringLiteral("x.txt")),
                                                      QStringLiteral("199")}));
}

TEST_F(EntryProcessTest, AStartThatFindsNoAnswerOpensItsFilesItself)
{
    // An instance holds the lock but never answers.
    ASSERT_TRUE(PrepareInstanceFolder(InstanceFolder()).Ok());
    // The test process itself holds the lock for the whole test and opens no socket, so the new
    // start finds an instance that it cannot reach.
    TInstanceLock silent;
    ASSERT_EQ(silent.Acquire(InstanceFolder(), QString::fromLatin1(InstanceName)), TInstanceState::First);

    // The retry time of 300 ms instead of 3000 keeps the wait for the silent instance short.
    Start(QStringLiteral("late"), {QStringLiteral("y.txt")}, 300);
    EXPECT_TRUE(WaitForLog(QStringLiteral("late"), {QStringLiteral("8\ty.txt")}));
}
