// The main of every test binary: the Qt application on the offscreen platform,
// and config, data and desktop folders that are never the user's.

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#ifdef OV_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

namespace {

// A test leaves the process's environment as it found it, and so does a
// suite with what its SetUpTestSuite sets: a variable left behind reaches
// every test after it, which then passes or fails by the order the tests run
// in (a program folder left set made a later test find its data folder
// seeded already).
class TEnvironmentKept : public ::testing::EmptyTestEventListener
{
public:
    void OnTestSuiteStart(const ::testing::TestSuite&) override { m_suite = Environment(); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        Compare(m_suite, QStringLiteral("the tests of %1").arg(QLatin1String(suite.name())));
    }
    void OnTestStart(const ::testing::TestInfo&) override { m_test = Environment(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Compare(m_test, QStringLiteral("the test")); }

private:
    static QStringList Environment()
    {
        QStringList variables = QProcess::systemEnvironment();
        variables.sort();
        return variables;
    }

    static void Compare(const QStringList& before, const QString& who)
    {
        const QStringList after = Environment();
        if (after == before)
            return;
        QStringList changed;
        for (const QString& variable : after)
            if (!before.contains(variable))
                changed << QStringLiteral("set ") + variable;
        for (const QString& variable : before)
            if (!after.contains(variable))
                changed << QStringLiteral("was ") + variable;
        ADD_FAILURE() << qPrintable(who) << " left the environment changed: " << qPrintable(changed.join(u"; "));
    }

    QStringList m_suite;
    QStringList m_test;
};

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data written by code that runs outside a fixture land here,
    // never in the user's folders.
    TTempFolders folders;
    // Nor the user's desktop folders: a type, a program entry or an
    // association the user has there would change what the tests find, and
    // one a test makes must never reach the user's desktop. The system's
    // folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS) stay as they are.
    const TScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(folders.Path(QStringLiteral("xdg-data"))));
    const TScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(folders.Path(QStringLiteral("xdg-config"))));
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    // After the printer among the listeners: told of a test's end first, so
    // that a failure found then is printed with the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TEnvironmentKept);
    return RUN_ALL_TESTS();
}
