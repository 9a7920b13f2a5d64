/*
 * Sends mail through an SMTP server with libcurl and prepares the texts that go into it.
 * SmtpUrlOfHost turns the user's server setting into a URL, or into an empty string that
 * SendSmtpMail refuses. SendSmtpMail sets up envelope, headers and MIME parts on one curl handle
 * and blocks until the transfer ends. TSmtpSender runs it on a worker thread, one send at a time,
 * sharing a cancel flag and a result with it, and emits Finished from its own thread.
 */
#include "tools/mail/SmtpMail.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// Accepts 0x20 to 0x7E and the tab. DEL and the other control characters count as not ASCII, so
// EncodeHeaderText encodes a text that holds them.
bool IsAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t'))
            return false;
    return true;
}

// curl's global set-up once per process, before the first handle; the
// first send may come from a worker thread.
void InitCurlOnce()
{
    // A thread that arrives during the set-up waits in call_once until it is complete.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An address for a header: a display name that is not ASCII is encoded, the
// mailbox stays as it is.
QString HeaderAddress(const QString& address)
{
    const QString safe = HeaderSafe(address).trimmed();
    if (IsAscii(safe))
        return safe;
    // The last "<" opens the mailbox, since a display name may hold one too. At position 0 or when
    // missing there is no name to encode.
    const qsizetype open = safe.lastIndexOf(u'<');
    if (open <= 0)
        return safe;
    QString name = safe.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return EncodeHeaderText(name) + u' ' + safe.mid(open);
}

QString HeaderAddressList(const QStringList& addresses)
{
    QStringList out;
    for (const QString& a : addresses)
        out << HeaderAddress(a);
    return out.join(QStringLiteral(", "));
}

// Owns the curl objects of one send, so that each return path of SendSmtpMail frees them. The
// handle keeps only pointers to the lists and the mime structure, so they must live until the
// transfer is over.
struct TCurlCleanup
{
    CURL* Curl = nullptr;
    curl_mime* Mime = nullptr;
    curl_slist* Headers = nullptr;
    curl_slist* Recipients = nullptr;
    ~TCurlCleanup()
    {
        // Members still null after an early return are fine here: these three free functions
        // accept null.
        curl_slist_free_all(Recipients);
        curl_slist_free_all(Headers);
        curl_mime_free(Mime);
        if (Curl)
            curl_easy_cleanup(Curl);
    }
};

// curl calls this repeatedly during a transfer; a result other than 0 makes it abort.
int CancelCheck(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic_bool*>(data);
    return cancel && cancel->load() ? 1 : 0;
}

// The mailbox in the angle brackets the SMTP commands take.
QByteArray EnvelopeAddress(const QString& address)
{
    return '<' + HeaderSafe(MailboxOf(address)).remove(u' ').toUtf8() + '>';
}

// The zone of an IPv6 address of the link: the interface it is reached
// through, by name or by number. The address parser takes everything after
// the "%"; a zone here is what a Linux interface name is made of in
// practice (at most 15 characters: letters, digits, "-", "_" and ".", not
// "." or ".."), which also goes into a URL as it is.
bool IsInterfaceZone(QStringView zone)
{
    if (zone.isEmpty() || zone.size() > 15 || zone == u"." || zone == u"..")
        return false;
    return std::all_of(zone.begin(), zone.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_' || c == u'.';
    });
}

