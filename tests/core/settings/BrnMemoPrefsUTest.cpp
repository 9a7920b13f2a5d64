/*
 * Checks how the editor preferences travel between their fields and the registry. A table of rows
 * links a value name and a default to a field, and loading and saving go through it; the tests use
 * the same table to fill and compare fields generically. Values have three stages that the tests
 * keep apart: those of a new object, those after a load with nothing stored, and stored ones, some
 * of which are replaced while reading. A registry key is usually written first and a new
 * preferences object loaded afterwards, so that results come from the store and not from memory.
 */
#include "SettingsFixture.h"

#include "core/settings/BrnMemoPrefsU.h"

#include <gtest/gtest.h>

#include <set>

class BrnMemoPrefsTest : public SettingsTest
{
protected:
    // Opens the key the preferences are stored under, so that tests can plant and inspect values
    // without going through the class under test.
    static TRegistry EditorKey() { return ProductKey(QStringLiteral("Application\\EditorPreferences")); }
};

TEST_F(BrnMemoPrefsTest, RowTableIsWellFormedPerBuild)
{
    TBrnMemoPrefs program;
    std::set<QString> names;
    for (const auto& row : program.Rows()) {
        // The default must have the type of the field it belongs to, since code that reads the
        // default by the field's type would otherwise fail at run time.
        EXPECT_TRUE(SameSettingType(BindField(row.Member, program), row.Default)) << row.Name.toStdString();
        EXPECT_TRUE(names.insert(row.Name).second) << "twice: " << row.Name.toStdString();
    }
    EXPECT_EQ(program.Rows().size(), 55u);
    EXPECT_EQ(program.Rows().front().Name, QStringLiteral("UpdateMode")) << "read first, so a first run creates the key";
    // Both library builds have one row fewer than the program. LibraryBuilds below shows them
    // leaving DefaultCodePageIndex alone.
    EXPECT_EQ(TBrnMemoPrefs(TPrefsBuild::DialogLibrary).Rows().size(), 54u);
    EXPECT_EQ(TBrnMemoPrefs(TPrefsBuild::SyntaxEditorLibrary).Rows().size(), 54u);
}

TEST_F(BrnMemoPrefsTest, ValuesBeforeTheFirstLoad)
{
    // These are the values of a new object, and they can differ from what a load gives:
    // MaxUndoSpace is 0 here but 200000000 once a stored 0 has been read.
    const TBrnMemoPrefs prefs;
    EXPECT_FALSE(prefs.Loaded);
    EXPECT_TRUE(prefs.ShowTrailingSpaces && prefs.ShowTabs && prefs.ShowReturns);
    EXPECT_FALSE(prefs.RightMarginWrap);
    EXPECT_EQ(prefs.GutterTextColor, 0);
    EXPECT_EQ(prefs.PastePLUSText, QStringLiteral("\r\n"));
    EXPECT_EQ(prefs.HighlightLevelMax + prefs.MaxUndoSpace + prefs.LeftMargin + prefs.CustomLineHeight, 0);
    EXPECT_EQ(prefs.TabStops, 2);
    EXPECT_EQ(prefs.MemoColor, clWindow);
    EXPECT_EQ(prefs.DefaultSyntax, QStringLiteral("TXT"));
    EXPECT_TRUE(prefs.LockBuddyScroll);
}

TEST_F(BrnMemoPrefsTest, WhiteSpaceMarksAreOnWhenNothingIsStored)
{
    // A first run: "Show White Space" must have something to show.
    TBrnMemoPrefs prefs;
    // Nothing has been stored yet, so the three marks come from the row defaults and must not be
    // switched off by the load.
    prefs.LoadFromRegistry();
    EXPECT_TRUE(prefs.Loaded);
    EXPECT_TRUE(prefs.ShowTrailingSpaces && prefs.ShowTabs && prefs.ShowReturns);
}

