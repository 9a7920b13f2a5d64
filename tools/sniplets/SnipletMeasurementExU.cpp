/*
 * Runs a small frameless window that either marks a screen region or shows a picture, the mode
 * being fixed at construction. In capture mode a mouse press is mapped by hitZone to an edge,
 * corner or the middle and handed to the window system, while keys go through HandleKey. Space and
 * the camera button both end in Capture, which reads the rectangle, hides the window and then
 * calls OnCapture. In preview mode ShowPicture sets the image and the mouse handlers feed
 * NoteHover, which starts HideTimer.
 */
#include "tools/sniplets/SnipletMeasurementExU.h"

#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/LoopGuard.h"
#include "platform/ui/ThemeIcons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <array>

namespace {

struct TZone
{
    int Left, Top, Width, Height; // with W and H the window's size, see Zones
    int Code;
};

// The order matters, since the first match wins: corners overlap the edges, and the last zone
// covers the whole window. At 230 x 146, (225, 143) is the bottom right corner, (100, 143) the
// bottom edge and (100, 70) the caption.
std::array<TZone, 9> Zones(int W, int H)
{
    using F = TSnipletMeasurementFormEx;
    return {{
        {0, 0, 6, 6, F::htTopLeft},
        {W - 6, 0, 6, 6, F::htTopRight},
        {0, H - 6, 6, 6, F::htBottomLeft},
        {W - 6, H - 6, 6, 6, F::htBottomRight},
        {0, 0, W, 6, F::htTop},
        {0, H - 6, W, 6, F::htBottom},
        {0, 0, 6, H, F::htLeft},
        {W - 6, 0, 6, H, F::htRight},
        {0, 0, W, H, F::htCaption},
    }};
}

} // namespace

int TSnipletMeasurementFormEx::zoneAt(QPoint point, int W, int H)
{
    const std::array<TZone, 9> zones = Zones(W, H);
    for (int i = 0; i < int(zones.size()); ++i)
        if (QRect(zones[size_t(i)].Left, zones[size_t(i)].Top, zones[size_t(i)].Width, zones[size_t(i)].Height)
                .contains(point))
            return i;
    return -1;
}

int TSnipletMeasurementFormEx::hitZone(QPoint point, int W, int H, bool captureMode)
{
    const int zone = zoneAt(point, W, H);
    if (!captureMode || zone < 0)
        return htNowhere;
    return Zones(W, H)[size_t(zone)].Code;
}

TSnipletMeasurementFormEx::TSnipletMeasurementFormEx(bool captureMode)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_captureMode(captureMode)
{
    setObjectName(captureMode ? QStringLiteral("CaptureFrame") : QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Esc = Close; Space = Capture"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setMouseTracking(true);
    // The window itself must hold the keyboard focus, so the two buttons below refuse it; a
    // focused button would take Space for itself.
    setFocusPolicy(Qt::StrongFocus);

    HideTimer.setInterval(1500);
    HideTimer.setSingleShot(true);
    connect(&HideTimer, &QTimer::timeout, this, [this] { hide(); });

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setMouseTracking(true);
    // Lets mouse events through to the window, whose own handlers do the hover test.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    dxStatusBar1 = new QLabel(QStringLiteral("Esc = Close; Space = Capture"), this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    dxStatusBar1->setAttribute(Qt::WA_TransparentForMouseEvents);
    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Close Window"));
    CloseBtn->setIcon(ThemeIcon(QStringLiteral("window-close")));
    CloseBtn->setFocusPolicy(Qt::NoFocus);
    connect(CloseBtn, &QToolButton::clicked, this, [this] { hide(); });
    SnapshotBtn = new QToolButton(this);
    SnapshotBtn->setObjectName(QStringLiteral("SnapshotBtn"));
    SnapshotBtn->setToolTip(QStringLiteral("Take Snapshot (Space bar)"));
    SnapshotBtn->setFixedSize(24, 24);
    SnapshotBtn->setFocusPolicy(Qt::NoFocus);
    SnapshotBtn->setIcon(ThemeIcon(QStringLiteral("camera-photo")));
    // Goes through HandleKey so that the button shares the key's path and its dropping of errors.
    connect(SnapshotBtn, &QToolButton::clicked, this, [this] { HandleKey(Qt::Key_Space, Qt::NoModifier); });

    if (captureMode) {
        resize(230, 146);
        // Translucent where a compositor runs; opaque elsewhere.
        setWindowOpacity(150 / 255.0);
        Image1->hide();
    } else {
        resize(238, 180);
        dxStatusBar1->hide();
        CloseBtn->hide();
        SnapshotBtn->hide();
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect rect = frameGeometry();
        rect.moveCenter(screen->availableGeometry().center());
        move(rect.topLeft());
    }
}

void TSnipletMeasurementFormEx::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    try {
        if (key == Qt::Key_Space) {
            Capture();
            return;
        }
        if (key == Qt::Key_Escape) {
            hide();
            return;
        }
        int dx = 0;
        int dy = 0;
        switch (key) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            return;
        }
        // Shift is tested first, so Shift+Ctrl+Right sizes rather than moves; arrows alone do
        // nothing.
        if (modifiers & Qt::ShiftModifier)
            resize(width() + dx, height() + dy);
        else if (modifiers & Qt::ControlModifier)
            move(x() + dx, y() + dy);
    } catch (...) {
    }
}

