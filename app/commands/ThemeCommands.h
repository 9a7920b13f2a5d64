#pragma once

// The colours of the user's theme, which the layout and theme commands work
// out and the status bar, the mail strip, the tool strip and the page
// splitters paint with.

#include "platform/ui/ColorValues.h"

// The six theme colours. Until the theme is first applied they hold the
// plain styles' values.
struct TThemeColors
{
    TColor ButtonColor = clDefault; // the default colour of status and mail buttons
    TColor FaceColor = clSilver; // their background
    TColor OffColor = clSilver; // the text of an indicator that is off
    TColor OnColor = clDefault; // the text of an indicator that is on
    TColor SplitterColor = clWhite; // a splitter's gradient start, also under the mouse
    TColor SplitterEndColor = clBtnFace; // its gradient end

    bool operator==(const TThemeColors&) const = default;
};

// The theme colours of the run; only evApplyTheme writes them.
extern TThemeColors ThemeColors;

// The theme colours of the plain styles or of the Office 11 style, the
// latter under the desktop's colour scheme (0 none known, 1 blue, 2 olive,
// 3 silver).
TThemeColors ThemeColorsFor(bool office11, int systemScheme);

// The tab styler's style for a stored tab theme: 1 to 9 name presets, 0 is
// the custom look (tsCustom); -1 for a number outside 0 to 9.
int TabStylerStyleOf(int tabThemeIndex);
