#pragma once

// Tool tips that show a user's own text (a clipboard entry, a folded block,
// a list of files) are cut to what a screen can hold: a tip as tall or as
// wide as a large copy covers the screen and cannot be read anyway.

#include <QString>
#include <QStringView>

inline constexpr int ToolTipMaxLines = 20;
inline constexpr int ToolTipMaxColumns = 80;

// The text as a tool tip, shown as written (blanks and line breaks kept, a
// "<b>" in it is text): at most maxLines lines ("\r\n", "\r" and "\n" each
// end one) of at most maxColumns characters; a cut line ends in "…" and a
// last line "…" stands for the lines left out. Empty text gives an empty
// tip, which shows none.
QString CappedToolTip(QStringView text, int maxLines = ToolTipMaxLines, int maxColumns = ToolTipMaxColumns);
