#include "platform/paths/OvPaths.h"

#include "support/TempFolders.h"

#include <QDir>

class OvPaths : public TempFoldersTest
{
};

TEST_F(OvPaths, FoldersComeFromTheEnvironmentWithATrailingSlash)
{
    EXPECT_EQ(OvConfigFolder(), Folders().ConfigDir());
    EXPECT_EQ(OvDataFolder(), Folders().DataDir());

    const QByteArray config = qgetenv("ORVANTA_CONFIG_DIR");
    const QByteArray data = qgetenv("ORVANTA_DATA_DIR");
    qunsetenv("ORVANTA_CONFIG_DIR");
    qunsetenv("ORVANTA_DATA_DIR");
    qputenv("XDG_CONFIG_HOME", "/xdg/config/");
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(OvConfigFolder(), QStringLiteral("/xdg/config/Orvanta/"));
    EXPECT_EQ(OvDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Orvanta/"));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("ORVANTA_CONFIG_DIR", config);
    qputenv("ORVANTA_DATA_DIR", data);
}

TEST(OvProgramFolder, IsTheFolderOfTheExecutableUnlessSet)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(OvProgramFolder(), exe.section(u'/', 0, -2) + u'/');
    qputenv("ORVANTA_PROGRAM_DIR", "/opt/orvanta");
    EXPECT_EQ(OvProgramFolder(), QStringLiteral("/opt/orvanta/"));
    qunsetenv("ORVANTA_PROGRAM_DIR");
}
