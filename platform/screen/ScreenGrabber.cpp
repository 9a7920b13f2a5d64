/*
 * Keeps the process's current grabber, blends a cursor into a picture, and cuts grabs out of an
 * image held in memory. A grabber that was set wins over the system's, which is built on the first
 * request that finds none set and then kept. The in-memory grabs run their cursor through
 * PaintCursor, as a real display's can.
 */
#include "platform/screen/ScreenGrabber.h"

#include <QPainter>

namespace {

IScreenGrabber* g_grabber = nullptr;

} // namespace

IScreenGrabber& ScreenGrabber()
{
    if (g_grabber)
        return *g_grabber;
    static const std::unique_ptr<IScreenGrabber> system = MakeSystemScreenGrabber();
    return *system;
}

void SetScreenGrabber(IScreenGrabber* grabber)
{
    g_grabber = grabber;
}

void PaintCursor(QImage& picture, QPoint origin, const QImage& cursor, QPoint pos, QPoint hotSpot)
{
    if (picture.isNull() || cursor.isNull())
        return;
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // With pos (110, 60), origin (100, 50) and hot spot (3, 2) the cursor's corner lands at (7,
    // 8); the painter clips what falls outside.
    painter.drawImage(pos - origin - hotSpot, cursor);
}

QImage TFakeScreenGrabber::CaptureScreen(int mode, QPoint* origin)
{
    ++Grabs;
    QRect rect;
    switch (mode) {
    case gmDesktop:
        rect = Primary.isEmpty() ? Screen.rect() : Primary;
        break;
    case gmWindow:
        rect = Window;
        break;
    case gmClientArea:
        rect = ClientArea;
        break;
    default:
        return {};
    }
    if (Screen.isNull() || rect.isEmpty())
        return {};
    QImage picture = Screen.copy(rect);
    DrawCursor(picture, rect.left(), rect.top());
    if (origin)
        *origin = rect.topLeft();
    return picture;
}

void TFakeScreenGrabber::DrawCursor(QImage& picture, int originX, int originY)
{
    if (CursorShown)
        PaintCursor(picture, {originX, originY}, CursorImage, CursorPos, HotSpot);
}

QImage TFakeScreenGrabber::GrabWholeScreen()
{
    ++Grabs;
    return Screen;
}
