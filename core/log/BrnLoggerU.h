#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

// The program's two log files in the data folder:
//   Logs/Errors.log  one multi-line entry for every error a handler reports;
//   Logs/Debug.log   one line per trace call while the general preference
//                    "DebugMode" is on (callers test it, the logger does not).
// Both are 8-bit text in the ANSI code page with CR LF line ends. Every entry
// opens its file, appends one block and closes it again, so other programs can
// read the files while the program runs.
//
// Workers log too. An error entry made on a worker thread is handed to the
// user-interface thread and made there whole (hook, then write), because the
// hook and the logger's own failure message show dialogs. Debug lines are
// written from any thread, one at a time.
class TBrnLogger : public QObject
{
    Q_OBJECT

public:
    // Asked before an error entry is written, on the user-interface thread;
    // setting doLog to false drops the entry.
    using TLogErrorEvent = std::function<void(TBrnLogger* sender, const QString& exceptionClass,
                                              const QString& message, const QString& methodName, bool& doLog)>;
    // Shows the logger's own failure message (text and caption; the caption
    // may be empty) on the user-interface thread. The program installs its
    // dialogs service here; without one the failure goes to qWarning.
    using TMessageFunction = std::function<void(const QString& text, const QString& caption)>;

    // The text of the failure message, kept as the program has always shown it.
    static constexpr const char* FailureText = "Logger Error in <logError>";

    // Create it on the user-interface thread. The first logger becomes the
    // program's BrnLogger until it goes.
    TBrnLogger();
    ~TBrnLogger() override;

    // Sets the file names from the data folder, creates Logs/ when it is
    // missing and Errors.log with its header when that is missing. Returns
    // false when any of that failed; it never throws (a library whose
    // initialisation must fail then throws itself).
    bool SetupLogFiles();

    // Creates (or empties) a log file and writes its header. False on failure.
    bool CreateErrorLog();
    bool CreateDebugLog();

    // Writes one error entry. kind (0 warning, 1 error, 2 information) and the
    // two options are taken from the callers and do not change the entry.
    // Safe from any thread; never throws.
    void LogError(const QString& message, const QString& exceptionClass, const QString& className,
                  const QString& methodName, const QDateTime& time = QDateTime::currentDateTime(),
                  int kind = 1, bool option1 = true, bool option2 = true);

    // An error entry for a caught exception: its type's name is the entry's
    // exception class.
    void LogException(const std::exception& error, const QString& className, const QString& methodName);

    // Writes one debug line. Safe from any thread; never throws.
    void LogDebug(const QString& message, const QString& methodName, const QString& className);

    QString ErrorLogFile() const;
    QString DebugLogFile() const;

    // Set and read on the user-interface thread.
    TLogErrorEvent OnLogError;
    void SetMessageFunction(TMessageFunction function);

    // The bytes of one entry or line as they go into the file (for the tests
    // and for anyone who shows a log).
    static QByteArray ErrorEntry(const QString& message, const QString& exceptionClass, const QString& className,
                                 const QString& methodName, const QDateTime& time);
    static QByteArray DebugLine(const QString& message, const QString& methodName, const QString& className,
                                const QTime& time);
    static QByteArray Header(const char* title, const QDateTime& time);

private:
    void WriteErrorEntry(const QString& message, const QString& exceptionClass, const QString& className,
                         const QString& methodName, const QDateTime& time);
    void ReportFailure(const QString& caption);
    bool OnUiThread() const;

    mutable std::mutex m_lock; // file names and the debug log
    QString m_errorLogFile;
    QString m_debugLogFile;
    TMessageFunction m_message;
    bool m_failureShowing = false; // only ever touched on the user-interface thread
};

// A type's readable name ("EBrnStreamError"), for error entries.
QString ExceptionClassName(const std::exception& error);

// The program's logger while one exists, else nullptr.
extern TBrnLogger* BrnLogger;
