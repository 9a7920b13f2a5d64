#include "platform/ui/KeyGate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// What the gate does with each key, for whoever chases a key gone astray:
// QT_LOGGING_RULES="orvanta.keygate.debug=true".
Q_LOGGING_CATEGORY(lcKeyGate, "orvanta.keygate", QtWarningMsg)

namespace {

// The bit the X server sets in an event that a client sent.
constexpr std::uint8_t kSentEvent = 0x80;
constexpr std::uint16_t kCtrlOrAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// How long keys wait for a dialog to get the keyboard, and for a window that
// a key showed to be mapped.
constexpr qint64 kDialogWaitMs = 1000;
constexpr qint64 kMapWaitMs = 1000;
// The X server's focus when no window has the keyboard.
constexpr std::uint32_t kFocusNone = XCB_NONE;
constexpr std::uint32_t kFocusPointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;

// The keysyms that may open or close a window without Ctrl or Alt.
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kMenu = 0xff67;
constexpr std::uint32_t kKeypadEnter = 0xff8d;
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kF35 = 0xffe0;

xcb_key_press_event_t& RawKeyEvent(TKeyGate::TRawKey& raw)
{
    return *reinterpret_cast<xcb_key_press_event_t*>(raw.Bytes);
}

const xcb_key_press_event_t& RawKeyEvent(const TKeyGate::TRawKey& raw)
{
    return *reinterpret_cast<const xcb_key_press_event_t*>(raw.Bytes);
}

std::uint8_t RawKeyKind(const TKeyGate::TRawKey& raw)
{
    return raw.Bytes[0] & std::uint8_t(~kSentEvent);
}

// The same key: all but the sent bit and the sequence number, which the X
// server sets.
bool SameRawKey(const TKeyGate::TRawKey& a, const TKeyGate::TRawKey& b)
{
    return RawKeyKind(a) == RawKeyKind(b) && a.Bytes[1] == b.Bytes[1] && std::memcmp(a.Bytes + 4, b.Bytes + 4, 28) == 0;
}

bool WindowWithin(const QWindow* outer, const QWindow* window)
{
    for (; window; window = window->parent(QWindow::IncludeTransients))
        if (window == outer)
            return true;
    return false;
}

// A window that takes the keyboard when it is shown: not a menu, a tip or a
// splash, which never do.
bool TakesTheKeyboard(const QWindow* window)
{
    if (!window->isTopLevel() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->type();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop &&
           type != Qt::Drawer && !(window->flags() & Qt::WindowDoesNotAcceptFocus);
}

// Hands the hiding of the program's windows to the gate, as the toolkit
// hides them.
class THideWatch : public QObject
{
public:
    explicit THideWatch(std::function<void(QWindow*)> hides) : m_hides(std::move(hides)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWindowType())
            m_hides(static_cast<QWindow*>(watched));
        return false;
    }

private:
    std::function<void(QWindow*)> m_hides;
};

} // namespace

std::unique_ptr<TKeyGate> TKeyGate::Install(TFallback fallback)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    std::unique_ptr<TKeyGate> gate(new TKeyGate(connection, std::move(fallback)));
    QCoreApplication::instance()->installNativeEventFilter(gate.get());
    return gate;
}

TKeyGate::TKeyGate(void* connection, TFallback fallback) : m_connection(connection), m_fallback(std::move(fallback))
{
    m_release.setSingleShot(true);
    QObject::connect(&m_release, &QTimer::timeout, [this] { Release(); });
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { SendWaiting(); });
    m_giveBack.setSingleShot(true);
    QObject::connect(&m_giveBack, &QTimer::timeout, [this] { GiveTheKeyboardBack(); });
    m_hideWatch = std::make_unique<THideWatch>([this](QWindow* window) { WindowHides(window); });
    QCoreApplication::instance()->installEventFilter(m_hideWatch.get());
}

