// The X11 grabber. Pixels come from the root window through the toolkit; the
// foreground window is the one the window manager names in
// _NET_ACTIVE_WINDOW (without a window manager, the focus window), and its
// frame is what _NET_FRAME_EXTENTS adds around it. The cursor comes from
// XFixes, which reports its picture and place in device pixels.

#include "platform/screen/ScreenGrabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#ifdef OV_HAVE_XFIXES
#include <xcb/xfixes.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// xcb hands out replies allocated with malloc that the caller must free, hence std::free as the
// deleter.
template <typename T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a reply. Null is fine, since unique_ptr then runs no deleter; callers test
// the result to see whether the request failed.
template <typename T>
TReply<T> Reply(T* reply)
{
    return TReply<T>(reply, &std::free);
}

// Nothing to grab on this display.
class TNoScreenGrabber : public IScreenGrabber
{
public:
    bool Available() const override { return false; }
    QImage CaptureScreen(int, QPoint*) override { return {}; }
    void DrawCursor(QImage&, int, int) override {}
    QImage GrabWholeScreen() override { return {}; }
};

// Works over the toolkit's own X connection, which it borrows and does not close. Each request is
// followed at once by its reply call, so it blocks for a round trip to the server. The error
// argument is null throughout, so a failed request shows only as a null reply.
class TX11ScreenGrabber : public IScreenGrabber
{
public:
    explicit TX11ScreenGrabber(xcb_connection_t* connection) : m_connection(connection)
    {
        // The roots iterator starts at the first screen, so m_root is that screen's root window.
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
    }

    bool Available() const override { return true; }

    QImage CaptureScreen(int mode, QPoint* origin) override
    {
        QRect rect;
        switch (mode) {
        case gmDesktop:
            // Without a primary screen rect stays empty, and the check below returns a null
            // picture.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                rect = DeviceRect(screen->geometry(), screen->devicePixelRatio());
            break;
        case gmWindow:
        case gmClientArea:
            rect = ForegroundRect(mode == gmWindow);
            break;
        default:
            return {};
        }
        if (rect.isEmpty())
            return {};
        QImage picture = Grab(rect);
        if (picture.isNull())
            return {};
        // The root window's pixels do not include the cursor, so it is painted on afterwards, with
        // the grab's corner as the origin.
        DrawCursor(picture, rect.left(), rect.top());
        // Written only on success: after a null picture the caller's point still holds its old
        // value.
        if (origin)
            *origin = rect.topLeft();
        return picture;
    }

    void DrawCursor(QImage& picture, int originX, int originY) override
    {
#ifdef OV_HAVE_XFIXES
        // XFixes wants the client to announce its version before other requests. This is done
        // once, on the first cursor drawn, and the answer is kept even when it is a failure.
        if (!m_xfixesChecked) {
            m_xfixesChecked = true;
            auto version = Reply(xcb_xfixes_query_version_reply(
                m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            m_xfixes = version && version->major_version >= 1;
        }
        if (!m_xfixes)
            return;
        auto cursor = Reply(
            xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
        if (!cursor || cursor->width == 0 || cursor->height == 0)
            return;
        // The pixels lie inside the reply, so they are valid only while cursor is alive.
        const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
        if (!pixels)
            return;
        // Copied row by row: the reply's buffer goes with the reply.
        QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
        // The reply packs its rows without padding, 4 bytes a pixel. For a cursor 24 wide, row 2
        // starts at pixel 48 and 96 bytes are copied; scanLine finds the matching row in the
        // image.
        for (int y = 0; y < cursor->height; ++y)
            std::memcpy(image.scanLine(y), pixels + size_t(y) * cursor->width, size_t(cursor->width) * 4);
        // XFixes reports where the hot spot is, not the image's corner, so PaintCursor has to
        // subtract xhot and yhot.
        PaintCursor(picture, {originX, originY}, image, {cursor->x, cursor->y}, {cursor->xhot, cursor->yhot});
#else
        (void)picture;
        (void)originX;
        (void)originY;
#endif
    }

    QImage GrabWholeScreen() override
    {
        // The root's size comes from the server in device pixels and spans all monitors, so no
        // scaling is needed here.
        auto geometry =
            Reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
        if (!geometry)
            return {};
        QImage picture = Grab(QRect(0, 0, geometry->width, geometry->height));
        if (picture.isNull())
            return {};
        // What no monitor shows is black, not whatever the server keeps there.
        QRegion outside(picture.rect());
        // Starts from the full picture and takes each monitor away. Monitors of 1920x1080 and
        // 1280x1024 side by side, aligned at the top, leave a 1280x56 strip below the second to be
        // blackened.
        for (QScreen* screen : QGuiApplication::screens())
            outside -= DeviceRect(screen->geometry(), screen->devicePixelRatio());
        if (!outside.isEmpty()) {
            QPainter painter(&picture);
            for (const QRect& rect : outside)
                painter.fillRect(rect, Qt::black);
        }
        return picture;
    }

private:
    // Turns the toolkit's logical units into device pixels, rounding each number on its own:
    // 1280x720 at ratio 1.5 gives 1920x1080.
    static QRect DeviceRect(const QRect& logical, qreal ratio)
    {
        return QRect(int(std::lround(logical.x() * ratio)), int(std::lround(logical.y() * ratio)),
                     int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)));
    }

    // The root window's pixels of a device-pixel rectangle.
    QImage Grab(const QRect& rect) const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        // grabWindow takes logical units, so the device rectangle is divided by the ratio. The
        // size is rounded up so that the result is not too small: 101 device pixels at 1.5 become
        // 68 logical ones, about 102 on the device.
        const qreal ratio = screen->devicePixelRatio();
        const QPixmap pixmap = screen->grabWindow(0, int(rect.x() / ratio), int(rect.y() / ratio),
                                                  int(std::ceil(rect.width() / ratio)),
                                                  int(std::ceil(rect.height() / ratio)));
        if (pixmap.isNull())
            return {};
        QImage picture = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        // From here on one image unit is one pixel. With a ratio of 2 left on the picture, a
        // painter would put (10, 10) at pixel (20, 20) and the cursor would land in the wrong
        // place.
        picture.setDevicePixelRatio(1.0);
        // Cuts off the surplus from rounding up, so the picture has exactly the size asked for.
        if (picture.size() != rect.size())
            picture = picture.copy(0, 0, rect.width(), rect.height());
        return picture;
    }

