/*
 * Checks the logger's exact output bytes, its handling of missing files and failures, and its use
 * from several threads. The layout tests call the static formatters with fixed times. The other
 * tests write through a logger into a temporary data folder and read the files back, often using
 * those same formatters to build the expected bytes. Messages the logger would show are collected
 * in a list, so a test can also require that there were none. Entries from worker threads reach
 * the files only once the test's own thread processes its events.
 */
#include "core/log/BrnLoggerU.h"

#include "core/routines/BrnRoutines.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Opened without text mode, so the CR LF pairs that the layout checks depend on are kept. A file
// that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BrnLoggerTest : public TempFoldersTest
{
protected:
    void SetUp() override
    {
        TempFoldersTest::SetUp();
        // Each test has its own temporary folder, so a data folder remembered from an earlier test
        // has to be dropped before the logger is created.
        ClearDataFolderCache();
        m_logger = std::make_unique<TBrnLogger>();
        // Each message is kept as "text|caption". The lambda holds this, so the logger must not
        // call it after the fixture is gone.
        m_logger->SetMessageFunction([this](const QString& text, const QString& caption) {
            m_messages << text + u'|' + caption;
        });
    }
    void TearDown() override
    {
        // The logger goes first, while its folder and the message list still exist; the base class
        // is torn down last.
        m_logger.reset();
        ClearDataFolderCache();
        TempFoldersTest::TearDown();
    }

    // Ends in "/", so file names can be appended directly; a test that needs the folder's own name
    // chops the last character.
    QString Logs() const { return Folders().DataDir() + u"Logs/"_qs; }

    std::unique_ptr<TBrnLogger> m_logger;
    QStringList m_messages;
};

// The time is optional because a header made at exactly midnight has only the date. The three line
// breaks end the title and leave two blank lines.
const QRegularExpression kHeader(uR"(^(Error|Debug) log Created \d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?\r\n\r\n\r\n$)"_qs);

} // namespace

TEST(BrnLoggerLayout, ErrorEntryBytes)
{
    // Hour, minute and second differ, and 5 March is written 05/03/2024, so a swap of day and
    // month would show.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(TBrnLogger::ErrorEntry(u"File not found"_qs, u"EBrnStreamError"_qs, u"TBrnMemo"_qs, u"LoadFile"_qs, time),
              QByteArray("EBrnStreamError - File not found\r\n"
                         "Message  : File not found\r\n"
                         "Class    : TBrnMemo\r\n"
                         "Method   : LoadFile\r\n"
                         "Time     : 05/03/2024 14:07:09\r\n"
                         "\r\n"));
    // At exactly midnight the time is left out; characters outside the ANSI
    // code page become "?".
    const QDateTime midnight(QDate(2023, 12, 31), QTime(0, 0));
    // The two UTF-8 bytes of the accented letter become the single byte E9. The three bytes of the
    // next character are one character, so they give one "?", not three.
    EXPECT_EQ(TBrnLogger::ErrorEntry(QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD"), u"E"_qs, u"C"_qs, u"M"_qs, midnight),
              QByteArray("E - caf\xE9 ?\r\nMessage  : caf\xE9 ?\r\nClass    : C\r\nMethod   : M\r\n"
                         "Time     : 31/12/2023\r\n\r\n"));
    EXPECT_EQ(TBrnLogger::Header("Error log Created", midnight), QByteArray("Error log Created 31/12/2023\r\n\r\n\r\n"));
}

