// A mail with a 50 MB attachment sent over STARTTLS to a local SMTP server
// (the tests' aiosmtpd recorder), by the mail tool and by the curl program
// sending the same message in the same run. Skipped with a message when
// python3-aiosmtpd or curl is absent.

#include "tools/mail/SmtpMail.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times two ways of sending one 50 MB mail to the same local server process, so that the figures
// compare the senders alone. Whichever benchmark runs first builds the shared server object, which
// writes the attachment, starts the recorder and learns its port; this happens before the timed
// loop. A failed setup leaves a message in the object, and each benchmark looks at it and skips
// before sending.
const QString kTestDir = QStringLiteral(OV_MAIL_TEST_DIR);
// Built from kTestDir, which must stay declared above it: constants of one source file are
// initialised in order of declaration.
const QString kCert = kTestDir + QStringLiteral("/test-smtp-cert.pem");

// Dir comes before Process, so it is destroyed after it: the folder with the attachment goes only
// once the process object is gone.
struct TBenchServer
{
    QTemporaryDir Dir;
    QProcess Process;
    int Port = 0;
    QString Attachment;
    // Empty means that the server reported its port; otherwise the text the benchmarks skip with.
    QString Error;

    TBenchServer()
    {
        Attachment = Dir.filePath(QStringLiteral("attachment.bin"));
        QFile file(Attachment);
        if (!file.open(QIODevice::WriteOnly)) {
            Error = QStringLiteral("no temporary folder");
            return;
        }
        QByteArray block(1 << 20, '\0');
        // The fixed seed gives the same bytes in every run, and x carries on from block to block,
        // so the 50 blocks of 1 MiB differ. The unsigned product wraps at 32 bits; the top byte is
        // taken because the low bits of such a sequence repeat quickly. The first step gives x =
        // 87628868 and so the byte 5.
        quint32 x = 12345;
        for (int i = 0; i < 50; ++i) {
            for (char& c : block) {
                x = x * 1664525u + 1013904223u;
                c = char(x >> 24);
            }
            file.write(block);
        }
        file.close();
        const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        Process.start(python, {kTestDir + QStringLiteral("/smtp_recorder.py"), Dir.filePath(QStringLiteral("r.jsonl")),
                               QStringLiteral("--sizes-only"), QStringLiteral("--cert"), kCert, QStringLiteral("--key"),
                               kTestDir + QStringLiteral("/test-smtp-key.pem")});
        QElapsedTimer clock;
        clock.start();
        // Waits in slices of 100 ms for the first line, 20 seconds at most, and stops early if the
        // process ends or never starts.
        while (clock.elapsed() < 20000 && !Process.canReadLine() && Process.state() != QProcess::NotRunning)
            Process.waitForReadyRead(100);
        const QByteArray line = Process.readLine().trimmed();
        // "PORT 8025" gives 8025; no line, another line or a bad number leaves 0, which counts as
        // a failed start.
        if (line.startsWith("PORT "))
            Port = line.mid(5).toInt();
        if (Port <= 0)
            Error = QStringLiteral("the local SMTP server (python3-aiosmtpd) did not start");
    }
    ~TBenchServer()
    {
        // Ends the server's standard input and gives it 5 seconds to exit by itself before it is
        // killed.
        Process.closeWriteChannel();
        if (!Process.waitForFinished(5000))
            Process.kill();
        Process.waitForFinished(2000);
    }
};

TBenchServer& Server()
{
    static TBenchServer server;
    return server;
}

void BM_MailToolSend50MB(benchmark::State& state)
{
    TBenchServer& server = Server();
    if (!server.Error.isEmpty()) {
        state.SkipWithError(server.Error.toStdString().c_str());
        return;
    }
    TSmtpRequest request;
    request.Url = QStringLiteral("smtp://127.0.0.1:%1").arg(server.Port);
    request.From = QStringLiteral("me@x.org");
    request.To = {QStringLiteral("to@x.org")};
    request.Subject = QStringLiteral("bench");
    request.Body = QStringLiteral("body text");
    request.Attachments = {server.Attachment};
    request.Login = QStringLiteral("user");
    request.Password = QStringLiteral("secret-pw");
    // The certificate the server is started with also serves as the CA file, as --cacert does for
    // curl below.
    request.CaFile = kCert;
    for (auto _ : state) {
        const TSmtpResult result = SendSmtpMail(request);
        if (!result.Ok) {
            state.SkipWithError(result.Error.toStdString().c_str());
            return;
        }
    }
}
// Real time, because this process's CPU time would leave out the waiting on the server.
BENCHMARK(BM_MailToolSend50MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_CurlProgramSend50MB(benchmark::State& state)
{
    TBenchServer& server = Server();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("the curl program is absent");
        return;
    }
    if (!server.Error.isEmpty()) {
        state.SkipWithError(server.Error.toStdString().c_str());
        return;
    }
    // Must stay in step with the request above, or the two figures no longer compare. The list
    // reaches curl without a shell, so blanks and semicolons need no quoting.
    const QStringList args = {QStringLiteral("-sS"), QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"), kCert,
                              QStringLiteral("smtp://127.0.0.1:%1").arg(server.Port), QStringLiteral("--mail-from"),
                              QStringLiteral("me@x.org"), QStringLiteral("--mail-rcpt"), QStringLiteral("to@x.org"),
                              QStringLiteral("--user"), QStringLiteral("user:secret-pw"), QStringLiteral("-H"),
                              QStringLiteral("Subject: bench"), QStringLiteral("-F"),
                              QStringLiteral("=body text;type=text/plain;encoder=quoted-printable"),
                              QStringLiteral("-F"), QStringLiteral("=@%1;encoder=base64").arg(server.Attachment)};
    for (auto _ : state) {
        // A new process for each mail, so curl's start-up is part of its figure.
        QProcess process;
        process.start(curl, args);
        // False after 10 minutes or when curl could not start; the exit code is read only once it
        // has finished.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            const QByteArray error = QByteArray("curl failed: ") + process.readAllStandardError();
            state.SkipWithError(error.constData());
            return;
        }
    }
}
BENCHMARK(BM_CurlProgramSend50MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
