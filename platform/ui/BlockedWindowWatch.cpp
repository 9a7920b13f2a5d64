/*
 * Spots a window manager's close request for a window while another window is modal, and reports
 * it through a callback. Install needs a running QGuiApplication on X11 and otherwise returns
 * null. The constructor interns two atoms once, and the event filter compares each client message
 * with them, then asks BlockedWindow about the target. The caller owns the watch, and the filter
 * lasts as long as it does.
 */
#include "platform/ui/BlockedWindowWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kSentByClient = 0x80; // the flag of an event another client sent

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks only for an atom that already exists, so an unknown name yields XCB_ATOM_NONE, as
    // does a failed request.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    // The reply is allocated by xcb and is the caller's to free; null is fine here.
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
}

TBlockedWindowWatch::~TBlockedWindowWatch()
{
    // The application may be destroyed before the watch.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

QWindow* TBlockedWindowWatch::BlockedWindow(std::uint32_t xWindow) const
{
    QWindow* window = m_requests.Window ? m_requests.Window() : nullptr;
    if (!window || window->winId() != WId(xWindow))
        return nullptr;
    QWindow* modal = QGuiApplication::modalWindow();
    // When the watched window is itself the modal one, it counts as not blocked.
    return modal && modal != window ? window : nullptr;
}

bool TBlockedWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    // Window managers send close requests as client events, so the type arrives as 0xA1, and
    // clearing 0x80 gives 0x21 (33), XCB_CLIENT_MESSAGE.
    const std::uint8_t kind = generic->response_type & std::uint8_t(~kSentByClient);
    if (kind == XCB_CLIENT_MESSAGE) {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // Without the XCB_ATOM_NONE test, a message whose first word is 0 would match an atom that
        // was not found.
        if (client->format == 32 && client->type == m_protocols && client->data.data32[0] == m_deleteWindow &&
            m_deleteWindow != XCB_ATOM_NONE && BlockedWindow(client->window) && m_requests.Close)
            m_requests.Close();
        return false;
    }
    return false;
}
