/*
 * Writes an error log and a debug log, both in the system code page. Error entries are written on
 * the logger's own thread: a call from another thread is queued there, and the OnLogError hook may
 * then refuse the entry. Debug lines are written at once on the calling thread, under m_lock,
 * which also guards the two file names. Both paths create a missing log before appending and end
 * in ReportFailure when writing fails, which shows its message on the logger's thread.
 */
#include "core/log/BrnLoggerU.h"

#include "core/routines/BrnRoutines.h"
#include "core/text/DateTimeFormat.h"
#include "platform/codepage/CodePage.h"
#include "platform/posix/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <typeinfo>

TBrnLogger* BrnLogger = nullptr;

namespace {

constexpr QStringView kCrLf = u"\r\n";
// A continued debug line starts under the message column.
constexpr QStringView kContinuation = u"\r\n            ... ............... ... ............... ....... ";

QByteArray ToAnsi(QStringView text)
{
    return TCodePage::System().Encode(text);
}

// A name cut to 15 characters or padded with dots to 15.
QString Fit15(const QString& name)
{
    return name.size() >= 15 ? name.left(15) : name + QString(15 - name.size(), u'.');
}

// Appends the bytes to the end of an existing file in one write; an entry the
// disk takes only in part is taken back, so that the log holds whole entries.
bool AppendToFile(const QString& fileName, const QByteArray& bytes)
{
    // Opened without O_CREAT, so a missing file fails here; the callers create the log with its
    // header first.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The size before the write is what a partly written entry is cut back to. If it cannot be
    // read, nothing is cut.
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal arrived before any byte was written, so the same piece is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, otherwise the loop could turn forever without progress.
        if (n <= 0) {
            if (sized && done > 0)
                (void)::ftruncate(fd, before.st_size);
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only on closing, so the result of close counts.
    return ::close(fd) == 0;
}

// Creates the file, or replaces it, with the bytes, whole.
bool CreateWithContent(const QString& fileName, const QByteArray& bytes)
{
    return WriteWholeFile(fileName, bytes);
}

} // namespace

QString ExceptionClassName(const std::exception& error)
{
    // Through a reference to a polymorphic class typeid gives the thrown object's real type, not
    // std::exception.
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter.
    // "St13runtime_error" becomes "std::runtime_error"; if demangling fails, the mangled name is
    // used.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

TBrnLogger::TBrnLogger()
{
    if (!BrnLogger)
        BrnLogger = this;
}

TBrnLogger::~TBrnLogger()
{
    if (BrnLogger == this)
        BrnLogger = nullptr;
}

// Compares with the thread the logger object belongs to, so the logger has to live on the UI
// thread for the answer to fit the name.
bool TBrnLogger::OnUiThread() const
{
    return QThread::currentThread() == thread();
}

// Sets both paths even when the folder cannot be made, but creates only the error log; the debug
// log comes into being with its first line. An existing error log is kept and appended to.
bool TBrnLogger::SetupLogFiles()
{
    const QString logs = GetAppDataFolder() + QStringLiteral("Logs/");
    {
        // The lock ends with this block because ErrorLogFile below takes it again.
        std::lock_guard lock(m_lock);
        m_errorLogFile = logs + QStringLiteral("Errors.log");
        m_debugLogFile = logs + QStringLiteral("Debug.log");
    }
    if (!QDir().mkpath(logs))
        return false;
    if (QFileInfo::exists(ErrorLogFile()))
        return true;
    return CreateErrorLog();
}

QString TBrnLogger::ErrorLogFile() const
{
    std::lock_guard lock(m_lock);
    return m_errorLogFile;
}

QString TBrnLogger::DebugLogFile() const
{
    std::lock_guard lock(m_lock);
    return m_debugLogFile;
}

void TBrnLogger::SetMessageFunction(TMessageFunction function)
{
    m_message = std::move(function);
}

// The title line is followed by two empty lines.
QByteArray TBrnLogger::Header(const char* title, const QDateTime& time)
{
    const QString header = QString::fromLatin1(title) + u' ' + FormatDefaultDateTime(time) + kCrLf + kCrLf + kCrLf;
    return ToAnsi(header);
}

bool TBrnLogger::CreateErrorLog()
{
    const QString file = ErrorLogFile();
    return !file.isEmpty() && CreateWithContent(file, Header("Error log Created", QDateTime::currentDateTime()));
}

bool TBrnLogger::CreateDebugLog()
{
    const QString file = DebugLogFile();
    return !file.isEmpty() && CreateWithContent(file, Header("Debug log Created", QDateTime::currentDateTime()));
}

// The message appears twice, after the exception class and again on its own line; an empty line
// closes the entry.
QByteArray TBrnLogger::ErrorEntry(const QString& message, const QString& exceptionClass, const QString& className,
                                  const QString& methodName, const QDateTime& time)
{
    QString entry;
    entry += exceptionClass + QStringLiteral(" - ") + message + kCrLf;
    entry += QStringLiteral("Message  : ") + message + kCrLf;
    entry += QStringLiteral("Class    : ") + className + kCrLf;
    entry += QStringLiteral("Method   : ") + methodName + kCrLf;
    entry += QStringLiteral("Time     : ") + FormatDefaultDateTime(time) + kCrLf;
    entry += kCrLf;
    return ToAnsi(entry);
}

QByteArray TBrnLogger::DebugLine(const QString& message, const QString& methodName, const QString& className,
                                 const QTime& time)
{
    // Every line break of the message continues under the message column; a
    // lone LF or CR counts as a break as well as CR LF.
    QString text;
    text.reserve(message.size() + 64);
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one break by skipping its LF, so "a", CR, LF, "b" gives one
            // continuation, while LF followed by CR gives two.
            if (c == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n')
                ++i;
            text += kContinuation;
            continue;
        }
        text += c;
    }
    // The line break stands before the line, not after it, so the file ends without one.
    // kContinuation repeats these column widths, so a change here needs the same change there.
    const QString line = kCrLf + FormatDebugTime(time) + QStringLiteral("... ") + Fit15(className) + QStringLiteral(" ... ") +
                   Fit15(methodName) + QStringLiteral(" ....... ") + text;
    return ToAnsi(line);
}

void TBrnLogger::LogError(const QString& message, const QString& exceptionClass, const QString& className,
                          const QString& methodName, const QDateTime& time, int kind, bool option1, bool option2)
{
    Q_UNUSED(kind);
    Q_UNUSED(option1);
    Q_UNUSED(option2);
    // On the logger's thread the entry has been handled when the call returns. From elsewhere it
    // waits for that thread's event loop, so it may land after entries with a later time.
    if (OnUiThread()) {
        WriteErrorEntry(message, exceptionClass, className, methodName, time);
        return;
    }
    // The entry keeps the time of the call. A logger that goes before the
    // entry arrives takes the entry with it.
    QMetaObject::invokeMethod(
        this, [this, message, exceptionClass, className, methodName, time] {
            WriteErrorEntry(message, exceptionClass, className, methodName, time);
        },
        Qt::QueuedConnection);
}

void TBrnLogger::LogException(const std::exception& error, const QString& className, const QString& methodName)
{
    // Text and class name are taken out of the exception here, because a queued entry may be
    // written after the exception is gone.
    LogError(QString::fromLocal8Bit(error.what()), ExceptionClassName(error), className, methodName);
}

void TBrnLogger::WriteErrorEntry(const QString& message, const QString& exceptionClass, const QString& className,
                                 const QString& methodName, const QDateTime& time)
{
    // This may run from a queued call, and an exception must not escape into Qt's event loop, so
    // those from the hook are caught as well.
    try {
        const QByteArray entry = ErrorEntry(message, exceptionClass, className, methodName, time);
        bool doLog = true;
        // The hook runs before any file is touched and stops the entry by setting doLog to false.
        if (OnLogError)
            OnLogError(this, exceptionClass, message, methodName, doLog);
        if (!doLog)
            return;
        if (ErrorLogFile().isEmpty())
            SetupLogFiles();
        const QString file = ErrorLogFile();
        // Covers a log deleted while the program runs. The result needs no check, since the append
        // below fails if the file is still missing.
        if (!QFileInfo::exists(file))
            CreateErrorLog();
        if (!AppendToFile(file, entry))
            ReportFailure(QStringLiteral("Logger Error"));
    } catch (...) {
        ReportFailure(QStringLiteral("Logger Error"));
    }
}

void TBrnLogger::LogDebug(const QString& message, const QString& methodName, const QString& className)
{
    try {
        const QByteArray line = DebugLine(message, methodName, className, QTime::currentTime());
        bool written = false;
        {
            // Held from the existence test to the append: otherwise two threads could both find
            // the file missing, and the second creation would wipe out the first thread's line.
            std::lock_guard lock(m_lock);
            // The member is used directly because DebugLogFile would take the lock a second time.
            if (m_debugLogFile.isEmpty())
                m_debugLogFile = GetAppDataFolder() + QStringLiteral("Logs/Debug.log");
            const QString file = m_debugLogFile;
            bool ready = QFileInfo::exists(file);
            if (!ready)
                ready = CreateWithContent(file, Header("Debug log Created", QDateTime::currentDateTime()));
            written = ready && AppendToFile(file, line);
        }
        // Reported after the lock is released, so a message function that logs or asks for a file
        // name does not meet a held lock.
        if (!written)
            ReportFailure(QString());
    } catch (...) {
        ReportFailure(QString());
    }
}

void TBrnLogger::ReportFailure(const QString& caption)
{
    // Passing the call on keeps m_failureShowing on a single thread, so it needs no lock.
    if (!OnUiThread()) {
        QMetaObject::invokeMethod(this, [this, caption] { ReportFailure(caption); }, Qt::QueuedConnection);
        return;
    }
    // One message at a time: a failing log must not stack up dialogs.
    if (m_failureShowing)
        return;
    // A message function that shows a dialog may run an event loop in which further failures
    // arrive; they find the flag set and are dropped.
    m_failureShowing = true;
    const QString text = QString::fromLatin1(FailureText);
    try {
        if (m_message)
            m_message(text, caption);
        else
            qWarning("%s", qPrintable(text));
    } catch (...) {
    }
    // Reached even when the message function throws, as the exception is swallowed above; a flag
    // left set would silence every later failure.
    m_failureShowing = false;
}