TEST_F(BrnMemoPrefsTest, EveryRowSurvivesASaveAndALoad)
{
    TBrnMemoPrefs saved;
    const auto& rows = saved.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The visitor receives a typed pointer to the field, so one body can set fields of three
        // types.
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                // The new value depends on the row: a bool is turned round, row 5 gets 1005 if it
                // is a number or "text 5" if it is a string. Two rows sharing a field or a value
                // name would thus show up as a wrong value. Starting at 1000 also stays clear of
                // 0, which some rows read as their default.
                if constexpr (std::is_same_v<T, bool>)
                    *field = !std::get<bool>(rows[i].Default);
                else if constexpr (std::is_same_v<T, int>)
                    *field = 1000 + int(i);
                else
                    *field = QStringLiteral("text %1").arg(i);
            },
            BindField(rows[i].Member, saved));
    }
    ASSERT_TRUE(saved.SaveToRegistry());

    // A second object is needed: comparing `saved` with itself would prove nothing about the
    // store.
    TBrnMemoPrefs loaded;
    loaded.LoadFromRegistry();
    for (const auto& row : rows) {
        const TFieldRef want = BindField(row.Member, saved);
        const TFieldRef got = BindField(row.Member, loaded);
        // Both references come from the same row, so they hold the same pointer type and std::get
        // cannot throw.
        std::visit([&](auto* w) { EXPECT_EQ(*w, *std::get<decltype(w)>(got)) << row.Name.toStdString(); }, want);
    }
    EXPECT_EQ(EditorKey().GetDataType(QStringLiteral("SpecialPaste")), TRegDataType::rdInteger);
}

TEST_F(BrnMemoPrefsTest, StoredValuesThatReadAsSomethingElse)
{
    // Empty strings and zeros are not all treated alike: for a font name or a limit they mean "use
    // the default", for the paste text and the background path they are real values.
    TRegistry key = EditorKey();
    key.WriteString(QStringLiteral("PastePLUSText"), QString());
    key.WriteString(QStringLiteral("Font"), QString());
    key.WriteInteger(QStringLiteral("FontSize"), 14);
    key.WriteString(QStringLiteral("AltFont"), QString());
    key.WriteInteger(QStringLiteral("AltFontSize"), 8);
    key.WriteString(QStringLiteral("BackgroundBmpPath"), QString());
    key.WriteInteger(QStringLiteral("MaxUndoSpace"), 0);
    key.WriteInteger(QStringLiteral("HighlightLevelMax"), 0);
    key.WriteString(QStringLiteral("TabStops"), QStringLiteral("8")); // of the wrong type

    TBrnMemoPrefs prefs;
    // The two fields get values beforehand so that "left as it was" can be told from "set to
    // empty". An empty paste text leaves PasteText alone, while the empty path does replace the
    // old one.
    prefs.PasteText = QStringLiteral("previous");
    prefs.BackgroundBmpPath = QStringLiteral("/old.bmp");
    prefs.LoadFromRegistry();
    EXPECT_EQ(prefs.PastePLUSText, QString()) << "a stored empty string is kept";
    EXPECT_EQ(prefs.PasteText, QStringLiteral("previous"));
    EXPECT_EQ(prefs.BackgroundBmpPath, QString());
    EXPECT_EQ(prefs.Font, QStringLiteral("Courier New"));
    // The stored size of 14 is valid by itself but is dropped together with the empty name; the
    // alternative font loses its 8 in the same way.
    EXPECT_EQ(prefs.FontSize, 10) << "an empty font name takes the default size as well";
    EXPECT_EQ(prefs.AltFont, QStringLiteral("Tahoma"));
    EXPECT_EQ(prefs.AltFontSize, 10);
    EXPECT_EQ(prefs.MaxUndoSpace, 200000000);
    EXPECT_EQ(prefs.HighlightLevelMax, 1500);
    EXPECT_EQ(prefs.TabStops, 2);
    // The string "8" is not converted to a number. The default 2 is used and also replaces the
    // stored value, unlike the 0 of MaxUndoSpace, which is only replaced in memory.
    EXPECT_EQ(key.ReadInteger(QStringLiteral("TabStops")), 2) << "a read that may create writes its default over it";
    EXPECT_EQ(key.ReadInteger(QStringLiteral("MaxUndoSpace")), 0) << "the stored 0 itself stays";
}