    // The 1 asks only for an atom that already exists. A name no client has used yet gives
    // XCB_ATOM_NONE instead of being created on the server.
    xcb_atom_t Atom(const char* name) const
    {
        auto reply = Reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit values of a property; empty when it is missing.
    std::vector<uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type, uint32_t count) const
    {
        const xcb_atom_t atom = Atom(name);
        if (atom == XCB_ATOM_NONE)
            return {};
        auto reply = Reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom, type, 0, count), nullptr));
        // A missing property comes back with format 0, and one of another type with no values;
        // both end here, as does a property shorter than count. Callers therefore get exactly
        // count values or none.
        if (!reply || reply->format != 32 || reply->value_len < count)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + count);
    }

    xcb_window_t ForegroundWindow() const
    {
        // Window managers may set the property to no window when nothing is active; that case also
        // goes on to the focus window.
        const std::vector<uint32_t> active = Property(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 1);
        if (!active.empty() && active[0] != XCB_WINDOW_NONE)
            return active[0];
        // No window manager keeps the property: the window with the focus.
        auto focus = Reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        // None and PointerRoot are special focus values, not windows, and the root is the whole
        // screen; none of them counts as a foreground window.
        if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
            focus->focus == m_root)
            return XCB_WINDOW_NONE;
        return focus->focus;
    }

    // The foreground window's inside on the screen, grown by its frame when
    // withFrame; empty without a foreground window.
    QRect ForegroundRect(bool withFrame) const
    {
        const xcb_window_t window = ForegroundWindow();
        if (window == XCB_WINDOW_NONE)
            return {};
        auto geometry =
            Reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        // A window's own x and y are relative to its parent, which is often the window manager's
        // frame. Translating its (0, 0) to the root gives the place on the screen.
        auto place = Reply(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
        if (!geometry || !place)
            return {};
        QRect rect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        if (withFrame) {
            // left, right, top, bottom
            const std::vector<uint32_t> frame = Property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
            // Extents 4, 4, 28, 4 around an 800x600 window at (100, 130) give 808x632 at (96,
            // 102). Without the property the rectangle stays the window's inside.
            if (frame.size() == 4)
                rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
        }
        return rect;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    bool m_xfixesChecked = false;
    bool m_xfixes = false;
};

} // namespace

// The result is not null on any path, which ScreenGrabber() relies on when it dereferences it. A
// missing native interface or connection falls through to the grabber that grabs nothing.
std::unique_ptr<IScreenGrabber> MakeSystemScreenGrabber()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (xcb_connection_t* connection = x11->connection())
                return std::make_unique<TX11ScreenGrabber>(connection);
    }
    return std::make_unique<TNoScreenGrabber>();
}

// xcb keeps requests in a buffer on the client side. This sends them but does not wait until the
// server has carried them out.
void FlushDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* connection = x11->connection())
            xcb_flush(connection);
}
