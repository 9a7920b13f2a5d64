#pragma once
// Windows keep to the free area of their screen, their frame and title too,
// whatever the screen's size and scale: a window larger than that room is
// made smaller (as far as its layout lets it), and one that stands out of it
// is moved in, title first, so that the user can always reach its title bar.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The window manager's frame and title round the window: as the window has
// them once shown, else room kept for a usual frame.
QMargins ExpectedFrameMargins(const QWidget& window);

// The free area of the screen the window shows on: its owner's screen, else
// the one under the mouse, else the primary one. Empty without a screen.
QRect ScreenRoomOf(const QWidget& window);

// wanted, made smaller where the window and its frame would not fit in room;
// never smaller than least.
QSize SizeWithinRoom(const QSize& wanted, const QMargins& frame, const QRect& room, const QSize& least = QSize());

// Where a window of that frame geometry stands within room: moved in as far
// as needed, its top left kept on the room where it cannot fit whole.
QPoint PlaceWithinRoom(const QRect& frameGeometry, const QRect& room);

// A window's bounds as QWidget::pos() and size() have them (its frame's top
// left, its own size) kept within the free area of the screen they fall on,
// else of the window's screen.
QRect BoundsWithinScreen(const QWidget& window, const QRect& bounds);