// New documents are Unicode with LF, without virtual space and wrapped at
// the window's edge unless the user chose otherwise: the defaults are those of a first run only, and
// stored choices stay.
TEST_F(BrnMemoPrefsTest, NewDocumentDefaultsAreUnicodeAndLFAndStoredChoicesStay)
{
    {
        // This load must come before the writes below, as it has to find an empty store.
        TBrnMemoPrefs prefs;
        prefs.LoadFromRegistry();
        EXPECT_TRUE(prefs.UnicodeAsDefault);
        EXPECT_EQ(prefs.DefaultLineBreak, 2);
        EXPECT_FALSE(prefs.UseVirtualSpacing);
        EXPECT_FALSE(prefs.RightMarginWrap) << "word wrap at the window's edge";
    }
    TRegistry key = EditorKey();
    // Each value written here is the opposite of, or differs from, the default checked above, so a
    // load that fell back to defaults would be noticed.
    key.WriteBool(QStringLiteral("UnicodeAsDefault"), false);
    key.WriteInteger(QStringLiteral("DefaultLineBreak"), 0);
    key.WriteBool(QStringLiteral("UseVirtualSpacing"), true);
    key.WriteBool(QStringLiteral("RightMarginWrap"), true);
    TBrnMemoPrefs prefs;
    prefs.LoadFromRegistry();
    EXPECT_FALSE(prefs.UnicodeAsDefault);
    EXPECT_EQ(prefs.DefaultLineBreak, 0);
    EXPECT_TRUE(prefs.UseVirtualSpacing);
    EXPECT_TRUE(prefs.RightMarginWrap);
}

TEST_F(BrnMemoPrefsTest, PasteTextIsDecodedFromCharacterCodes)
{
    // The stored text keeps the codes, and the load puts the decoded characters into PasteText.
    // Digits end at the first other character, so "a#65b" gives "aAb"; a '#' without digits is
    // kept.
    const struct
    {
        const char* stored;
        QString decoded;
    } cases[] = {
        {"#13#10", QStringLiteral("\r\n")},
        {"#1#13", QStringLiteral("\x01\r")},
        {"a#65b", QStringLiteral("aAb")},
        {"#", QStringLiteral("#")},
        {"x#y", QStringLiteral("x#y")},
        {"#300", QStringLiteral(",")}, // modulo 256
        {"#128", QStringLiteral("\u20ac")}, // through the system code page
    };
    for (const auto& c : cases) {
        EditorKey().WriteString(QStringLiteral("PastePLUSText"), QString::fromLatin1(c.stored));
        // A new object for each case, so that no text decoded earlier can stand in for a missing
        // result.
        TBrnMemoPrefs prefs;
        prefs.LoadFromRegistry();
        EXPECT_EQ(prefs.PasteText, c.decoded) << c.stored;
    }
}

TEST_F(BrnMemoPrefsTest, DefaultSyntaxIsReadWithoutCreatingTheKey)
{
    TBrnMemoPrefs prefs;
    prefs.DefaultSyntax = QStringLiteral("old");
    QString syntax = QStringLiteral("unchanged");
    // The `false` forbids creating the key. Since it does not exist, the variable keeps its old
    // text and does not even receive the default "TXT", and no registry file is written.
    prefs.ReadString(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\EditorPreferences"),
                     syntax, QStringLiteral("TXT"), false, QStringLiteral("DefaultSyntax"));
    EXPECT_EQ(syntax, QStringLiteral("unchanged"));
    EXPECT_FALSE(QFile::exists(UserReg()));
    prefs.LoadFromRegistry();
    // The full load replaces the old value by the default, yet does not store it, so the value is
    // still absent afterwards.
    EXPECT_EQ(prefs.DefaultSyntax, QStringLiteral("TXT"));
    EXPECT_FALSE(EditorKey().ValueExists(QStringLiteral("DefaultSyntax")));
}

TEST_F(BrnMemoPrefsTest, LibraryBuilds)
{
    EditorKey().WriteInteger(QStringLiteral("DefaultCodePageIndex"), 3);
    TBrnMemoPrefs dialogs(TPrefsBuild::DialogLibrary);
    dialogs.LoadFromRegistry();
    dialogs.SaveToRegistry();
    EXPECT_EQ(EditorKey().ReadInteger(QStringLiteral("DefaultCodePageIndex")), 3) << "the libraries leave it alone";
    EXPECT_FALSE(dialogs.ParsePASOnLoad);

    // A value stored by the build before would be read in place of this build's own default, so it
    // is deleted before each change of build. The default is true for the syntax editor library
    // and false for the other two.
    EditorKey().DeleteValue(QStringLiteral("ParsePASOnLoad"));
    TBrnMemoPrefs syntaxEditor(TPrefsBuild::SyntaxEditorLibrary);
    syntaxEditor.LoadFromRegistry();
    EXPECT_TRUE(syntaxEditor.ParsePASOnLoad);
    EditorKey().DeleteValue(QStringLiteral("ParsePASOnLoad"));
    TBrnMemoPrefs program;
    program.LoadFromRegistry();
    EXPECT_FALSE(program.ParsePASOnLoad);
    // The program does read this value, and finds the 3 that was planted before the libraries ran.
    EXPECT_EQ(program.DefaultCodePageIndex, 3);
}
