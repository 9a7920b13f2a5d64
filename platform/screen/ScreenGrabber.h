#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>

// Pictures of the screen. Everything here is in device pixels, the unit the
// X server and its cursor report in; a picture's pixel (0, 0) lies at the
// origin the grab returns.
//
// A grab gives a null picture where the display offers no global grab
// (Wayland, the offscreen platform) or where there is nothing to grab (no
// foreground window): the caller then adds nothing.
class IScreenGrabber
{
public:
    virtual ~IScreenGrabber() = default;
    // Whether this display can be grabbed at all.
    virtual bool Available() const = 0;

    enum TMode : int {
        gmDesktop = 0, // the primary screen
        gmWindow = 1, // the foreground window with its frame
        gmClientArea = 2, // the foreground window's inside
    };

    // The picture of the mode, the cursor drawn in; origin (when given)
    // takes the screen position of its top-left pixel. Any other mode gives a
    // null picture.
    virtual QImage CaptureScreen(int mode, QPoint* origin = nullptr) = 0;
    // Draws the mouse cursor into picture, whose top-left pixel lies at
    // (originX, originY) on the screen; a hidden cursor draws nothing.
    virtual void DrawCursor(QImage& picture, int originX, int originY) = 0;
    // The whole X screen (every monitor), its top-left at (0, 0); what lies
    // outside every monitor is black. Null where no grab is possible.
    virtual QImage GrabWholeScreen() = 0;
};

// The grabber in use: the one a test set, else the system's.
IScreenGrabber& ScreenGrabber();
// Not owned; nullptr goes back to the system's grabber.
void SetScreenGrabber(IScreenGrabber* grabber);
// The grabber of the running display: the X11 one on xcb, else one that
// grabs nothing.
std::unique_ptr<IScreenGrabber> MakeSystemScreenGrabber();

// A grabber over a picture held in memory, for tests.
class TFakeScreenGrabber : public IScreenGrabber
{
public:
    QImage Screen; // the whole X screen
    QRect Primary; // the primary monitor; empty: the whole Screen
    QRect Window; // the foreground window with its frame; empty: none
    QRect ClientArea; // its inside
    bool CursorShown = false;
    QPoint CursorPos;
    QImage CursorImage; // ARGB32 premultiplied
    QPoint HotSpot;
    int Grabs = 0; // calls of CaptureScreen and GrabWholeScreen

    bool Available() const override { return !Screen.isNull(); }
    QImage CaptureScreen(int mode, QPoint* origin = nullptr) override;
    void DrawCursor(QImage& picture, int originX, int originY) override;
    QImage GrabWholeScreen() override;
};

// Draws a cursor picture (ARGB32 premultiplied) into picture at the screen
// position pos less the hot spot, picture's top-left pixel lying at origin.
void PaintCursor(QImage& picture, QPoint origin, const QImage& cursor, QPoint pos, QPoint hotSpot);

// Sends what the program asked of the display server (a window hidden) on
// its way; nothing off X11.
void FlushDisplay();
