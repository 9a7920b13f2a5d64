#pragma once

// Sending a mail through the user's SMTP server. The request is a plain copy
// made on the user-interface thread; the send runs on a worker thread and
// touches nothing but the request, so the window stays responsive while a
// large attachment goes out.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// How much TLS a send insists on.
enum class TSmtpTls {
    Required, // STARTTLS (or implicit TLS on 465) or no send at all
    WhenOffered, // TLS when the server offers it: a send without a login, or one to a
                 // server on this computer that the user allowed to go without
};

struct TSmtpRequest
{
    QString Url; // "smtp://host:port" or "smtps://host:465"
    QString From; // the sender as the settings hold it ("Name <a@b>" or "a@b")
    QStringList To;
    QStringList Cc;
    QStringList Bcc; // envelope only: no header ever names them
    QString Subject;
    QString Body; // sent as UTF-8 text
    QStringList Attachments; // existing files, one part each
    QString Login; // no authentication when empty
    QString Password;
    TSmtpTls Tls = TSmtpTls::Required;
    // A file of trusted certificates in place of the system's; empty uses
    // the system's.
    QString CaFile;
    // Filled by SendSmtpMail when empty; fixed by tests.
    QString Date;
    QString MessageId;
};

struct TSmtpResult
{
    bool Ok = false;
    QString Error; // what went wrong, never holding the password
    bool Encrypted = false; // the mail went over TLS (STARTTLS or implicit)
};

// The URL for a host setting: "host" gives port 25, "host:587" that port,
// port 465 implicit TLS ("smtps://"); "[::1]:2525" keeps its brackets. Empty
// for an empty or malformed setting: the host must be an IP address or a
// host name of dot-separated labels (letters, digits, "-" and "_", no "-" at
// either end; international names in their ASCII form count). An IPv6
// address may name its interface after "%" ("fe80::1%eth0", letters, digits,
// "-", "_" and "."), written "%25" in the URL. A URL that curl would not read
// back as the same host and port is no URL either.
QString SmtpUrlOfHost(const QString& hostSetting);

// Whether the URL's host is this computer (127.0.0.0/8, ::1, "localhost").
bool IsLoopbackSmtpUrl(const QString& url);

// The addresses of an address field: split at "," and ";", trimmed, empty
// ones dropped.
QStringList SplitMailAddresses(const QString& text);

// The mailbox part of an address: "Name <a@b>" gives "a@b", "a@b" itself.
QString MailboxOf(const QString& address);

// Line breaks and other control characters become blanks, so that a field
// cannot add header lines of its own.
QString HeaderSafe(const QString& text);

// A header text as RFC 2047 encoded words when it is not plain ASCII;
// plain ASCII comes back as it is.
QString EncodeHeaderText(const QString& text);

// The attachment field split at every ";" into names trimmed of blanks;
// only names of existing files are kept.
QStringList ExistingAttachments(const QString& field);
// What a send without any recipient (To, Cc or Bcc) is told.
QString NoRecipientMessage();

// Sends the request and waits for the outcome; cancel, when set, stops the
// transfer. Runs on any thread.
TSmtpResult SendSmtpMail(TSmtpRequest request, const std::atomic_bool* cancel = nullptr);

// One send on a worker thread; Finished arrives on the thread that made the
// object. Destroying the object while a send runs stops the send and waits
// for the worker.
class TSmtpSender : public QObject
{
    Q_OBJECT

public:
    explicit TSmtpSender(QObject* parent = nullptr);
    ~TSmtpSender() override;

    // False when a send is still running.
    bool Start(TSmtpRequest request);
    bool Running() const;

signals:
    void Finished(const TSmtpResult& result);

private:
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