TEST(BrnLoggerLayout, DebugLineBytes)
{
    const QTime time(9, 5, 3, 7);
    // The line break comes first, so an entry never ends with one. The class is printed before the
    // method, although the arguments come the other way round. A continuation line has 12 blanks
    // in place of the time and dots in place of the names, which keeps the message column aligned.
    EXPECT_EQ(TBrnLogger::DebugLine(u"first\r\nsecond"_qs, u"LoadFile"_qs, u"TBrnMemo"_qs, time),
              QByteArray("\r\n09:05:03:007... TBrnMemo....... ... LoadFile....... ....... first"
                         "\r\n            ... ............... ... ............... ....... second"));
    // Names are cut or padded to 15 characters.
    EXPECT_EQ(TBrnLogger::DebugLine(u"m"_qs, u"abc"_qs, u"TTwentyCharacterName"_qs, time),
              QByteArray("\r\n09:05:03:007... TTwentyCharacte ... abc............ ....... m"));
    // A lone LF is a line break too.
    EXPECT_EQ(TBrnLogger::DebugLine(u"a\nb"_qs, u"M"_qs, u"C"_qs, time),
              TBrnLogger::DebugLine(u"a\r\nb"_qs, u"M"_qs, u"C"_qs, time));
}

TEST_F(BrnLoggerTest, SetupCreatesTheFolderAndTheErrorLogOnly)
{
    // Makes sure the folder is absent beforehand, so that its existence later is the work of
    // SetupLogFiles.
    ASSERT_FALSE(QDir(Logs()).exists());
    EXPECT_TRUE(m_logger->SetupLogFiles());
    EXPECT_EQ(m_logger->ErrorLogFile(), Logs() + u"Errors.log"_qs);
    EXPECT_EQ(m_logger->DebugLogFile(), Logs() + u"Debug.log"_qs);
    EXPECT_TRUE(kHeader.match(QString::fromLatin1(ReadAll(Logs() + u"Errors.log"_qs))).hasMatch());
    EXPECT_FALSE(QFile::exists(Logs() + u"Debug.log"_qs));

    // A second start keeps the existing log.
    QFile::resize(Logs() + u"Errors.log"_qs, 5);
    EXPECT_TRUE(m_logger->SetupLogFiles());
    // The log was cut to 5 bytes, so an unchanged size shows that the second start neither rewrote
    // the file nor added a header.
    EXPECT_EQ(QFile(Logs() + u"Errors.log"_qs).size(), 5);

    // The debug log is created by its first entry, with a header of its own.
    m_logger->LogDebug(u"hello"_qs, u"Method"_qs, u"Class"_qs);
    const QByteArray debug = ReadAll(Logs() + u"Debug.log"_qs);
    // The 6 is the length of the three CR LF pairs, so the left part keeps the complete header and
    // the rest starts with the entry's own leading line break.
    const qsizetype headerEnd = debug.indexOf("\r\n\r\n\r\n") + 6;
    EXPECT_TRUE(kHeader.match(QString::fromLatin1(debug.left(headerEnd))).hasMatch());
    EXPECT_TRUE(QRegularExpression(uR"(^\r\n\d\d:\d\d:\d\d:\d{3}\.\.\. Class.{10} \.\.\. Method.{9} \.{7} hello$)"_qs)
                    .match(QString::fromLatin1(debug.mid(headerEnd)))
                    .hasMatch())
        << debug.constData();
}

