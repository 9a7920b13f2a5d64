/*
 * Fits a window into the free area of a screen by plain rectangle arithmetic. BoundsWithinScreen
 * joins the steps: it finds the room, takes the frame's margins, shrinks the size and then places
 * the frame. Size comes before place, because the place depends on the size that is left. An empty
 * room means no screen, and sizes and places then pass through unchanged.
 */
#include "platform/ui/ScreenFit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QMargins ExpectedFrameMargins(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle(); handle && window.isVisible()) {
        const QMargins frame = handle->frameMargins();
        // Margins of zero on a shown window are taken as not known yet, and the estimate below is
        // used.
        if (!frame.isNull())
            return frame;
    }
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QMargins(4, title + 8, 4, 8);
}

QRect ScreenRoomOf(const QWidget& window)
{
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    QScreen* screen = owner && owner->isVisible() ? owner->screen() : nullptr;
    // A window not yet shown has no screen of its own to go by, so the mouse decides.
    if (!screen && window.isVisible())
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize SizeWithinRoom(const QSize& wanted, const QMargins& frame, const QRect& room, const QSize& least)
{
    if (room.isEmpty())
        return wanted;
    const QSize limit = room.size().shrunkBy(frame);
    // The lower bound comes last and so wins over the room; the default QSize() is negative and
    // changes nothing.
    return wanted.boundedTo(limit).expandedTo(least);
}

QPoint PlaceWithinRoom(const QRect& frameGeometry, const QRect& room)
{
    if (room.isEmpty())
        return frameGeometry.topLeft();
    QPoint at = frameGeometry.topLeft();
    // The right and bottom edges first, then the left and top: a window
    // wider or taller than the room keeps its title bar and left edge on it.
    at.setX(std::min(at.x(), room.right() + 1 - frameGeometry.width()));
    // bottom() is the last row inside the room, hence the + 1.
    at.setY(std::min(at.y(), room.bottom() + 1 - frameGeometry.height()));
    at.setX(std::max(at.x(), room.left()));
    at.setY(std::max(at.y(), room.top()));
    return at;
}

QRect BoundsWithinScreen(const QWidget& window, const QRect& bounds)
{
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    const QRect room = screen ? screen->availableGeometry() : ScreenRoomOf(window);
    if (room.isEmpty())
        return bounds;
    const QMargins frame = ExpectedFrameMargins(window);
    const QSize size = SizeWithinRoom(bounds.size(), frame, room, window.minimumSize());
    return QRect(PlaceWithinRoom(QRect(bounds.topLeft(), size.grownBy(frame)), room), size);
}
