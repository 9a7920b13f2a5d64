// The main of every test binary: the Qt application on the offscreen platform,
// and config, data and desktop folders that are never the user's.

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QFile>

#ifdef OV_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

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
    return RUN_ALL_TESTS();
}
