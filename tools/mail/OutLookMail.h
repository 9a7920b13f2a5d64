#pragma once

// Handing a mail to the desktop's mail program: it opens a filled-in new
// mail for the user to check and send. The desktop's "xdg-email" does the
// work; it is started with an argument vector, never through a shell, and
// not waited for.

#include <QString>
#include <QStringList>

class QObject;
class QProcess;

struct TMailRecord
{
    QStringList Attachments; // files, up to the first empty entry
    QString SendTo;
    QString CopyTo;
    QString BlindCopyTo;
    QString Subject;
    QString Body;
};

// The name the desktop gives its mail program (the default handler of
// mailto links), or "Mail Program" when it names none.
QString MailProgramName();

// The texts shown when the mail program cannot be reached.
extern const QString MailProgramNotFoundText;
extern const QString MailProgramErrorCaption;
// "An error occurred while trying to open" the mail program, by its name.
QString MailProgramErrorText();

// The attachment field read the way the hand-over reads it: every ";" or the
// end of the text closes a name, trimmed of blanks; the list stops at the
// first empty name ("a;;b" gives only a).
QStringList SplitHandOverAttachments(const QString& field);

// The arguments of xdg-email for the record: "--utf8", the copies and blind
// copies, subject, body and attachments as options, the addressees last.
// Addresses are split at "," and ";"; line breaks in addresses and subject
// become blanks.
QStringList XdgEmailArguments(const TMailRecord& record);

// Starts the desktop's mail program with the record. A program that cannot
// be started, or ends with exit code 3 (no mail program), shows the
// not-found message; another failure the error message. Returns the running
// process (it deletes itself when it ends) or nullptr when none started.
QProcess* SendOutlookMail(const TMailRecord& record, QObject* owner = nullptr);