void TSnipletMeasurementFormEx::Capture()
{
    // Read before hiding, and passed on by value. Right and bottom lie one past the last pixel:
    // left 100 and width 230 give 330, where QRect::right() would give 329.
    const QRect frame = frameGeometry();
    const int left = frame.left();
    const int top = frame.top();
    const int right = left + frame.width();
    const int bottom = top + frame.height();
    hide();
    // The frame must be off the screen before the grab, or it would be in
    // its own picture.
    FlushDisplay();
    {
        const TLoopGuard guard(QStringLiteral("Capture"));
        QCoreApplication::processEvents();
    }
    const auto capture = [this, left, top, right, bottom] {
        if (OnCapture)
            OnCapture(left, top, right, bottom);
    };
    // Without a delay OnCapture runs before this returns; otherwise the event loop calls it later,
    // and not at all if the window is destroyed first.
    if (CaptureDelayMs <= 0)
        capture();
    else
        QTimer::singleShot(CaptureDelayMs, this, capture);
}

void TSnipletMeasurementFormEx::ShowPicture(const QImage& picture)
{
    // Both sides must be smaller: in a 238 x 180 window a 100 x 80 picture shrinks the window,
    // while a 300 x 100 one leaves it and is squeezed to fit, without keeping its proportions.
    if (picture.width() < width() && picture.height() < height())
        resize(picture.size());
    Image1->setPixmap(QPixmap::fromImage(picture.copy()));
    Image1->setGeometry(rect());
}

void TSnipletMeasurementFormEx::keyPressEvent(QKeyEvent* event)
{
    HandleKey(event->key(), event->modifiers());
}

void TSnipletMeasurementFormEx::mousePressEvent(QMouseEvent* event)
{
    if (!m_captureMode) {
        NoteHover(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The native window exists only once the widget has been created on the platform; until then
    // there is nothing to drag.
    QWindow* window = windowHandle();
    if (!window)
        return;
    switch (hitZone(event->position().toPoint(), width(), height(), true)) {
    case htTopLeft:
        window->startSystemResize(Qt::TopEdge | Qt::LeftEdge);
        break;
    case htTopRight:
        window->startSystemResize(Qt::TopEdge | Qt::RightEdge);
        break;
    case htBottomLeft:
        window->startSystemResize(Qt::BottomEdge | Qt::LeftEdge);
        break;
    case htBottomRight:
        window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    case htTop:
        window->startSystemResize(Qt::TopEdge);
        break;
    case htBottom:
        window->startSystemResize(Qt::BottomEdge);
        break;
    case htLeft:
        window->startSystemResize(Qt::LeftEdge);
        break;
    case htRight:
        window->startSystemResize(Qt::RightEdge);
        break;
    case htCaption:
        window->startSystemMove();
        break;
    default:
        break;
    }
}

void TSnipletMeasurementFormEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_captureMode)
        NoteHover(event->position().toPoint());
}

// Catches a mouse that comes in and then rests, without waiting for a move.
void TSnipletMeasurementFormEx::enterEvent(QEnterEvent* event)
{
    if (!m_captureMode)
        NoteHover(event->position().toPoint());
}

void TSnipletMeasurementFormEx::NoteHover(QPoint point)
{
    // A running timer is left alone, so the 1.5 s count from the first hover and further moves
    // don't prolong them.
    if (zoneAt(point, width(), height()) >= 0 && !HideTimer.isActive())
        HideTimer.start();
}

void TSnipletMeasurementFormEx::resizeEvent(QResizeEvent*)
{
    // Centres the camera button: at 230 x 146 its 24 x 24 square goes to (103, 61). The close
    // button keeps 2 pixels from the right edge, and the status line takes the bottom 18.
    SnapshotBtn->move(width() / 2 - SnapshotBtn->width() / 2, height() / 2 - SnapshotBtn->height() / 2);
    CloseBtn->setGeometry(width() - 22, 2, 20, 20);
    dxStatusBar1->setGeometry(0, height() - 18, width(), 18);
    if (!m_captureMode)
        Image1->setGeometry(rect());
}

void TSnipletMeasurementFormEx::showEvent(QShowEvent*)
{
    if (!m_captureMode) {
        // A countdown left from an earlier showing would otherwise hide the new preview early.
        HideTimer.stop();
        Image1->setGeometry(rect());
        Image1->show();
    } else {
        // Takes the keyboard at once, so that Space, Esc and the arrows work without a click
        // first.
        activateWindow();
        setFocus();
    }
}
