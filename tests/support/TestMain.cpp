// The main of every test binary: the Qt application on the offscreen platform,
// and config and data folders that are never the user's.

#include "support/TempFolders.h"

#include <gtest/gtest.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