TKeyGate::~TKeyGate()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool TKeyGate::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = generic->response_type & std::uint8_t(~kSentEvent);
    switch (kind) {
    case XCB_MAPPING_NOTIFY:
        m_keysyms.clear();
        return false;
    case XCB_MAP_NOTIFY:
        m_mapped.insert(static_cast<const xcb_map_notify_event_t*>(message)->window);
        return false;
    case XCB_UNMAP_NOTIFY: {
        const xcb_window_t window = static_cast<const xcb_unmap_notify_event_t*>(message)->window;
        m_mapped.erase(window);
        qCDebug(lcKeyGate, "unmapped %x", window);
        if (window == m_focused) {
            m_focused = 0;
            QWindow* gone = OwnWindow(window);
            m_under = gone ? gone->transientParent() : nullptr;
            m_giveBack.start(0);
        }
        return false;
    }
    case XCB_DESTROY_NOTIFY:
        m_mapped.erase(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
        return false;
    case XCB_FOCUS_IN: {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        qCDebug(lcKeyGate, "focus in %x, detail %d, mode %d", focus->event, focus->detail, focus->mode);
        // Not the keyboard held for a while by a menu (a grab).
        if (focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED)
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR)
                m_focused = focus->event;
        return false;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        break;
    default:
        return false;
    }
    TRawKey key;
    std::memcpy(key.Bytes, message, sizeof key.Bytes);
    const bool returned =
        (generic->response_type & kSentEvent) && !m_inFlight.empty() && SameRawKey(m_inFlight.front(), key);
    if (returned)
        m_inFlight.pop_front();
    // A key for a window that has gone meanwhile (typed into a dialog, or
    // its menu, that an earlier key closed) goes where the keyboard went on
    // to: the toolkit would give it to the window gone, or drop it.
    const QWindow* named = OwnWindow(RawKeyEvent(key).event);
    const bool windowGone = !named || !named->isVisible();
    // A key sent back comes before every key that waits but those that came
    // back before it; a key from the keyboard comes after all of them.
    const bool wait = m_closed || m_settling || windowGone || DialogWaitsForTheKeyboard() ||
                      (returned ? m_returned > 0 : !m_waiting.empty() || !m_inFlight.empty());
    qCDebug(lcKeyGate, "%s %s %d for %x%s: %s (waiting %zu, in flight %zu)", returned ? "back" : "from the keyboard",
            kind == XCB_KEY_PRESS ? "press" : "release", RawKeyEvent(key).detail, RawKeyEvent(key).event,
            windowGone ? " (gone)" : "", wait ? "waits" : "goes", m_waiting.size(), m_inFlight.size());
    if (wait) {
        if (returned)
            m_waiting.insert(m_waiting.begin() + std::ptrdiff_t(m_returned++), key);
        else
            m_waiting.push_back(key);
        if (!m_poll.isActive())
            m_poll.start();
        return true;
    }
    if (kind == XCB_KEY_PRESS && MayChangeTheKeyboardWindow(key))
        CloseGate();
    return false;
}

void TKeyGate::CloseGate()
{
    // The keys after it wait until it has run: its command runs (and may
    // open its dialog or show its window) when the toolkit delivers it, and a
    // timer started now fires only after that, or inside the dialog's loop.
    qCDebug(lcKeyGate, "the keys after it wait for it to run");
    m_closed = true;
    m_upBefore.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            m_upBefore.emplace_back(window);
    m_release.start(0);
}

bool TKeyGate::MayChangeTheKeyboardWindow(const TRawKey& key)
{
    if (QGuiApplication::modalWindow() || QApplication::activePopupWidget())
        return true;
    if (RawKeyEvent(key).state & kCtrlOrAlt)
        return true;
    const std::uint32_t keysym = KeysymOf(RawKeyEvent(key).detail);
    return keysym == kReturn || keysym == kKeypadEnter || keysym == kEscape || keysym == kMenu ||
           (keysym >= kF1 && keysym <= kF35);
}