// An IP address (IPv6 in brackets) or a host name by the rules of the
// domain name system, so that a setting such as "mail(server)" is refused
// when it is entered rather than by the send.
bool IsValidSmtpHost(const QString& host)
{
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        const QString inner = host.mid(1, host.size() - 2);
        const qsizetype percent = inner.indexOf(u'%');
        if (percent >= 0 && !IsInterfaceZone(QStringView(inner).mid(percent + 1)))
            return false;
        const QHostAddress address(inner);
        return address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    if (!QHostAddress(host).isNull())
        return true;
    // The limits below count the ASCII form of an international name. The final dot of a fully
    // qualified name goes first, as it would otherwise leave an empty last label.
    QByteArray name = QUrl::toAce(host);
    if (name.endsWith('.'))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QByteArray& label : name.split('.')) {
        // A label has 1 to 63 characters and no hyphen at either end. The underscore is accepted
        // as well, as some networks use it in names.
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return false;
        for (const char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
                return false;
    }
    // All digits and dots is a malformed address, not a name.
    return !std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Whether curl, which sends the mail, reads the URL back as the host (an
// IPv6 address with its zone) and the port it was made of: a setting that
// gives no such URL is refused where it is checked, not by the send.
bool CurlReadsSmtpUrl(const QString& url, const QString& host, int port)
{
    const std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(), 0) != CURLUE_OK)
        return false;
    // Reads one part of the URL and frees curl's copy. On failure the text stays null and the
    // value becomes empty.
    auto part = [&](CURLUPart which, QString& value) {
        char* text = nullptr;
        const CURLUcode code = curl_url_get(parsed.get(), which, &text, 0);
        value = QString::fromUtf8(text);
        curl_free(text);
        return code == CURLUE_OK;
    };
    QString readHost;
    QString readZone;
    QString readPort;
    // Without flags curl reports only a port written in the URL, which is why SmtpUrlOfHost writes
    // it even when it is the default.
    if (!part(CURLUPART_HOST, readHost) || !part(CURLUPART_PORT, readPort) || readPort != QString::number(port))
        return false;
    if (!host.startsWith(u'['))
        return readHost == host;
    const QString inner = host.mid(1, host.size() - 2);
    const qsizetype percent = inner.indexOf(u'%');
    const QString zone = percent >= 0 ? inner.mid(percent + 1) : QString();
    // A missing zone is an error only when the setting had one: "[::1]" passes here without.
    if (!part(CURLUPART_ZONEID, readZone) && !zone.isEmpty())
        return false;
    // curl may write the address in a form of its own: compare addresses.
    if (!readHost.startsWith(u'[') || !readHost.endsWith(u']'))
        return false;
    // "[0:0:0:0:0:0:0:1]" and "[::1]" are equal as addresses though not as text. The zone is cut
    // off first and compared separately.
    const QHostAddress read(readHost.mid(1, readHost.size() - 2));
    const QHostAddress made(inner.left(percent >= 0 ? percent : inner.size()));
    return !read.isNull() && read == made && readZone == zone;
}

// Watches the commands that go out: a STARTTLS sent and answered means the
// rest of the session was encrypted.
int WatchCommands(CURL*, curl_infotype type, char* data, size_t size, void* sent)
{
    // Outgoing commands arrive as CURLINFO_HEADER_OUT; the mail's content comes under another
    // type, so the word in a mail text does not count.
    if (type == CURLINFO_HEADER_OUT && QByteArrayView(data, qsizetype(size)).startsWith("STARTTLS"))
        *static_cast<bool*>(sent) = true;
    return 0;
}

} // namespace

QString SmtpUrlOfHost(const QString& hostSetting)
{
    const QString setting = hostSetting.trimmed();
    if (setting.isEmpty())
        return {};
    // These characters would end the host part of the URL or give it a user, path, query or
    // fragment.
    for (QChar c : setting)
        if (c.isSpace() || c.unicode() < 0x20 || c == u'/' || c == u'@' || c == u'?' || c == u'#')
            return {};
    QString host = setting;
    QString port;
    if (setting.startsWith(u'[')) {
        const qsizetype close = setting.indexOf(u']');
        if (close < 0)
            return {};
        // "[2001:db8::1]:587" splits into the host "[2001:db8::1]" and the rest ":587"; anything
        // but a colon after the bracket is refused.
        host = setting.left(close + 1);
        const QString rest = setting.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return {};
            port = rest.mid(1);
        }
    } else if (setting.count(u':') == 1) {
        host = setting.section(u':', 0, 0);
        port = setting.section(u':', 1);
    } else if (setting.count(u':') > 1) {
        // Without brackets all the colons belong to the address, so "2001:db8::1:587" is an
        // address and not a port 587. A port needs the bracketed form.
        host = u'[' + setting + u']'; // a bare IPv6 address
    }
    int number = 25;
    if (!port.isNull()) {
        bool ok = false;
        number = port.toInt(&ok);
        // toInt would accept "+25", hence the separate test for the sign.
        if (!ok || number < 1 || number > 65535 || port.startsWith(u'+'))
            return {};
    }
    if (!IsValidSmtpHost(host))
        return {};
    const QString scheme = number == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp");
    // In a URL the "%" before a zone is written "%25".
    const QString url = scheme + QStringLiteral("://") + QString(host).replace(u'%', QStringLiteral("%25")) + u':' +
                        QString::number(number);
    return CurlReadsSmtpUrl(url, host, number) ? url : QString();
}

