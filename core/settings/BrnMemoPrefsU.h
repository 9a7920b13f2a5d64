#pragma once

#include "core/settings/SettingsRowsU.h"

#include "platform/ui/ColorValues.h"

#include <QString>

#include <variant>
#include <vector>


// Which module this build of the editor preferences serves: the libraries
// leave out the code page, and the syntax editor parses Pascal on load by default.
enum class TPrefsBuild
{
    Program,
    DialogLibrary,
    SyntaxEditorLibrary,
};

// The editor preferences, shared by every editor of both kinds, under
// Application\EditorPreferences of the product key. Each field is named like
// its registry value. Unlike the general settings, a stored empty string is
// taken as it is; only a missing one takes the default.
class TBrnMemoPrefs : public TSettingsAccess
{
public:
    using TField = std::variant<bool TBrnMemoPrefs::*, int TBrnMemoPrefs::*, QString TBrnMemoPrefs::*>;
    using TRow = TSettingRow<TField>;

    explicit TBrnMemoPrefs(TPrefsBuild build = TPrefsBuild::Program, TRegistryStore* store = nullptr);
    ~TBrnMemoPrefs();
    TBrnMemoPrefs(const TBrnMemoPrefs&) = delete;
    TBrnMemoPrefs& operator=(const TBrnMemoPrefs&) = delete;

    // The rows of this build, in reading order.
    const std::vector<TRow>& Rows() const { return m_rows; }

    // Marks the single instance as a stand-in, made for an editor while no one
    // held preferences: preferences made later take its place while they
    // live, and it stays for editors made from it meanwhile.
    void StandIn();

    // Reads every value (a first run writes every integer's default).
    void LoadFromRegistry();
    // Writes every value; false when a write failed.
    bool SaveToRegistry();
    // One value written at once, by its value name ("SpecialPaste"): a switch
    // outside the preferences dialog stores what it set, so that a reload of
    // the preferences, the dialog and the next start show the same. False for
    // a name that is no value of this build, or when the write failed.
    bool SavePreference(const QString& name);

    // ReadBool, ReadInteger, ReadString, WriteBool, WriteInteger, WriteString
    // come from TSettingsAccess, with a stored empty string kept.

    bool Loaded = false;

    int UpdateMode = 0;
    QString BackgroundBmpPath;
    QString DefaultSyntax;
    bool OverwriteSyntaxSettings = false;
    bool ShowTrailingSpaces = false;
    bool ShowTabs = false;
    bool ShowReturns = false;
    int TabStops = 0;
    bool ShowLineNrs = false;
    bool AutoSave = false;
    int AutoSaveInterval = 0;
    int LineColor = 0;
    QString Font;
    int FontSize = 0;
    QString DefaultFont;
    int DefaultFontSize = 0;
    QString DefaultSplitFontName;
    int DefaultSplitFontSize = 0;
    QString AltFont;
    int AltFontSize = 0;
    int CollapsibleLineColor = 0;
    int RightMarginLine = 0;
    int RightMarginLineColor = 0;
    bool RightMarginWrap = false;
    int RightLineStyleIndex = 0;
    bool SpecialPaste = false;
    bool InternalCopy = false;
    int HighlightColorFG = 0;
    int HighlightColorBG = 0;
    int MemoColor = 0;
    int MainFontColor = 0;
    int SplitFontColor = 0;
    int AltFontColor = 0;
    bool LeaveSearchTrail = false;
    bool ShowSelectionPopup = false;
    bool AutoSaveBookMarks = false;
    bool ShowWhiteSpace = false;
    int GutterColor = 0;
    int GutterTextColor = 0;
    int DefaultLineBreak = 0;
    bool SaveSplitOnSave = false;
    bool MatchBrackets = false;
    bool UseVirtualSpacing = false;
    bool UnicodeAsDefault = false;
    int CustomLineHeight = 0;
    bool UseCustomLineHeight = false;
    bool ParsePASOnLoad = false;
    int HighlightLevelMax = 0;
    bool HighLightLevelMaxUsage = false;
    bool ShowEndOfLine = false;
    int MaxUndoSpace = 0;
    int LeftMargin = 0;
    int Version = 0;
    int DefaultCodePageIndex = 0;
    QString PastePLUSText; // the Paste+ text with character codes ("#13#10")

    // Not stored: PastePLUSText decoded, and the initial state of synchronous
    // split scrolling that new pages copy.
    QString PasteText;
    bool LockBuddyScroll = true;

private:
    std::vector<TRow> m_rows;
};

// The single instance of the module: the first one made, until it goes.
extern TBrnMemoPrefs* MemoPrefs;
