/*
 * Runs the start-up loads once on an empty store and compares the resulting registry file as a
 * whole text, so a missing, additional or reordered key fails the test. It then checks the values
 * held in memory, many of which are defaults that never reach the file. The loads share one store,
 * and some results depend on whether an earlier step has already created a key, so the order of
 * the calls is part of what is tested.
 */
#include "SettingsFixture.h"

#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"

#include <gtest/gtest.h>

// Adds nothing to the shared fixture; it only gives the test a suite name of its own.
class FirstRun : public SettingsTest
{
};

// Start-up on an empty store, in the program's order: the editor preferences,
// then the general preferences, the window, the bullets, the search histories
// and the recent menus. The file then holds exactly what a first run writes.
TEST_F(FirstRun, WritesExactlyTheKeysAndValuesOfAFirstRunInOrder)
{
    TBrnMemoPrefs memo;
    memo.LoadFromRegistry();
    TRegistryHandler handler(nullptr, &m_secrets);
    handler.LoadGeneralPreferences();
    // Started at -1 so that the zeros expected later prove the call has set them.
    int left = -1, top = -1, width = -1, height = -1;
    handler.LoadWindowBounds(left, top, width, height);
    QStringList bullets;
    handler.LoadBullets(bullets);
    // The marker text tells a string that was left alone from one set to empty: the search text
    // keeps it, the replace text does not.
    QString search = QStringLiteral("unchanged"), replace = QStringLiteral("unchanged");
    handler.LoadSearchHistory(search);
    handler.LoadReplaceHistory(replace);
    TRecentFileHandler recent(handler);
    // Null menus are accepted: the lists are still gone through, with nothing to show them in.
    recent.FillRecentFileMenu(nullptr, nullptr, true);
    recent.FillRecentPrjFileMenu(nullptr, nullptr, false);

    // Numbers are stored as 32-bit hexadecimal, negative ones in two's complement: fffffda8 is
    // -600, and 0000000a is the 10 that NoRecentFiles shows below. The raw string starts right
    // after its bracket, because a line break there would become part of the expected text.
    EXPECT_EQ(UserRegText().toStdString(), std::string(R"(; Orvanta settings, format 1

[Software\Brenmoor Software\Orvanta\Application\EditorPreferences]
"UpdateMode"=dword:00000001
"TabStops"=dword:00000002
"AutoSaveInterval"=dword:0000000a
"LineColor"=dword:00e8f8ff
"FontSize"=dword:0000000a
"DefaultFontSize"=dword:0000000a
"DefaultSplitFontSize"=dword:0000000a
"AltFontSize"=dword:0000000a
"CollapsibleLineColor"=dword:00f0caa6
"RightMarginLine"=dword:fffffda8
"RightMarginLineColor"=dword:00808080
"RightLineStyleIndex"=dword:00000003
"HighlightColorFG"=dword:00000000
"HighlightColorBG"=dword:0000ffff
"MemoColor"=dword:ff000005
"MainFontColor"=dword:ff000008
"SplitFontColor"=dword:ff000008
"AltFontColor"=dword:ff000008
"GutterColor"=dword:ff00000f
"GutterTextColor"=dword:00ffffff
"DefaultLineBreak"=dword:00000002
"CustomLineHeight"=dword:0000000e
"HighlightLevelMax"=dword:000005dc
"MaxUndoSpace"=dword:0bebc200
"LeftMargin"=dword:0000000c
"Version"=dword:00000000
"DefaultCodePageIndex"=dword:00000000

[Software\Brenmoor Software\Orvanta\Application\EditorPreferences\Bullets]

[Software\Brenmoor Software\Orvanta\Application\DialogPreferences]
"AutoReformatSetting"=dword:00000000
"AutoEncodingMismatchSetting"=dword:00000000

[Software\Brenmoor Software\Orvanta\Application\GeneralPreferences]
"NoRecentFiles"=dword:0000000a
"ProcParserTimeout"=dword:00000014

[Software\Brenmoor Software\Orvanta\SearchSettings]

[Software\Brenmoor Software\Orvanta\Recent Files]

[Software\Brenmoor Software\Orvanta\Recent Projects]
)"));

    // What the program holds after that first run.
    const TGeneralPersistent& g = *GeneralPrefs;
    EXPECT_FALSE(g.AutoReloadAnswer);
    EXPECT_EQ(g.AutoReloadSetting, 0) << "read before its key exists: 0, not the default -1";
    EXPECT_EQ(g.AutoDeletedSetting, 0);
    // A new holder starts with this flag false, so the true value comes from loading.
    EXPECT_TRUE(g.ShowSplashScreen);
    EXPECT_TRUE(g.SaveGUIpos);
    EXPECT_EQ(g.NoRecentFiles, 10);
    // This count has no line in the file above: a default used in memory is not necessarily
    // written.
    EXPECT_EQ(g.NoRecentProjects, 5);
    EXPECT_EQ(g.ThemeIndex, 3);
    EXPECT_EQ(g.ProcParserTimeout, 20);
    EXPECT_EQ(g.DefaultTaskButton, 1);
    EXPECT_EQ(InternetPrefs->HelpURL, QUrl::fromLocalFile(Folders().DataDir() + "HelpFiles/index.html").toString())
        << "the help address has its default before the browser key exists";
    EXPECT_EQ(std::tie(left, top, width, height), std::make_tuple(0, 0, 0, 0));
    // The Bullets section above is empty, so these three are defaults given to the caller without
    // being stored.
    EXPECT_EQ(bullets, (QStringList{"*", "-", "o"}));
    EXPECT_EQ(search, QStringLiteral("unchanged")) << "no SearchSettings key when the search history is read";
    EXPECT_EQ(replace, QString());
    EXPECT_TRUE(memo.Loaded);
    EXPECT_EQ(memo.DefaultSyntax, QStringLiteral("TXT"));
    EXPECT_TRUE(memo.OverwriteSyntaxSettings);
    EXPECT_EQ(memo.PasteText, QStringLiteral("\r\n"));
    EXPECT_EQ(memo.Font, QStringLiteral("Courier New"));
    EXPECT_EQ(memo.AltFont, QStringLiteral("Tahoma"));
}
