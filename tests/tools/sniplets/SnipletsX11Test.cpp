// Grabs on a real (virtual) X server: run by ctest under xvfb-run. The test
// plays the window manager's part by setting _NET_ACTIVE_WINDOW itself.

#include "support/TempFolders.h"

#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"
#include "tools/sniplets/SnipletHost.h"
#include "tools/sniplets/SnipletMeasurementExU.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The window's fill colour. Pixels taken straight from a grab must equal it exactly; only pictures
// read back from disk get a tolerance.
const QColor Known(200, 40, 120);

// Only TempFolder matters to these tests. The other services are stubs that keep nothing, so a
// test cannot learn from this host whether they were called.
class THost : public ISnipletHost
{
public:
    QString Folder;
    QString TempFolder() override { return Folder; }
    void AddTempFile(const QString&) override {}
    int ZipFiles(QString&, const QString&) override { return 1; }
    void SetMailAttachments(const QString&) override {}
    void OpenWith(const QString&) override {}
};

// Compares channel by channel, not by a summed distance, and ignores alpha. With tolerance 10,
// (208, 35, 125) is near Known, while one channel off by 11 is enough to fail.
bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Writes the property on the root window of the first X screen. It returns void because ASSERT_
// macros need that; a failed one leaves only this function, and the calling test runs on.
void SetActiveWindow(WId window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_ACTIVE_WINDOW";
    // The 0 is only_if_exists: the atom is created if nobody has interned it yet, as may happen
    // with no window manager running. The reply is allocated by xcb and has to be freed here.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    const uint32_t value = uint32_t(window);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &value);
    std::free(atom);
    // xcb buffers requests on the client side; without the flush the property might not have
    // reached the server when the grab starts.
    xcb_flush(c);
}

class SnipletsX11Test : public TempFoldersTest
{
protected:
    SnipletsX11Test() : m_use(&Dialogs)
    {
        Host.Folder = Folders().Path(QStringLiteral("Temp")) + QLatin1Char('/');
        QDir().mkpath(Host.Folder);
    }

    // Saves the current capture as JPEG and as BMP and reads both back.
    void CheckSaved(const QSize& size, const QPoint& at, const QColor& color, const char* what)
    {
        for (const char* name : {"shot.jpg", "shot.bmp"}) {
            const QString file = Folders().Path(QString::fromLatin1(name));
            // The answer has to be waiting before SaveImage asks for a file name.
            Dialogs.QueueFileAnswer({file}, 1);
            Handler.SaveImage();
            const QImage back(file);
            EXPECT_EQ(back.size(), size) << what << " " << name;
            // JPEG is lossy, so the colour may drift a little even in an evenly filled area.
            EXPECT_TRUE(Near(back.pixelColor(at), color, 10))
                << what << " " << name << " " << back.pixelColor(at).name().toStdString();
            // Each capture is saved under the same two names. A file left behind could let a later
            // save that wrote nothing pass on the earlier picture.
            QFile::remove(file);
        }
    }

    TFakeDialogService Dialogs;
    THost Host;
    TSnipletHandler Handler{Host};

private:
    // Declared last, so it is built after Dialogs and destroyed before it.
    TScopedDialogService m_use;
};

} // namespace

TEST_F(SnipletsX11Test, FullScreenClientAreaAndRegion)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Known);
    window.setPalette(palette);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SetActiveWindow(window.winId());
    // The pointer rests inside the window, away from its centre.
    QCursor::setPos(130, 130);
    QTest::qWait(200);

    // Full screen: the primary screen, the window's colour at its centre.
    Handler.GrabFullScreen();
    // The picture arrives after the call returns, so the test waits for the count to rise.
    // ExistingFrame may still be null at this point and is checked first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Handler.ExistingFrame() && Handler.ExistingFrame()->Count == 1; }));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(Handler.Frame().Picture().size(), screen);
    EXPECT_TRUE(Near(Handler.Frame().Picture().pixelColor(250, 200), Known, 0));
    CheckSaved(screen, {250, 200}, Known, "full screen");

    // The client area of the active window; the cursor is drawn at the pointer.
    Handler.ClientAreaDelayMs = 10;
    Handler.GrabClientArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Handler.Frame().Count == 2; }));
    const QImage client = Handler.Frame().Picture();
    ASSERT_EQ(client.size(), QSize(300, 200));
    EXPECT_TRUE(Near(client.pixelColor(150, 100), Known, 0));
    bool cursorDrawn = false;
    // The pointer at (130, 130) less the window's corner (100, 100) gives (30, 30) in the picture.
    // One pixel of another colour in the 12 by 12 block from there is proof enough, whatever the
    // cursor's shape.
    for (int y = 30; y < 42 && !cursorDrawn; ++y)
        for (int x = 30; x < 42 && !cursorDrawn; ++x)
            cursorDrawn = !Near(client.pixelColor(x, y), Known, 0);
    EXPECT_TRUE(cursorDrawn);
    CheckSaved({300, 200}, {150, 100}, Known, "client area");

    // A region: the frame over the window, Space; the frame (white) is not
    // in its own picture.
    QCursor::setPos(900, 700);
    TSnipletMeasurementFormEx& frame = Handler.CaptureFrame();
    // Spans 150 to 350 across and 120 to 270 down, wholly inside the window, so the middle of the
    // region must have the window's colour.
    frame.setGeometry(150, 120, 200, 150);
    // Armed before GrabSelection, because the key must arrive while that call is running: the
    // frame is expected to be hidden as soon as it returns.
    QTimer::singleShot(300, &frame, [&frame] {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Sent straight to the frame, so the test does not depend on which window has the keyboard
        // focus.
        QCoreApplication::sendEvent(&frame, &space);
    });
    Handler.GrabSelection();
    EXPECT_FALSE(frame.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Handler.Frame().Count == 3; }));
    const QImage region = Handler.Frame().Picture();
    // Read back instead of assuming 200 by 150, so the picture is measured against the place the
    // frame really had.
    const QRect placed = frame.frameGeometry();
    EXPECT_EQ(region.size(), placed.size());
    EXPECT_TRUE(Near(region.pixelColor(region.width() / 2, region.height() / 2), Known, 0))
        << region.pixelColor(region.width() / 2, region.height() / 2).name().toStdString();
    CheckSaved(placed.size(), {placed.width() / 2, placed.height() / 2}, Known, "region");
}