bool TKeyGate::DialogWaitsForTheKeyboard()
{
    QWindow* dialog = QGuiApplication::modalWindow();
    if (!dialog || QApplication::activePopupWidget()) {
        m_dialog = nullptr;
        return false;
    }
    if (dialog != m_dialog) {
        m_dialog = dialog;
        m_dialogWait.start();
        m_dialogGivenUp = false;
        m_dialogAsked = false;
    }
    if (m_dialogGivenUp || WindowWithin(dialog, QGuiApplication::focusWindow()))
        return false;
    // Where no window manager is, a dialog that was under another one that
    // closed gets the keyboard from nobody: it asks for it. One that still
    // does not get it gets the keys after a while all the same.
    if (!m_dialogAsked) {
        m_dialogAsked = true;
        dialog->requestActivate();
    }
    if (m_dialogWait.elapsed() > kDialogWaitMs)
        m_dialogGivenUp = true;
    return !m_dialogGivenUp;
}

bool TKeyGate::NewWindowWaitsForItsMap()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!TakesTheKeyboard(window) || window->isExposed() || !window->handle() ||
            m_mapped.count(std::uint32_t(window->winId())))
            continue;
        const bool upBefore = std::any_of(m_upBefore.begin(), m_upBefore.end(),
                                          [window](const QPointer<QWindow>& up) { return up == window; });
        if (!upBefore)
            return m_settleClock.elapsed() < kMapWaitMs;
    }
    return false;
}

bool TKeyGate::KeyboardWindow(QWindow*& target)
{
    target = nullptr;
    // A menu takes every key while it is up.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        target = popup->window()->windowHandle();
        return true;
    }
    if (QWindow* dialog = QGuiApplication::modalWindow()) {
        if (DialogWaitsForTheKeyboard())
            return false;
        QWindow* focus = QGuiApplication::focusWindow();
        target = focus && WindowWithin(dialog, focus) ? focus : dialog;
        return true;
    }
    if (m_settling && NewWindowWaitsForItsMap())
        return false;
    const std::uint32_t focus = ServerFocus();
    qCDebug(lcKeyGate, "the X server's focus: %x", focus);
    if (QWindow* own = OwnWindow(focus); own && own->isVisible()) {
        target = own;
        return true;
    }
    // No window of ours has the keyboard. The toolkit's own idea of it can
    // be a window that has just gone: the keys would go with it.
    target = QGuiApplication::focusWindow();
    if (target && !target->isVisible())
        target = nullptr;
    if (!target && m_fallback)
        target = m_fallback();
    // Where no window has it at all (no window manager gave it on after a
    // window closed), the keys' window takes it, asking before they are
    // sent, so that the X server's notice of it comes before them. Where
    // another program has it, the keys still go to the window they were
    // typed for.
    if (target && NobodyHas(focus))
        target->requestActivate();
    return true;
}

bool TKeyGate::NobodyHas(std::uint32_t focus) const
{
    const xcb_screen_t* screen =
        xcb_setup_roots_iterator(xcb_get_setup(static_cast<xcb_connection_t*>(m_connection))).data;
    return focus == kFocusNone || focus == kFocusPointerRoot || (screen && focus == screen->root);
}

std::uint32_t TKeyGate::ServerFocus()
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply)
        return kFocusNone;
    const std::uint32_t focus = reply->focus;
    std::free(reply);
    return focus;
}

QWindow* TKeyGate::OwnWindow(std::uint32_t window) const
{
    if (window == kFocusNone || window == kFocusPointerRoot)
        return nullptr;
    for (QWindow* own : QGuiApplication::allWindows())
        if (own->handle() && std::uint32_t(own->winId()) == window)
            return own;
    return nullptr;
}

void TKeyGate::WindowHides(QWindow* window)
{
    if (!window->isTopLevel() || window->type() == Qt::Popup || !window->handle() ||
        std::uint32_t(window->winId()) != m_focused)
        return;
    QWindow* under = WindowUnder(window, window->transientParent());
    qCDebug(lcKeyGate, "%x hides with the keyboard; %x takes it", std::uint32_t(window->winId()),
            under ? std::uint32_t(under->winId()) : 0u);
    if (under)
        under->requestActivate();
}

