#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// One window class in two modes. As the capture frame it is a translucent
// frame the user moves and sizes with the mouse or the keys; Space (or its
// camera button) hides it and captures what lay under it. As the preview it
// shows a picture without border and hides 1.5 s after the mouse comes over
// it.
class TSnipletMeasurementFormEx : public QWidget
{
    Q_OBJECT

public:
    explicit TSnipletMeasurementFormEx(bool captureMode);

    // Hit codes of the zones.
    enum : int {
        htNowhere = 0,
        htCaption = 2,
        htLeft = 10,
        htRight = 11,
        htTop = 12,
        htTopLeft = 13,
        htTopRight = 14,
        htBottom = 15,
        htBottomLeft = 16,
        htBottomRight = 17,
    };
    // The zone (0 to 8, in testing order) a point of a W x H window lies in;
    // -1 for none.
    static int zoneAt(QPoint point, int W, int H);
    // The hit code of a point: the first zone holding it in capture mode;
    // always nowhere in preview mode.
    static int hitZone(QPoint point, int W, int H, bool captureMode);

    // The keys of the frame: Space captures, Esc closes, Shift+arrows size
    // and Ctrl+arrows move by one pixel. Errors are dropped.
    void HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // The preview shows a copy of picture, stretched; a picture both
    // narrower and lower than the window shrinks the window to its size.
    void ShowPicture(const QImage& picture);

    bool CaptureMode() const { return m_captureMode; }
    QTimer HideTimer;
    QLabel* Image1 = nullptr;
    QLabel* dxStatusBar1 = nullptr;
    QToolButton* CloseBtn = nullptr;
    QToolButton* SnapshotBtn = nullptr;

    // Receives the screen rectangle (Left, Top, Right, Bottom), in the
    // window's own coordinates, once the frame is off the screen.
    std::function<void(int left, int top, int right, int bottom)> OnCapture;
    // The wait between hiding the frame and the grab, so that the display
    // has taken the frame away; 0 grabs at once.
    int CaptureDelayMs = 50;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Capture();
    // Preview mode: any zone under the mouse starts the hide timer.
    void NoteHover(QPoint point);

    bool m_captureMode;
};
