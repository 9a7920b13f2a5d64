#include "platform/ui/BlockedWindowWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kSentByClient = 0x80; // the flag of an event another client sent
constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::uint32_t kLeftButton = 1;

// A press as the input extension reports it (the toolkit asks for these
// where the server has the extension, in place of the core ones): its wire
// form, with the full sequence number that libxcb puts in after the first
// 32 bytes.
struct TXiButtonPress
{
    std::uint8_t ResponseType;
    std::uint8_t Extension;
    std::uint16_t Sequence;
    std::uint32_t Length;
    std::uint16_t EventType;
    std::uint16_t DeviceId;
    std::uint32_t Time;
    std::uint32_t Detail;
    std::uint32_t Root;
    std::uint32_t Event;
    std::uint32_t Child;
    std::uint32_t FullSequence;
    std::int32_t RootX; // 16.16 fixed point
    std::int32_t RootY;
    std::int32_t EventX;
    std::int32_t EventY;
};
static_assert(sizeof(TXiButtonPress) == 52);

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

} // namespace

std::unique_ptr<TBlockedWindowWatch> TBlockedWindowWatch::Install(TRequests requests)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    std::unique_ptr<TBlockedWindowWatch> watch(new TBlockedWindowWatch(connection, std::move(requests)));
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

TBlockedWindowWatch::TBlockedWindowWatch(void* connection, TRequests requests) : m_requests(std::move(requests))
{
    auto* x = static_cast<xcb_connection_t*>(connection);
    m_protocols = InternAtom(x, "WM_PROTOCOLS");
    m_deleteWindow = InternAtom(x, "WM_DELETE_WINDOW");
    static constexpr char kInput[] = "XInputExtension";
    xcb_query_extension_reply_t* extension =
        xcb_query_extension_reply(x, xcb_query_extension(x, sizeof kInput - 1, kInput), nullptr);
    if (extension && extension->present)
        m_xinput = extension->major_opcode;
    std::free(extension);
}

TBlockedWindowWatch::~TBlockedWindowWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

QWindow* TBlockedWindowWatch::BlockedWindow(std::uint32_t xWindow) const
{
    QWindow* window = m_requests.Window ? m_requests.Window() : nullptr;
    if (!window || window->winId() != WId(xWindow))
        return nullptr;
    QWindow* modal = QGuiApplication::modalWindow();
    return modal && modal != window ? window : nullptr;
}

bool TBlockedWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = generic->response_type & std::uint8_t(~kSentByClient);
    if (kind == XCB_CLIENT_MESSAGE) {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format == 32 && client->type == m_protocols && client->data.data32[0] == m_deleteWindow &&
            m_deleteWindow != XCB_ATOM_NONE && BlockedWindow(client->window) && m_requests.Close)
            m_requests.Close();
        return false;
    }
    QPoint pixels;
    std::uint32_t target = XCB_WINDOW_NONE;
    if (kind == XCB_BUTTON_PRESS) {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        if (press->detail != kLeftButton)
            return false;
        target = press->event;
        pixels = QPoint(press->event_x, press->event_y);
    } else if (kind == XCB_GE_GENERIC && m_xinput >= 0 && generic->pad0 == m_xinput) {
        // Shorter events of the extension end before a press's points: the
        // kind first.
        std::uint16_t type = 0;
        std::memcpy(&type, static_cast<const char*>(message) + offsetof(TXiButtonPress, EventType), sizeof type);
        if (type != kXiButtonPress)
            return false;
        TXiButtonPress press;
        std::memcpy(&press, message, sizeof press);
        if (press.Detail != kLeftButton)
            return false;
        target = press.Event;
        pixels = QPoint(press.EventX >> 16, press.EventY >> 16);
    } else {
        return false;
    }
    if (QWindow* window = BlockedWindow(target); window && m_requests.Press) {
        const qreal scale = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
        m_requests.Press((QPointF(pixels) / scale).toPoint());
    }
    return false;
}
