#pragma once

// Names of bars and bar items that the main window and the commands both
// use: the window builds or follows them, the commands drive them.

// Where the bars' layout is kept, below the user's settings.
inline constexpr const char* ToolbarLayoutKey = "\\Software\\Brenmoor Software\\Orvanta\\Application\\ToolbarLayout\\";

// The Split Bar (app/commands/SplitBar.h builds it): its name (and caption)
// and its items.
inline constexpr const char* SplitBarName = "Split Bar";
inline constexpr const char* SplitCompareBtn = "SplitCompareBtn";
inline constexpr const char* SplitLineCompareBtn = "SplitLineCompareBtn";
inline constexpr const char* SplitScrollLockBtn = "SplitScrollLockBtn";
inline constexpr const char* SplitMaximizeLeftBtn = "SplitMaximizeLeftBtn";
inline constexpr const char* SplitCenterBtn = "SplitCenterBtn";
inline constexpr const char* SplitMaximizeRightBtn = "SplitMaximizeRightBtn";