bool IsLoopbackSmtpUrl(const QString& url)
{
    const QString host = QUrl(url).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QStringList SplitMailAddresses(const QString& text)
{
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString& part : text.split(separators)) {
        const QString address = HeaderSafe(part).trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

QString MailboxOf(const QString& address)
{
    // The last pair of brackets counts. Without a closed pair the whole text is taken as the
    // mailbox.
    const qsizetype open = address.lastIndexOf(u'<');
    const qsizetype close = address.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return address.mid(open + 1, close - open - 1).trimmed();
    return address.trimmed();
}

QString HeaderSafe(const QString& text)
{
    // A line break inside a header value would begin a new header line. Each character is replaced
    // by one blank, so the length stays and CR LF becomes two blanks.
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar(0x85))
            c = u' ';
    return out;
}

QString EncodeHeaderText(const QString& text)
{
    if (IsAscii(text))
        return text;
    // Encoded words of at most 75 characters, each holding whole characters:
    // 45 bytes of UTF-8 give 60 of base64 inside "=?UTF-8?B?...?=".
    QStringList words;
    QByteArray chunk;
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        const char32_t c = code;
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        // The test comes before the character is added, so its bytes are never split. Thirty "ä"
        // of 2 bytes each give a word of 22 (44 bytes, since 46 would exceed 45) and one of 8.
        if (chunk.size() + bytes.size() > 45) {
            words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
    // Mail readers drop the blank between two adjacent encoded words, so the text joins up again.
    return words.join(u' ');
}

QString NoRecipientMessage()
{
    return QStringLiteral("The mail has no recipient.");
}

QStringList ExistingAttachments(const QString& field)
{
    QStringList out;
    // Unlike the hand-over's reading, an empty name does not end the list: "a;;b" checks both a
    // and b. Names that are not existing files, folders included, are dropped without a message.
    for (const QString& part : field.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && QFileInfo(name).isFile())
            out << name;
    }
    return out;
}

// Blocks for the whole transfer, so it belongs on a worker thread. The request is taken by value
// because the missing date and message ID are filled in here. Failures come back in Error, not as
// exceptions of its own.
TSmtpResult SendSmtpMail(TSmtpRequest request, const std::atomic_bool* cancel)
{
    TSmtpResult result;
    if (request.Url.isEmpty()) {
        result.Error = QStringLiteral("The SMTP server setting is not a valid host name.");
        return result;
    }
    // All three lists go into the envelope, so a mail with only blind copies can be sent.
    const QStringList recipients = request.To + request.Cc + request.Bcc;
    if (recipients.isEmpty()) {
        result.Error = NoRecipientMessage();
        return result;
    }
    if (request.Date.isEmpty())
        request.Date = QDateTime::currentDateTime().toString(Qt::RFC2822Date);
    if (request.MessageId.isEmpty()) {
        QString domain = MailboxOf(request.From).section(u'@', 1);
        if (domain.isEmpty())
            domain = QStringLiteral("localhost");
        request.MessageId =
            u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + HeaderSafe(domain).remove(u' ') + u'>';
    }

    InitCurlOnce();
    TCurlCleanup c;
    c.Curl = curl_easy_init();
    if (!c.Curl) {
        result.Error = QStringLiteral("The mail transfer could not be set up.");
        return result;
    }
    CURL* curl = c.Curl;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // curl copies the strings given to its options, so these temporaries may end with the line.
    // The lists, the mime structure and the error buffer are not copied and must outlast the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps curl from using signals for its timeouts, which must not happen in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Required fails with CURLE_USE_SSL_FAILED when the server offers no TLS, while the other
    // setting goes on unencrypted.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(request.Tls == TSmtpTls::Required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // Certificate and host name are checked in the optional mode too: once TLS is being set up, a
    // bad certificate ends the send and does not fall back to plain text.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.CaFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(request.CaFile).constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops taking data ends the send instead of hanging it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte per second for 120 seconds ends the send. There is no limit on the total
    // time, so a large mail on a slow line can finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
    if (!request.Login.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.Login.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.Password.toUtf8().constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, EnvelopeAddress(request.From).constData());
    for (const QString& r : recipients)
        c.Recipients = curl_slist_append(c.Recipients, EnvelopeAddress(r).constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, c.Recipients);

    // The headers: the blind copies stay out of them.
    const auto header = [&c](const QString& line) { c.Headers = curl_slist_append(c.Headers, line.toUtf8().constData()); };
    header(QStringLiteral("Date: ") + request.Date);
    header(QStringLiteral("From: ") + HeaderAddress(request.From));
    // Without a To address the header holds an empty group, which is valid syntax and does not
    // reveal who receives the mail.
    if (!request.To.isEmpty())
        header(QStringLiteral("To: ") + HeaderAddressList(request.To));
    else
        header(QStringLiteral("To: undisclosed-recipients:;"));
    if (!request.Cc.isEmpty())
        header(QStringLiteral("Cc: ") + HeaderAddressList(request.Cc));
    // Line breaks go before the encoding; afterwards they would be hidden inside the encoded words
    // and return when the subject is decoded.
    header(QStringLiteral("Subject: ") + EncodeHeaderText(HeaderSafe(request.Subject)));
    header(QStringLiteral("Message-ID: ") + request.MessageId);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, c.Headers);

    // The body comes first and the attachments follow in their order; curl writes the multipart
    // headers and boundaries itself.
    c.Mime = curl_mime_init(curl);
    curl_mimepart* body = curl_mime_addpart(c.Mime);
    const QByteArray bodyBytes = request.Body.toUtf8();
    curl_mime_data(body, bodyBytes.constData(), size_t(bodyBytes.size()));
    curl_mime_type(body, "text/plain; charset=utf-8");
    // Quoted-printable keeps the lines short and in ASCII, whatever the body holds.
    curl_mime_encoder(body, "quoted-printable");
    for (const QString& file : request.Attachments) {
        curl_mimepart* part = curl_mime_addpart(c.Mime);
        // curl reads the file's content only during the transfer, so the file must stay in place
        // until the send has ended.
        if (curl_mime_filedata(part, QFile::encodeName(file).constData()) != CURLE_OK) {
            result.Error = QStringLiteral("The attachment %1 could not be read.").arg(file);
            return result;
        }
        // Set after curl_mime_filedata, which gives the part the plain file name; this puts the
        // encoded one in its place.
        curl_mime_filename(part, EncodeHeaderText(HeaderSafe(QFileInfo(file).fileName())).toUtf8().constData());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, c.Mime);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);

    bool startTlsSent = false;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &WatchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &startTlsSent);
    // The debug function is called only in verbose mode, and with it set curl prints nothing to
    // standard error.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    if (cancel) {
        // The callback runs only while NOPROGRESS is 0. The cast removes const for curl's untyped
        // pointer; CancelCheck only reads the flag.
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CancelCheck);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool*>(cancel));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.Ok = true;
        result.Encrypted = request.Url.startsWith(QLatin1String("smtps://")) || startTlsSent;
        return result;
    }
    // The error buffer has the more exact text but can be empty; then curl's general text for the
    // code is used.
    QString text = QString::fromUtf8(errorText).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    // The password is never part of curl's texts; this makes sure of it.
    if (!request.Password.isEmpty())
        text.replace(request.Password, QStringLiteral("***"));
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        result.Error = QStringLiteral("The server offers no encrypted connection (STARTTLS): ") + text;
        break;
    case CURLE_LOGIN_DENIED:
        result.Error = QStringLiteral("The server refused the login: ") + text;
        break;
    default:
        result.Error = text;
        break;
    }
    return result;
}