TEST_F(BrnLoggerTest, EntriesAppendAndADeletedLogStartsAfresh)
{
    ASSERT_TRUE(m_logger->SetupLogFiles());
    const QString file = m_logger->ErrorLogFile();
    const QByteArray header = ReadAll(file);
    const QDateTime time(QDate(2024, 1, 2), QTime(3, 4, 5));
    m_logger->LogError(u"one"_qs, u"E1"_qs, u"C"_qs, u"M"_qs, time);
    // Spelling out the last three arguments leaves the bytes of the entry unchanged.
    m_logger->LogError(u"two"_qs, u"E2"_qs, u"C"_qs, u"M"_qs, time, 0, false, false);
    EXPECT_EQ(ReadAll(file), header + TBrnLogger::ErrorEntry(u"one"_qs, u"E1"_qs, u"C"_qs, u"M"_qs, time) +
                                 TBrnLogger::ErrorEntry(u"two"_qs, u"E2"_qs, u"C"_qs, u"M"_qs, time));

    ASSERT_TRUE(QFile::remove(file));
    // LogError creates the missing file again, header included, without another call to
    // SetupLogFiles.
    m_logger->LogError(u"three"_qs, u"E3"_qs, u"C"_qs, u"M"_qs, time);
    const QByteArray fresh = ReadAll(file);
    const QByteArray entry = TBrnLogger::ErrorEntry(u"three"_qs, u"E3"_qs, u"C"_qs, u"M"_qs, time);
    ASSERT_TRUE(fresh.endsWith(entry));
    // The new header carries the current time, so it can only be matched by pattern, while the
    // entry has a fixed time and is compared byte for byte.
    EXPECT_TRUE(kHeader.match(QString::fromLatin1(fresh.left(fresh.size() - entry.size()))).hasMatch());
    EXPECT_TRUE(m_messages.isEmpty());

    // A caught exception is logged under its type's name.
    m_logger->LogException(std::invalid_argument("bad"), u"TPage"_qs, u"Open"_qs);
    // The type appears under its readable C++ name, and the exception's text fills both the first
    // line and the Message line. The comparison stops before Time, which is not fixed here.
    EXPECT_TRUE(ReadAll(file).contains("std::invalid_argument - bad\r\nMessage  : bad\r\nClass    : TPage\r\n"));
}

TEST_F(BrnLoggerTest, HookCanSuppressAnEntry)
{
    ASSERT_TRUE(m_logger->SetupLogFiles());
    const QString file = m_logger->ErrorLogFile();
    QStringList asked;
    // The hook runs before anything is written. doLog arrives as true, and setting it to false
    // drops the entry.
    m_logger->OnLogError = [&](TBrnLogger* sender, const QString& exceptionClass, const QString& message,
                               const QString& methodName, bool& doLog) {
        EXPECT_EQ(sender, m_logger.get());
        EXPECT_TRUE(doLog);
        asked << exceptionClass + u'/' + message + u'/' + methodName;
        doLog = !exceptionClass.contains(u"ERegExpr"_qs);
    };
    const QByteArray before = ReadAll(file);
    m_logger->LogError(u"bad pattern"_qs, u"ERegExpr"_qs, u"THighlighter"_qs, u"Apply"_qs);
    EXPECT_EQ(ReadAll(file), before);
    // The hook was asked exactly once, so the unchanged file is due to its answer and not to a
    // call that never reached it.
    EXPECT_EQ(asked, QStringList{u"ERegExpr/bad pattern/Apply"_qs});

    // A suppressed entry does not bring a missing log back either.
    ASSERT_TRUE(QFile::remove(file));
    m_logger->LogError(u"bad pattern"_qs, u"ERegExpr"_qs, u"THighlighter"_qs, u"Apply"_qs);
    EXPECT_FALSE(QFile::exists(file));
    m_logger->LogError(u"kept"_qs, u"EOther"_qs, u"C"_qs, u"M"_qs);
    EXPECT_TRUE(ReadAll(file).contains("EOther - kept"));
}

TEST_F(BrnLoggerTest, FailuresShowOneMessageAndLoseOnlyTheEntry)
{
    // The data folder's Logs cannot be created: a file is in its way.
    QFile blocker(Logs().chopped(1));
    // Without its trailing slash the Logs path names a plain file, which prevents a folder of that
    // name from being created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep me");
    blocker.close();

    EXPECT_FALSE(m_logger->SetupLogFiles());
    m_logger->LogError(u"lost"_qs, u"E"_qs, u"C"_qs, u"M"_qs);
    m_logger->LogDebug(u"lost"_qs, u"M"_qs, u"C"_qs);
    // Three calls fail but only two messages appear. Their text is the same and only the captions
    // differ, one being empty. The whole list is compared, so their order counts too.
    EXPECT_EQ(m_messages, (QStringList{u"Logger Error in <logError>|Logger Error"_qs, u"Logger Error in <logError>|"_qs}));
    EXPECT_EQ(ReadAll(Logs().chopped(1)), QByteArray("keep me"));

    // A hook that throws costs the entry, not the program.
    m_messages.clear();
    m_logger->OnLogError = [](TBrnLogger*, const QString&, const QString&, const QString&, bool&) {
        throw std::runtime_error("hook failed");
    };
    m_logger->LogError(u"lost"_qs, u"E"_qs, u"C"_qs, u"M"_qs);
    // The exception must not leave LogError; it ends there as a single message.
    EXPECT_EQ(m_messages, QStringList{u"Logger Error in <logError>|Logger Error"_qs});
}

