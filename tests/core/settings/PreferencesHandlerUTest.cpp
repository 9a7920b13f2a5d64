/*
 * Checks that a TPreferencesHandler sets up the three global preference holders with fixed
 * starting values and that the pointers are null before and after its lifetime.
 */
#include "core/settings/PreferencesHandlerU.h"

#include <gtest/gtest.h>

TEST(PreferencesHandler, HoldersStartWithTheirInitialValues)
{
    // The pointers are global, so the test needs a process in which no other handler is alive at
    // this moment.
    ASSERT_EQ(GeneralPrefs, nullptr);
    {
        TPreferencesHandler handler;
        ASSERT_NE(GeneralPrefs, nullptr);
        ASSERT_NE(InternetPrefs, nullptr);
        ASSERT_NE(PathsPrefs, nullptr);
        const TGeneralPersistent& g = *GeneralPrefs;
        for (bool value : {g.ShowSplashScreen, g.ShowToolTip, g.TipsOnStartup, g.ShowTrayIcon, g.ProgramIconOnRun,
                           g.SaveGUIpos, g.WebOutsideCLipboard, g.WebOwnCLipboard, g.ShortenTabNames,
                           g.ShowFullTabPath, g.CloseToTray, g.HideTaskbarIcon_CloseToTray, g.AllowMultipleInstances,
                           g.DebugMode, g.AutoReloadAnswer, g.AutoDeletedAnswer, g.AutoReformatAnswer,
                           g.AutoEncodingMismatchAnswer, g.ShowExtensionToolbar, g.ReorderIconbars, g.HideErrorMsgs,
                           g.ShowMemoSearchBar, g.ShowLeftToolPanel, g.ShowBottomToolPanel, g.NoXMLParsing})
            EXPECT_FALSE(value);
        EXPECT_EQ(g.NoRecentFiles, 0);
        // This and DefaultTaskButton are the two numbers checked here that do not start at 0.
        EXPECT_EQ(g.ThemeIndex, 3);
        EXPECT_EQ(g.DefaultTaskButton, 1);
        EXPECT_EQ(g.ProcParserTimeout, 0);
        EXPECT_TRUE(InternetPrefs->HelpURL.isEmpty());
        EXPECT_TRUE(InternetPrefs->SmtpPassword.isEmpty());
        EXPECT_TRUE(PathsPrefs->LastOpenFolder.isEmpty());
    }
    // The inner scope has ended the handler; the pointers must be reset, not left pointing at
    // freed holders.
    EXPECT_EQ(GeneralPrefs, nullptr);
    EXPECT_EQ(InternetPrefs, nullptr);
    EXPECT_EQ(PathsPrefs, nullptr);
}
