#include "core/settings/BrnMemoPrefsU.h"

#include "core/routines/BrnRoutines.h"


TBrnMemoPrefs* MemoPrefs = nullptr;

namespace {

// The preferences made for an editor while no one held any (see StandIn).
TBrnMemoPrefs* StandInPrefs = nullptr;

const QString kMemoPrefsKey = QStringLiteral("Application\\EditorPreferences");

using M = TBrnMemoPrefs;

// The row's value name is the field's name, so a row cannot point at another field.
#define OV_MEMO(Field, Default, Flags) M::TRow{kMemoPrefsKey, QStringLiteral(#Field), &M::Field, Default, Flags}

const std::vector<M::TRow>& AllRows()
{
    static const std::vector<M::TRow> rows = {
        OV_MEMO(UpdateMode, 1, sfCreate), // read first, so a first run creates the key
        OV_MEMO(BackgroundBmpPath, QString(), sfCreate),
        OV_MEMO(DefaultSyntax, QStringLiteral("TXT"), sfNone),
        OV_MEMO(OverwriteSyntaxSettings, true, sfCreate),
        // On by default: with all three off "Show White Space" would show
        // nothing until the user found the three settings.
        OV_MEMO(ShowTrailingSpaces, true, sfCreate),
        OV_MEMO(ShowTabs, true, sfCreate),
        OV_MEMO(ShowReturns, true, sfCreate),
        OV_MEMO(TabStops, 2, sfCreate),
        OV_MEMO(ShowLineNrs, false, sfCreate),
        OV_MEMO(AutoSave, false, sfCreate),
        OV_MEMO(AutoSaveInterval, 10, sfCreate),
        OV_MEMO(LineColor, 0xE8F8FF, sfCreate),
        OV_MEMO(Font, QStringLiteral("Courier New"), sfCreate),
        OV_MEMO(FontSize, 10, sfCreate),
        OV_MEMO(DefaultFont, QStringLiteral("Courier New"), sfCreate),
        OV_MEMO(DefaultFontSize, 10, sfCreate),
        OV_MEMO(DefaultSplitFontName, QStringLiteral("Courier New"), sfCreate),
        OV_MEMO(DefaultSplitFontSize, 10, sfCreate),
        OV_MEMO(AltFont, QStringLiteral("Tahoma"), sfCreate),
        OV_MEMO(AltFontSize, 10, sfCreate),
        OV_MEMO(CollapsibleLineColor, 0xF0CAA6, sfCreate),
        OV_MEMO(RightMarginLine, -600, sfCreate),
        OV_MEMO(RightMarginLineColor, 0x808080, sfCreate),
        // Word wrap breaks lines at the window's edge until the user asks
        // for the margin: the margin's default place is no choice of theirs.
        OV_MEMO(RightMarginWrap, false, sfCreate),
        OV_MEMO(RightLineStyleIndex, 3, sfCreate),
        OV_MEMO(SpecialPaste, false, sfCreate),
        OV_MEMO(InternalCopy, false, sfCreate),
        OV_MEMO(HighlightColorFG, 0, sfCreate),
        OV_MEMO(HighlightColorBG, 0x00FFFF, sfCreate),
        OV_MEMO(MemoColor, clWindow, sfCreate),
        OV_MEMO(MainFontColor, clWindowText, sfCreate),
        OV_MEMO(SplitFontColor, clWindowText, sfCreate),
        OV_MEMO(AltFontColor, clWindowText, sfCreate),
        OV_MEMO(LeaveSearchTrail, false, sfCreate),
        OV_MEMO(ShowSelectionPopup, false, sfCreate),
        OV_MEMO(AutoSaveBookMarks, true, sfCreate),
        OV_MEMO(ShowWhiteSpace, false, sfCreate),
        OV_MEMO(GutterColor, clBtnFace, sfCreate),
        OV_MEMO(GutterTextColor, 0xFFFFFF, sfCreate),
        // LF and Unicode: the native text here is UTF-8 with LF, and an ANSI
        // document would turn every character beyond its code page into "?".
        OV_MEMO(DefaultLineBreak, 2, sfCreate),
        OV_MEMO(SaveSplitOnSave, false, sfCreate),
        OV_MEMO(MatchBrackets, true, sfCreate),
        // Off: a click past a line's end would otherwise leave the caret out
        // there, and typing would pad the line with blanks that get saved.
        OV_MEMO(UseVirtualSpacing, false, sfCreate),
        OV_MEMO(UnicodeAsDefault, true, sfCreate),
        OV_MEMO(CustomLineHeight, 14, sfCreate),
        OV_MEMO(UseCustomLineHeight, false, sfCreate),
        OV_MEMO(ParsePASOnLoad, false, sfCreate | sfTrueInSyntaxLib),
        OV_MEMO(HighlightLevelMax, 1500, sfCreate | sfZeroMeansDefault),
        OV_MEMO(HighLightLevelMaxUsage, true, sfCreate),
        OV_MEMO(ShowEndOfLine, false, sfCreate),
        OV_MEMO(MaxUndoSpace, 200000000, sfCreate | sfZeroMeansDefault),
        OV_MEMO(LeftMargin, 12, sfCreate),
        OV_MEMO(Version, 0, sfCreate),
        OV_MEMO(DefaultCodePageIndex, 0, sfCreate | sfProgramOnly),
        OV_MEMO(PastePLUSText, QStringLiteral("#13#10"), sfCreate),
    };
    return rows;
}

#undef OV_MEMO

std::vector<M::TRow> RowsOfBuild(TPrefsBuild build)
{
    std::vector<M::TRow> rows;
    for (M::TRow row : AllRows()) {
        if ((row.Flags & sfProgramOnly) && build != TPrefsBuild::Program)
            continue;
        if ((row.Flags & sfTrueInSyntaxLib) && build == TPrefsBuild::SyntaxEditorLibrary)
            row.Default = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

TBrnMemoPrefs::TBrnMemoPrefs(TPrefsBuild build, TRegistryStore* store)
    : TSettingsAccess(TStringReadRule::EmptyKept, store), m_rows(RowsOfBuild(build))
{
    for (const TRow& row : m_rows)
        std::visit([&](auto* field) { *field = std::get<std::remove_pointer_t<decltype(field)>>(row.Default); },
                   BindField(row.Member, *this));
    // Until the first load, which runs before any editor exists.
    ShowTrailingSpaces = ShowTabs = ShowReturns = true;
    RightMarginWrap = false;
    GutterTextColor = 0;
    PastePLUSText = QStringLiteral("\r\n");
    PasteText = PastePLUSText;
    CustomLineHeight = HighlightLevelMax = MaxUndoSpace = LeftMargin = Version = DefaultCodePageIndex = 0;
    if (!MemoPrefs || MemoPrefs == StandInPrefs)
        MemoPrefs = this;
}

TBrnMemoPrefs::~TBrnMemoPrefs()
{
    if (StandInPrefs == this)
        StandInPrefs = nullptr;
    if (MemoPrefs == this)
        MemoPrefs = StandInPrefs;
}

void TBrnMemoPrefs::StandIn()
{
    StandInPrefs = this;
}

void TBrnMemoPrefs::LoadFromRegistry()
{
    Loaded = true;
    {
        TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
        LoadRows(*this, m_rows, *this);
    }
    if (!PastePLUSText.isEmpty())
        PasteText = DecodeCharCodes(PastePLUSText, u'#');
    const struct
    {
        QString* name;
        int* size;
        const char* fallback;
    } fonts[] = {
        {&Font, &FontSize, "Courier New"},
        {&DefaultFont, &DefaultFontSize, "Courier New"},
        {&DefaultSplitFontName, &DefaultSplitFontSize, "Courier New"},
        {&AltFont, &AltFontSize, "Tahoma"},
    };
    for (const auto& font : fonts) {
        if (font.name->isEmpty()) {
            *font.name = QString::fromLatin1(font.fallback);
            *font.size = 10;
        }
    }
}

bool TBrnMemoPrefs::SaveToRegistry()
{
    TRegistryStore::TBatch batch(Store(), HKEY_CURRENT_USER);
    const bool written = SaveRows(*this, m_rows, *this);
    return batch.End() && written;
}

bool TBrnMemoPrefs::SavePreference(const QString& name)
{
    for (const TRow& row : m_rows)
        if (row.Name == name)
            return WriteRow(row.Key, row.Name, BindField(row.Member, *this));
    return false;
}
