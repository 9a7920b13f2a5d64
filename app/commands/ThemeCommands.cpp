// The view commands of layout and theme: where the tab strip stands and how
// its tabs are shaped, the paint style of the bars and the status bar, and
// the colours of the tab strip, the status indicators, the mail strip and
// the page splitters. They run at start, after the preferences were saved
// and, for the theme, whenever the desktop's colours change.

#include "app/commands/ThemeCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/StatusPanelEdges.h"
#include "app/shared/ToolStrip.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ThemeLooks.h"
#include "tools/mail/MailFrameU.h"

#include <QMainWindow>
#include <QSplitter>

#include <iterator>

// ApplyTheme replaces the whole value before it passes colours on. Splitters read it only when
// evSetSplitterColors is sent for them, so one already painted keeps its colours until that event
// comes again.
TThemeColors ThemeColors;

// Plain styles get the defaults of the struct. For Office 11 the colours come from the scheme
// entries 1 to 4, two of them blended; systemScheme itself decides only FaceColor.
TThemeColors ThemeColorsFor(bool office11, int systemScheme)
{
    if (!office11)
        return TThemeColors{};
    TThemeColors colors;
    colors.ButtonColor = ColorBlend(Office11SchemeColor(1), Office11SchemeColor(2), 90);
    // With no known scheme the face is a blend of white and silver instead of scheme entry 2.
    colors.FaceColor = systemScheme == 0 ? ColorBlend(clWhite, clSilver, 50) : Office11SchemeColor(2);
    colors.OffColor = Office11SchemeColor(3);
    colors.OnColor = Office11SchemeColor(4);
    colors.SplitterColor = Office11SchemeColor(1);
    colors.SplitterEndColor = Office11SchemeColor(2);
    return colors;
}

// The stored index is a position in this table, so its order is part of the saved settings: 4
// gives tsOffice2003Silver and 9 gives tsWindowsXP. Moving an entry would change the look users
// have chosen.
int TabStylerStyleOf(int tabThemeIndex)
{
    static constexpr int kStyles[] = {tsCustom,           tsOffice2003Blue,     tsOffice2003Classic,
                                      tsOffice2003Olive,  tsOffice2003Silver,   tsOffice2007Luna,
                                      tsOffice2007Obsidian, tsOffice2007Silver, tsWhidbey,
                                      tsWindowsXP};
    // Checked before indexing, as the number comes from stored preferences. ApplyTabTheme reads -1
    // as "leave the tabs alone".
    if (tabThemeIndex < 0 || tabThemeIndex >= int(std::size(kStyles)))
        return -1;
    return kStyles[tabThemeIndex];
}

