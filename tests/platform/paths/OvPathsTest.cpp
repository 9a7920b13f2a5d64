/*
 * Checks that the config, data and program folders follow the environment and end in a slash. The
 * folder test compares them with the fixture's temporary folders, then swaps variables in an inner
 * scope. The last two tests are a pair: the parent copies this test program and starts the copy
 * with a variable naming it, and the copy replaces its own file before printing its program folder
 * for the parent to compare.
 */
#include "platform/paths/OvPaths.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

class OvPaths : public TempFoldersTest
{
};

TEST_F(OvPaths, FoldersComeFromTheEnvironmentWithATrailingSlash)
{
    EXPECT_EQ(OvConfigFolder(), Folders().ConfigDir());
    EXPECT_EQ(OvDataFolder(), Folders().DataDir());

    {
        // Each put back afterwards: the tests that follow keep folders of their own.
        const TScopedEnv config("ORVANTA_CONFIG_DIR", {}, true);
        const TScopedEnv data("ORVANTA_DATA_DIR", {}, true);
        const TScopedEnv configHome("XDG_CONFIG_HOME", "/xdg/config/");
        // A relative path here is passed over, so the data folder falls back to .local/share under
        // the home folder.
        const TScopedEnv dataHome("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(OvConfigFolder(), QStringLiteral("/xdg/config/Orvanta/"));
        EXPECT_EQ(OvDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Orvanta/"));
    }
    EXPECT_EQ(OvDataFolder(), Folders().DataDir());
}

TEST(OvProgramFolder, IsTheFolderOfTheExecutableUnlessSet)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Dropping the last section cuts the file name: "/build/tests/prog" becomes "/build/tests",
    // and the slash is put back.
    EXPECT_EQ(OvProgramFolder(), exe.section(u'/', 0, -2) + u'/');
    qputenv("ORVANTA_PROGRAM_DIR", "/opt/orvanta");
    EXPECT_EQ(OvProgramFolder(), QStringLiteral("/opt/orvanta/"));
    qunsetenv("ORVANTA_PROGRAM_DIR");
}

// Run by the test below in a copy of this program: the copy is replaced on
// disk, as a package upgrade does while the program runs, and then says
// where its program folder is.
TEST(OvProgramFolder, ChildReportsAfterItsFileIsReplaced)
{
    if (!qEnvironmentVariableIsSet("OV_PATHS_REPLACE_CHILD"))
        GTEST_SKIP() << "run by OvProgramFolder.OutlivesTheExecutableBeingReplaced";
    qunsetenv("ORVANTA_PROGRAM_DIR");
    const QString exe = QString::fromLocal8Bit(qgetenv("OV_PATHS_REPLACE_CHILD"));
    ASSERT_TRUE(QFile::copy(exe, exe + QStringLiteral(".new")));
    // Renaming over the running file unlinks it, and from then on Linux shows /proc/self/exe with
    // " (deleted)" added, so a folder worked out afresh from that link could go wrong.
    ASSERT_EQ(::rename(QFile::encodeName(exe + QStringLiteral(".new")).constData(), QFile::encodeName(exe).constData()),
              0);
    std::printf("program folder: [%s]\n", OvProgramFolder().toLocal8Bit().constData());
}

TEST(OvProgramFolder, OutlivesTheExecutableBeingReplaced)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("orvanta"));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), copy));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OV_PATHS_REPLACE_CHILD"), copy);
    child.setProcessEnvironment(environment);
    child.start(copy, {QStringLiteral("--gtest_filter=OvProgramFolder.ChildReportsAfterItsFileIsReplaced")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Resolved because the temporary folder may be reached through a symbolic link.
    const QString expected = QFileInfo(folder.path()).canonicalFilePath() + u'/';
    const QByteArray line = "program folder: [" + expected.toLocal8Bit() + ']';
    EXPECT_TRUE(output.contains(line)) << output.toStdString();
}