QWindow* TKeyGate::WindowUnder(const QWindow* gone, QWindow* parent) const
{
    QWindow* under = QGuiApplication::modalWindow();
    if (under == gone)
        under = nullptr;
    if (!under && parent && parent->isVisible())
        under = parent;
    if (!under && m_fallback)
        under = m_fallback();
    return under && under != gone && under->isVisible() ? under : nullptr;
}

void TKeyGate::GiveTheKeyboardBack()
{
    const QPointer<QWindow> under = std::exchange(m_under, nullptr);
    const std::uint32_t focus = ServerFocus();
    qCDebug(lcKeyGate, "a window with the keyboard went; the X server's focus: %x", focus);
    if (!NobodyHas(focus))
        return; // a window has it: one of ours, or another program's
    // The window that went may be gone for good by now: its parent was
    // kept when it went.
    if (QWindow* target = WindowUnder(nullptr, under))
        target->requestActivate();
}

void TKeyGate::Release()
{
    qCDebug(lcKeyGate, "it has run");
    m_closed = false;
    m_settling = true;
    m_settleClock.start();
    SendWaiting();
}

void TKeyGate::SendWaiting()
{
    if (m_closed || !m_inFlight.empty()) {
        if (!m_poll.isActive())
            m_poll.start();
        return;
    }
    if (m_waiting.empty() && !m_settling) {
        m_poll.stop();
        return;
    }
    QWindow* target = nullptr;
    if (!KeyboardWindow(target)) {
        if (!m_poll.isActive())
            m_poll.start();
        return;
    }
    m_settling = false;
    if (!target) {
        // No window of the program is left to take them (it is closing).
        m_waiting.clear();
        m_returned = 0;
    }
    if (m_waiting.empty()) {
        m_poll.stop();
        return;
    }
    // The toolkit gives a key to the window that has the keyboard in its
    // eyes when the key comes back, whatever window the key names, and to
    // the window it names when none has.
    const auto window = xcb_window_t(target->winId());
    qCDebug(lcKeyGate, "sending keys to %x (%s)", window, qPrintable(target->objectName()));
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    // Up to the next key that may open or close a window: the ones after it
    // would only wait again once it is back.
    std::size_t sent = 0;
    std::vector<xcb_void_cookie_t> requests;
    while (sent < m_waiting.size()) {
        TRawKey key = m_waiting[sent++];
        RawKeyEvent(key).event = window;
        key.Bytes[0] = RawKeyKind(key);
        // To the client that made the window: this one.
        requests.push_back(xcb_send_event_checked(connection, 0, RawKeyEvent(key).event, XCB_EVENT_MASK_NO_EVENT,
                                                  reinterpret_cast<const char*>(key.Bytes)));
        m_inFlight.push_back(key);
        if (RawKeyKind(key) == XCB_KEY_PRESS && MayChangeTheKeyboardWindow(key))
            break;
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(sent));
    m_returned = m_returned > sent ? m_returned - sent : 0;
    // A key sent to a window that has gone meanwhile never comes back: it is
    // lost, as it would have been, and holds up none of the others.
    const std::size_t first = m_inFlight.size() - requests.size();
    std::vector<bool> lost(requests.size(), false);
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (xcb_generic_error_t* error = xcb_request_check(connection, requests[i])) {
            std::free(error);
            lost[i] = true;
        }
    for (std::size_t i = requests.size(); i-- > 0;)
        if (lost[i])
            m_inFlight.erase(m_inFlight.begin() + std::ptrdiff_t(first + i));
}

std::uint32_t TKeyGate::KeysymOf(std::uint8_t keycode)
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    if (m_keysyms.empty()) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_minKeycode = setup->min_keycode;
        const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKeycode = reply->keysyms_per_keycode;
        m_keysyms.assign(count, 0);
        if (perKeycode > 0)
            for (int i = 0; i < count; ++i)
                m_keysyms[size_t(i)] = keysyms[i * perKeycode];
        std::free(reply);
    }
    const int index = int(keycode) - int(m_minKeycode);
    return index >= 0 && index < int(m_keysyms.size()) ? m_keysyms[size_t(index)] : 0;
}