TSmtpSender::TSmtpSender(QObject* parent) : QObject(parent)
{
    // Done here so that the set-up is normally complete before a worker thread exists.
    InitCurlOnce();
}

TSmtpSender::~TSmtpSender()
{
    // Disconnecting comes first, so that the finished handler does not touch a sender being
    // destroyed. The wait then lasts until curl next asks CancelCheck, and the thread is deleted
    // here because that handler no longer does it.
    if (m_thread) {
        m_thread->disconnect(this);
        if (m_cancel)
            m_cancel->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

bool TSmtpSender::Running() const
{
    return m_thread != nullptr;
}

bool TSmtpSender::Start(TSmtpRequest request)
{
    if (m_thread)
        return false;
    // The worker's function holds the flag and the result too, so neither depends on the sender's
    // members. Each send gets a flag of its own, starting at false.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<TSmtpResult>();
    // Only the worker writes the result, and it is read after the thread has finished, so it needs
    // no lock. The lambda is mutable so that the request can be moved out of it.
    m_thread = QThread::create([request = std::move(request), cancel = m_cancel, result]() mutable {
        *result = SendSmtpMail(std::move(request), cancel.get());
    });
    // With the sender as context the handler runs in the sender's thread, which therefore needs a
    // running event loop.
    connect(m_thread, &QThread::finished, this, [this, result] {
        QThread* thread = m_thread;
        // Cleared before the signal goes out, so that a slot finds Running() false and may call
        // Start again at once.
        m_thread = nullptr;
        thread->deleteLater();
        emit Finished(*result);
    });
    m_thread->start();
    return true;
}