namespace {

using enum TEventId;

// Null when there is no tab strip yet or the strip has no tab bar; callers have to check.
TDocTabBar* DocTabBar()
{
    TTabSetHandler* tabs = TabStrip();
    return tabs ? tabs->TabSet() : nullptr;
}

// Searches the whole tree under the main window and returns the first child of type T, or null
// when there is no window or no such child. This lets the theme reach frames that may not have
// been made.
template <class T>
T* WindowChild(TOvEventHandler& d)
{
    QMainWindow* window = d.MainWindow().Widget();
    return window ? window->findChild<T*>() : nullptr;
}

// Applies the stored tab position, tab shape and bar style, each only where its target exists, and
// then has the theme colours worked out again.
int ApplyLayoutStyle(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    const TGeneralPersistent& general = General();
    if (TDocTabBar* bar = DocTabBar()) {
        // Numbers outside the lists leave the strip as it is.
        bar->SetTabPosition(TTabPosition(general.TabAlignmentIndex));
        bar->SetTabShape(TTabShape(general.TabShapeIndex));
    }
    // An index that names no bar style leaves the bars and the status bar as they are, so the two
    // do not drift apart.
    if (IsBarStyle(general.ThemeIndex)) {
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetStyle(general.ThemeIndex);
        if (IStatusBar* status = d.MainWindow().StatusBar())
            status->SetPaintStyle(general.ThemeIndex);
    }
    // Has to come after SetPaintStyle: ApplyTheme reads the style back from the status bar to
    // decide between the Office 11 and the plain colours.
    d.HandleViewEvent(nullptr, evApplyTheme);
    return 0;
}

// The status buttons in the order the theme reaches them.
constexpr int kStatusButtons[] = {spReadWrite, spHighlightLevel, spSpellChecker, spReload,
                                  spOverwrite, spPastePlus,      spClipboard,    spAutoSave};

// Works in two passes. The loop gives each listed button the common look and the ON text colour;
// the indicators then change the ones that have a state. It reads ThemeColors and the two state
// colours, so ApplyTheme has to set those first.
void ApplyStatusButtons(TOvEventHandler& d, bool office11)
{
    IStatusBar* status = d.MainWindow().StatusBar();
    if (!status)
        return;
    const TDispatcherState& state = d.State();
    const QColor face = ColorToQColor(ThemeColors.FaceColor);
    const QColor button = ColorToQColor(ThemeColors.ButtonColor);
    for (int panel : kStatusButtons) {
        status->SetButtonLook(panel, face, button, office11);
        status->SetButtonTextColor(panel, state.StatusOnColor);
    }
    // An indicator that is on paints its face; one that is off shows its
    // text in the OFF colour.
    const auto indicator = [&](int panel, bool on) {
        // The last argument is true here whatever the style, so an indicator that is on stands out
        // in the plain styles as well.
        if (on)
            status->SetButtonLook(panel, face, button, true);
        else
            status->SetButtonTextColor(panel, state.StatusOffColor);
    };
    indicator(spOverwrite, state.Overwrite);
    // Without loaded editor preferences the indicator counts as off.
    indicator(spPastePlus, MemoPrefs && MemoPrefs->SpecialPaste);
    indicator(spClipboard, General().WebOutsideCLipboard);
    indicator(spAutoSave, false);
    status->Invalidate();
}

// Stored index 0 has two meanings. Under Office 11 with a known desktop scheme it follows that
// scheme; otherwise it is the custom look, whose colours ApplyTabStylerColors fills in. Indexes 1
// to 9 pick a preset in either case.
void ApplyTabTheme(TOvEventHandler& d, bool office11, int systemScheme)
{
    TDocTabBar* bar = DocTabBar();
    if (!bar)
        return;
    TOfficeTabStyler& styler = bar->Styler();
    const int index = General().TabThemeIndex;
    if (index == 0 && office11 && systemScheme >= 1 && systemScheme <= 3) {
        // The desktop's own scheme picks the preset.
        static constexpr int kSchemes[] = {tsOffice2003Blue, tsOffice2003Olive, tsOffice2003Silver};
        // Schemes count from 1 and the table from 0: scheme 2 takes entry 1, the olive preset.
        styler.SetStyle(kSchemes[systemScheme - 1]);
        // Only the blue preset gets another text colour. It is written after SetStyle, so that the
        // preset does not replace it, and straight into the field, so the bar is asked to repaint.
        if (systemScheme == 1) {
            styler.TabAppearance.TextColor = MakeColor(0xAAAAAA);
            bar->update();
        }
        return;
    }
    const int style = TabStylerStyleOf(index);
    if (style < 0)
        return;
    styler.SetStyle(style);
    // The custom style has no colours of its own in the table; the event sets them and then
    // selects the style once more.
    if (style == tsCustom)
        d.HandleViewEvent(nullptr, evApplyTabStylerColors);
}

// The order matters: the paint style decides ThemeColors, ThemeColors gives the two state colours,
// and the tabs, mail strip, tool strip and status buttons are then painted from these. Targets
// that do not exist are passed over.
int ApplyTheme(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    TDispatcherState& state = d.State();
    // Without a status bar the style last stored in the state stays in force.
    if (IStatusBar* status = d.MainWindow().StatusBar())
        state.StatusBarPaintStyle = status->PaintStyle();
    const bool office11 = state.StatusBarPaintStyle == stpsOffice11;
    const int scheme = SystemColorScheme();
    ThemeColors = ThemeColorsFor(office11, scheme);
    // clDefault gives an invalid colour: the palette's own text colour.
    state.StatusOnColor = ColorToQColor(ThemeColors.OnColor);
    state.StatusOffColor = ColorToQColor(ThemeColors.OffColor);

    ApplyTabTheme(d, office11, scheme);
    if (TMailFrame* mail = WindowChild<TMailFrame>(d))
        mail->SetThemeColors(ColorToQColor(ThemeColors.FaceColor), ColorToQColor(ThemeColors.ButtonColor), office11);
    if (TToolStrip* strip = WindowChild<TToolStrip>(d))
        strip->SetFrameColor(ColorToQColor(ThemeColors.FaceColor));
    ApplyStatusButtons(d, office11);
    return 0;
}

// Fills in the custom look of the tab strip: first the buttons on the strip, then the tabs with
// their background and font. The values are fixed and do not depend on ThemeColors or the desktop
// scheme.
int ApplyTabStylerColors(TOvEventHandler&, QObject*, TEventId, TViewArgs&)
{
    TDocTabBar* bar = DocTabBar();
    if (!bar)
        return 0;
    TOfficeTabStyler& styler = bar->Styler();
    styler.ButtonBorderColor = clNone;

    TGlowButtonAppearance& glow = styler.GlowButtonAppearance;
    glow.BorderColor = clBtnShadow;
    glow.BorderColorHot = MakeColor(0xE3B28D);
    glow.BorderColorDown = clNone;
    glow.BorderColorChecked = clNone;
    glow.BorderColorDisabled = clNone;
    glow.Color = MakeColor(0xEEDBC8);
    glow.ColorTo = MakeColor(0xF6DDC9);
    glow.ColorChecked = MakeColor(0xB5DBFB);
    glow.ColorCheckedTo = MakeColor(0x78C7FE);
    glow.ColorDisabled = clWhite;
    glow.ColorDisabledTo = clWhite;
    glow.ColorDown = MakeColor(0x76AFF1);
    glow.ColorDownTo = MakeColor(0x4190F3);
    glow.ColorHot = MakeColor(0xEBFDFF);
    glow.ColorHotTo = MakeColor(0xACECFF);
    glow.ColorMirror = MakeColor(0xEDD4C0);
    glow.ColorMirrorTo = MakeColor(0xF7E1D0);
    glow.ColorMirrorHot = MakeColor(0x59DAFF);
    glow.ColorMirrorHotTo = MakeColor(0xA4E9FF);
    glow.ColorMirrorDown = MakeColor(0x0E72F1);
    glow.ColorMirrorDownTo = MakeColor(0x4C9FFD);
    glow.ColorMirrorChecked = MakeColor(0x9FEBFD);
    glow.ColorMirrorCheckedTo = MakeColor(0x56B4FE);
    glow.ColorMirrorDisabled = MakeColor(0xB6B6B6);
    glow.ColorMirrorDisabledTo = clWhite;
    glow.GradientsVertical = true;

    // Each state of a tab (plain, hot, selected, disabled) has its own colours and mirror colours.
    // Those left out here keep what the styler held before.
    TTabAppearance& tab = styler.TabAppearance;
    tab.BorderColor = clNone;
    tab.BorderColorHot = MakeColor(0xE3B28D);
    tab.BorderColorSelected = clBtnShadow;
    tab.BorderColorSelectedHot = MakeColor(0x60CCF9);
    tab.BorderColorDisabled = clNone;
    tab.BorderColorDown = clNone;
    tab.Color = clBtnFace;
    tab.ColorTo = clWhite;
    tab.ColorSelected = clBtnFace;
    tab.ColorSelectedTo = clWhite;
    tab.ColorDisabled = clWhite;
    tab.ColorDisabledTo = clSilver;
    tab.ColorHot = MakeColor(0xCCF4FF);
    tab.ColorHotTo = MakeColor(0xCCF4FF);
    tab.ColorMirror = clWhite;
    tab.ColorMirrorTo = clWhite;
    tab.ColorMirrorHot = MakeColor(0xCCF4FF);
    tab.ColorMirrorHotTo = MakeColor(0x91D0FF);
    tab.ColorMirrorSelected = clWhite;
    tab.ColorMirrorSelectedTo = clWhite;
    tab.ColorMirrorDisabled = clWhite;
    tab.ColorMirrorDisabledTo = clSilver;
    tab.GradientsVertical = true;
    tab.TextColor = clGray;
    tab.TextColorHot = MakeColor(0x676767);
    tab.TextColorSelected = clBlack;
    tab.TextColorDisabled = clGray;
    tab.ShadowColor = MakeColor(0xEBBFA4);
    tab.HighLightColorHot = MakeColor(0xFDF4ED);
    tab.HighLightColorSelected = MakeColor(0xFFFABF);
    tab.HighLightColorSelectedHot = MakeColor(0xBDFFFF);
    tab.HighLightColorDown = MakeColor(0xFFFBD0);
    tab.BackGroundColor = clBtnFace;
    tab.BackGroundColorTo = clBtnFace;
    tab.BackGroundVertical = true;
    tab.FontName = QStringLiteral("Tahoma");
    tab.FontHeight = -11;
    tab.FontColor = clWindowText;

    // ApplyTabTheme has already chosen this style before sending the event. It is set again at the
    // end so that it is applied with the colours above in place.
    styler.SetStyle(tsCustom);
    return 0;
}

// The splitter to paint is the sender; any other sender, or none, is ignored.
int SetSplitterColors(TOvEventHandler&, QObject* sender, TEventId, TViewArgs&)
{
    auto* splitter = qobject_cast<QSplitter*>(sender);
    if (!splitter)
        return 0;
    const QPalette& palette = splitter->palette();
    // The splitter's own palette is passed along, so that system colours such as clBtnFace are
    // resolved for this widget.
    const QColor start = ColorToQColor(ThemeColors.SplitterColor, palette);
    TSplitterAppearance look;
    look.Color = start;
    look.ColorHot = start;
    look.ColorTo = ColorToQColor(ThemeColors.SplitterEndColor, palette);
    // Under the mouse the gradient starts at the same colour but ends halfway to the normal end,
    // so it looks flatter.
    look.ColorHotTo = ColorToQColor(ColorBlend(ThemeColors.SplitterColor, ThemeColors.SplitterEndColor, 50), palette);
    SplitterPainter(*splitter).SetAppearance(look);
    return 0;
}

} // namespace

// ApplyLayoutStyle and ApplyTabTheme reach other handlers here by sending their events, so these
// entries belong together.
void RegisterThemeCommands(TCommandTable& table)
{
    table.AddView(evApplyLayoutStyle, ApplyLayoutStyle);
    table.AddView(evApplyTheme, ApplyTheme);
    table.AddView(evApplyTabStylerColors, ApplyTabStylerColors);
    table.AddView(evSetSplitterColors, SetSplitterColors);
}
