#pragma once
// Visual columns: a character column with tabs expanded to the next multiple
// of the tab stops, a surrogate pair counting as one column. Block selections
// are measured in them. Past a paragraph's end a column is virtual space,
// one column a blank.

#include <QStringView>

// The visual column where character column col starts.
qsizetype PlusVisualColumn(QStringView paragraph, qsizetype col, int tabStops);

// The character column of the first character that starts at or after the
// visual column; past the end, the paragraph length plus the virtual blanks.
qsizetype PlusColumnAtVisual(QStringView paragraph, qsizetype visual, int tabStops);
