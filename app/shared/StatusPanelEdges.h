#pragma once

// The status bar's panels: which hold a button, and where they end. The
// status bar lays its panels out from these edges, and the hover texts find
// the panel under the mouse with them, so what is drawn and what is hit always
// agree. The commands name the panels by the same numbers.

#include <array>

// The panels that hold a button.
enum TStatusButtonPanel : int {
    spReadWrite = 1,
    spHighlightLevel = 2,
    spSpellChecker = 5,
    spReload = 7,
    spOverwrite = 8,
    spPastePlus = 9,
    spClipboard = 10,
    spAutoSave = 11,
};

inline constexpr int StatusPanelCount = 13;
using TStatusPanelWidths = std::array<int, StatusPanelCount>;
using TStatusPanelEdges = std::array<int, 12>;

// The panels' widths as the window is designed; panel 6, the wide text
// panel, takes up what the window gains or loses.
inline constexpr TStatusPanelWidths StatusPanelDesignWidths = {0, 22, 22, 75, 70, 23, 220, 69, 31, 55, 75, 64, 0};
inline constexpr int WideStatusPanel = 6;

// Entry 0 is 3, entry 1 adds panel 1's width and 2, every further entry up to
// 10 adds its panel's width; entry 11 is 50.
TStatusPanelEdges ComputeStatusPanelEdges(const TStatusPanelWidths& widths);
// Entries 6 to 10 again from the widths (after panel 6 changed), entry 11 50.
void UpdateStatusPanelEdges(TStatusPanelEdges& edges, const TStatusPanelWidths& widths);

// Panel 6's width after the window became formWidth wide: the width that
// leaves the other panels theirs and 164 pixels to spare, while the panel is
// at least 5 wide; a panel narrower than 5 is put back to 5 first, and the
// next resize applies the formula again. A width below 0 is 0.
int WideStatusPanelWidth(int formWidth, const TStatusPanelEdges& edges, int currentWidth);
