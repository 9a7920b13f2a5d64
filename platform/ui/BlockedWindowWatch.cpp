#include "platform/ui/BlockedWindowWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kSentByClient = 0x80; // the flag of an event another client sent
constexpr std::uint32_t kLeftButton = 1;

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
        // The toolkit asks for the input extension's presses, where the
        // server has it, in place of the core ones.
        if (static_cast<const xcb_ge_generic_event_t*>(message)->event_type != XCB_INPUT_BUTTON_PRESS)
            return false;
        const auto* press = static_cast<const xcb_input_button_press_event_t*>(message);
        if (press->detail != kLeftButton)
            return false;
        target = press->event;
        pixels = QPoint(press->event_x >> 16, press->event_y >> 16);
    } else {
        return false;
    }
    if (QWindow* window = BlockedWindow(target); window && m_requests.Press) {
        const qreal scale = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
        m_requests.Press((QPointF(pixels) / scale).toPoint());
    }
    return false;
}
