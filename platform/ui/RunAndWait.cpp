#include "platform/ui/RunAndWait.h"

#include "platform/ui/LoopGuard.h"

#include <QCoreApplication>
#include <QProcess>

int RunAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    // Events in turn with short waits, so the windows stay alive meanwhile;
    // a close of the program ends the program waited for first.
    const TLoopGuard guard(QStringLiteral("Program"), [&process] { process.kill(); }, TLoopGuard::EndOnClose,
                           TLoopGuard::LetsInputThrough);
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50))
        QCoreApplication::processEvents();
    return process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::Crashed ? process.exitCode()
                                                                                               : -1;
}