TEST_F(BrnLoggerTest, WorkersLogThroughTheUserInterfaceThread)
{
    ASSERT_TRUE(m_logger->SetupLogFiles());
    // The test's own thread plays the user-interface thread: the logger was created on it in
    // SetUp, and it processes the events below.
    QThread* uiThread = QThread::currentThread();
    // Needs no lock, because the hook runs only on this thread, and only after the workers have
    // been joined.
    std::vector<QThread*> hookThreads;
    m_logger->OnLogError = [&](TBrnLogger*, const QString&, const QString&, const QString&, bool&) {
        hookThreads.push_back(QThread::currentThread());
    };
    const QDateTime time(QDate(2024, 6, 1), QTime(12, 0, 1));

    // Must stay below 10, since the pattern for the debug lines accepts a single digit as the
    // thread number.
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([this, t, time] {
            m_logger->LogError(QStringLiteral("worker %1").arg(t), u"E"_qs, u"TWorker"_qs, u"Run"_qs, time);
            for (int i = 0; i < kLines; ++i)
                m_logger->LogDebug(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(100, u'x')),
                                   u"Run"_qs, u"TWorker"_qs);
        });
    for (std::thread& worker : workers)
        worker.join();
    // Nothing is written until the user-interface thread takes the entries.
    EXPECT_TRUE(hookThreads.empty());
    // All workers have finished by now, so their entries are already waiting and this one call
    // delivers them.
    QCoreApplication::processEvents();

    // Only errors reach the hook: 8 calls, one for each worker, and none for the 1600 debug lines.
    ASSERT_EQ(hookThreads.size(), size_t(kThreads));
    for (QThread* thread : hookThreads)
        EXPECT_EQ(thread, uiThread);
    // The order in which the threads' entries arrive is not fixed, so each one is looked for
    // anywhere in the file.
    const QByteArray errors = ReadAll(m_logger->ErrorLogFile());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(errors.contains(TBrnLogger::ErrorEntry(QStringLiteral("worker %1").arg(t), u"E"_qs,
                                                           u"TWorker"_qs, u"Run"_qs, time)));

    // Every debug line arrived whole, each on a line of its own.
    const QList<QByteArray> lines = ReadAll(m_logger->DebugLogFile()).split('\n');
    int intact = 0;
    // Names are padded to 15 characters: TWorker has 7 and needs 8 dots, Run has 3 and needs 12.
    // Splitting at LF leaves a CR on every line but the last, hence the optional one. The run of
    // 100 "x" makes a torn or mixed line fail to match.
    const QRegularExpression line(uR"(^\d\d:\d\d:\d\d:\d{3}\.\.\. TWorker\.{8} \.\.\. Run\.{12} \.{7} thread \d line \d+ x{100}\r?$)"_qs);
    for (const QByteArray& text : lines)
        intact += line.match(QString::fromLatin1(text)).hasMatch() ? 1 : 0;
    // 8 threads with 200 lines each must give 1600 whole lines; the header and blank lines do not
    // match and are not counted.
    EXPECT_EQ(intact, kThreads * kLines);
    EXPECT_TRUE(m_messages.isEmpty());
}
