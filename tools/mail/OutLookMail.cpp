/*
 * Builds an argument vector for xdg-email from a mail record and runs that program without waiting
 * for it. SendOutlookMail finds the executable, has XdgEmailArguments fill the vector, and leaves
 * the rest to two signal handlers that report a failure and delete the process object. Addresses
 * and subject pass through the SMTP helpers, so both ways of sending split and clean them alike.
 * The caller only sees whether a process was created; later failures reach the user as message
 * boxes.
 */
#include "tools/mail/OutLookMail.h"

#include "core/routines/OpenWith.h"
#include "platform/ui/Dialogs.h"
#include "tools/mail/SmtpMail.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

const QString MailProgramNotFoundText =
    QStringLiteral("No mail program is set up on this desktop,\r\nso the mail cannot be handed over.\r\n"
                   "Install a mail program, or send the mail via SMTP.");
const QString MailProgramErrorCaption = QStringLiteral("Mail Program Error!");

QString MailProgramName()
{
    const QString name = DefaultApplicationFor(QStringLiteral("x-scheme-handler/mailto")).Name;
    return name.isEmpty() ? QStringLiteral("Mail Program") : name;
}

QString MailProgramErrorText()
{
    return QStringLiteral("An error occurred while trying to open %1").arg(MailProgramName());
}

namespace {

void ShowNotFound()
{
    ShowMessageDlg(MailProgramNotFoundText, mtInformation, mbOK);
}

void ShowFailure(const QString& message)
{
    ShowMessageDlg(message + QStringLiteral("\n\r") + MailProgramErrorText(), mtWarning, mbOK, 0, MailProgramErrorCaption);
}

// Addresses for the command line; one that looks like an option is left
// out, so that a field cannot add options of its own.
QStringList Addresses(const QString& field)
{
    QStringList out;
    for (const QString& address : SplitMailAddresses(field))
        if (!address.startsWith(u'-'))
            out << address;
    return out;
}

} // namespace

QStringList SplitHandOverAttachments(const QString& field)
{
    QStringList out;
    QString current;
    // The index runs one past the text so that its end closes the last name in the same branch as
    // ";": "a; b" yields a at index 1 and b at index 4. The size is tested first, which keeps at()
    // in range.
    for (qsizetype i = 0; i <= field.size(); ++i) {
        if (i == field.size() || field.at(i) == u';') {
            const QString name = current.trimmed();
            if (name.isEmpty())
                break;
            out << name;
            current.clear();
        } else {
            current += field.at(i);
        }
    }
    return out;
}

QStringList XdgEmailArguments(const TMailRecord& record)
{
    QStringList args{QStringLiteral("--utf8")};
    for (const QString& a : Addresses(record.CopyTo))
        args << QStringLiteral("--cc") << a;
    for (const QString& a : Addresses(record.BlindCopyTo))
        args << QStringLiteral("--bcc") << a;
    const QString subject = HeaderSafe(record.Subject);
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!record.Body.isEmpty())
        args << QStringLiteral("--body") << record.Body;
    for (const QString& file : record.Attachments) {
        if (file.isEmpty())
            break;
        args << QStringLiteral("--attach") << file;
    }
    args << Addresses(record.SendTo);
    return args;
}

QProcess* SendOutlookMail(const TMailRecord& record, QObject* owner)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        ShowNotFound();
        return nullptr;
    }
    // With no owner the application becomes the parent. Destroying the parent destroys the
    // QProcess, which kills a program still running.
    auto* process = new QProcess(owner ? owner : QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(XdgEmailArguments(record));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A failed start is not followed by finished, so this handler must delete the object itself.
    // Other errors return here; a crash is reported by the finished handler, and the user sees one
    // message.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ShowNotFound();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process](int exitCode, QProcess::ExitStatus status) {
        // Deletion is only scheduled, which covers all the returns below while the error output
        // can still be read.
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0)
            return;
        if (status == QProcess::NormalExit && exitCode == 3) {
            ShowNotFound();
            return;
        }
        QString detail = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (detail.size() > 500)
            detail = detail.left(500) + QStringLiteral("...");
        // Exit code 4 with "no display" on standard error gives "The mail program ended with exit
        // code 4. no display".
        QString message = status == QProcess::NormalExit
                              ? QStringLiteral("The mail program ended with exit code %1.").arg(exitCode)
                              : QStringLiteral("The mail program stopped unexpectedly.");
        if (!detail.isEmpty())
            message += u' ' + detail;
        ShowFailure(message);
    });
    process->start();
    return process;
}
