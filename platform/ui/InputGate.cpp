#include "platform/ui/InputGate.h"

#include "platform/ui/InputTurn.h"
#include "platform/ui/ScrollAxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// What the gate does with each key and click, for whoever chases one gone
// astray: QT_LOGGING_RULES="orvanta.inputgate.debug=true".
Q_LOGGING_CATEGORY(lcInputGate, "orvanta.inputgate", QtWarningMsg)

// The door the toolkit's application class opens, to a function of this
// name, for input that comes from the window system: a turn of the wheel
// given back goes through it as the toolkit's own turns do, to the widget
// under the mouse and, where that one takes none, on to its parents.
bool qt_sendSpontaneousEvent(QObject* receiver, QEvent* event)
{
    return QCoreApplication::sendSpontaneousEvent(receiver, event);
}

namespace {

// The bit the X server sets in an event that a client sent.
constexpr std::uint8_t kSentEvent = 0x80;
// The kind of an entry in the line that keeps the place of a turn of the
// wheel (no event of the X server's has it); its serial stands where an
// event's root window does.
constexpr std::uint8_t kWheelTurn = 0;
// The buttons that stand for the wheel's turns: up, down, left, right.
constexpr std::uint32_t kFirstWheelButton = 4;
constexpr std::uint32_t kLastWheelButton = 7;
constexpr std::uint16_t kCtrlOrAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr std::uint16_t kButtonsDown =
    XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
// How long keys wait for a dialog to get the keyboard, and for a window that
// a key showed to be mapped.
constexpr qint64 kDialogWaitMs = 1000;
constexpr qint64 kMapWaitMs = 1000;
// The X server's focus when no window has the keyboard.
constexpr std::uint32_t kFocusNone = XCB_NONE;
constexpr std::uint32_t kFocusPointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;

// The keysyms that may open or close a window without Ctrl or Alt, and those
// a progress window takes.
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kMenu = 0xff67;
constexpr std::uint32_t kKeypadEnter = 0xff8d;
constexpr std::uint32_t kSpace = 0x0020;
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kF35 = 0xffe0;

double Fixed3232(const xcb_input_fp3232_t& value)
{
    return double(value.integral) + double(value.frac) / 4294967296.0;
}

// The valuators an event of the input extension moved, and their values.
TScrollAxes::TValues MovedValuators(const xcb_input_button_press_event_t* xi)
{
    TScrollAxes::TValues moved;
    auto* event = const_cast<xcb_input_button_press_event_t*>(xi);
    const std::uint32_t* mask = xcb_input_button_press_valuator_mask(event);
    const xcb_input_fp3232_t* values = xcb_input_button_press_axisvalues(event);
    const int count = xcb_input_button_press_axisvalues_length(event);
    int next = 0;
    for (int word = 0; word < xi->valuators_len; ++word)
        for (int bit = 0; bit < 32 && next < count; ++bit)
            if (mask[word] & (1u << bit))
                moved.emplace_back(std::uint16_t(word * 32 + bit), Fixed3232(values[next++]));
    return moved;
}

// The buttons down before an event of the input extension, bit n for
// button n.
std::uint32_t ButtonsDownOf(const xcb_input_button_press_event_t* xi)
{
    return xi->buttons_len > 0
               ? xcb_input_button_press_button_mask(const_cast<xcb_input_button_press_event_t*>(xi))[0]
               : 0;
}

// The modifiers of the X server's state of the keys.
Qt::KeyboardModifiers ModifiersOf(std::uint16_t state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Keys, clicks and motions share one layout.
xcb_key_press_event_t& Core(TInputGate::TRawEvent& raw)
{
    return *reinterpret_cast<xcb_key_press_event_t*>(raw.Bytes);
}

const xcb_key_press_event_t& Core(const TInputGate::TRawEvent& raw)
{
    return *reinterpret_cast<const xcb_key_press_event_t*>(raw.Bytes);
}

std::uint8_t KindOf(const TInputGate::TRawEvent& raw)
{
    return raw.Bytes[0] & std::uint8_t(~kSentEvent);
}

bool IsKey(const TInputGate::TRawEvent& raw)
{
    return KindOf(raw) == XCB_KEY_PRESS || KindOf(raw) == XCB_KEY_RELEASE;
}

bool IsWheelTurn(const TInputGate::TRawEvent& raw)
{
    return raw.Bytes[0] == kWheelTurn;
}

// The same event: all but the sent bit and the sequence number, which the X
// server sets.
bool SameEvent(const TInputGate::TRawEvent& a, const TInputGate::TRawEvent& b)
{
    return KindOf(a) == KindOf(b) && a.Bytes[1] == b.Bytes[1] && std::memcmp(a.Bytes + 4, b.Bytes + 4, 28) == 0;
}

const char* NameOf(std::uint8_t kind)
{
    switch (kind) {
    case XCB_KEY_PRESS: return "key press";
    case XCB_KEY_RELEASE: return "key release";
    case XCB_BUTTON_PRESS: return "button press";
    case XCB_BUTTON_RELEASE: return "button release";
    case kWheelTurn: return "turn of the wheel";
    default: return "motion";
    }
}

bool WindowWithin(const QWindow* outer, const QWindow* window)
{
    for (; window; window = window->parent(QWindow::IncludeTransients))
        if (window == outer)
            return true;
    return false;
}

QWindow* TopOf(QWindow* window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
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
// hides them, and the turns of the wheel the toolkit makes, before they
// reach a window.
class THideWatch : public QObject
{
public:
    struct THandlers
    {
        std::function<void(QWindow*)> Hides;
        std::function<void(QWindow*, QEvent::Type)> ShowsOrExposes;
        std::function<bool(QWindow*, QWheelEvent&)> Wheel;
    };
    explicit THideWatch(THandlers handlers) : m_handlers(std::move(handlers)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            m_handlers.Hides(static_cast<QWindow*>(watched));
            break;
        case QEvent::Show:
        case QEvent::Expose:
            m_handlers.ShowsOrExposes(static_cast<QWindow*>(watched), event->type());
            break;
        case QEvent::Wheel:
            if (event->spontaneous())
                return m_handlers.Wheel(static_cast<QWindow*>(watched), static_cast<QWheelEvent&>(*event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    THandlers m_handlers;
};

} // namespace

std::unique_ptr<TInputGate> TInputGate::Install(TFallback fallback)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    TInputTurn::Install();
    std::unique_ptr<TInputGate> gate(new TInputGate(connection, std::move(fallback)));
    QCoreApplication::instance()->installNativeEventFilter(gate.get());
    return gate;
}

TInputGate::TInputGate(void* connection, TFallback fallback) : m_connection(connection), m_fallback(std::move(fallback))
{
    auto* x = static_cast<xcb_connection_t*>(connection);
    static constexpr char kInput[] = "XInputExtension";
    xcb_query_extension_reply_t* extension =
        xcb_query_extension_reply(x, xcb_query_extension(x, sizeof kInput - 1, kInput), nullptr);
    if (extension && extension->present)
        m_xinput = extension->major_opcode;
    std::free(extension);
    m_release.setSingleShot(true);
    QObject::connect(&m_release, &QTimer::timeout, [this] { Release(); });
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { SendWaiting(); });
    m_giveBack.setSingleShot(true);
    QObject::connect(&m_giveBack, &QTimer::timeout, [this] { GiveTheKeyboardBack(); });
    m_hideWatch = std::make_unique<THideWatch>(THideWatch::THandlers{
        .Hides = [this](QWindow* window) { WindowHides(window); },
        .ShowsOrExposes = [this](QWindow* window, QEvent::Type type) { ProgressWindowShows(window, type); },
        .Wheel = [this](QWindow* window, QWheelEvent& event) { return HoldWheel(window, event); },
    });
    static constexpr char kShown[] = "_ORVANTA_INPUT_SHOWN";
    if (xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof kShown - 1, kShown), nullptr)) {
        m_shownAtom = atom->atom;
        std::free(atom);
    }
    QCoreApplication::instance()->installEventFilter(m_hideWatch.get());
}

TInputGate::~TInputGate()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool TInputGate::CoreFormOf(const void* message, TRawEvent& event) const
{
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    std::uint8_t kind = 0;
    switch (generic->event_type) {
    case XCB_INPUT_BUTTON_PRESS: kind = XCB_BUTTON_PRESS; break;
    case XCB_INPUT_BUTTON_RELEASE: kind = XCB_BUTTON_RELEASE; break;
    case XCB_INPUT_MOTION: kind = XCB_MOTION_NOTIFY; break;
    default: return false;
    }
    const auto* xi = static_cast<const xcb_input_button_press_event_t*>(message);
    // Each click comes twice: from the device that made it, and from the
    // pointer that stands for all such devices. The toolkit takes its clicks
    // from the latter; the former, held here as well, would be given back
    // as a second click.
    if (xi->deviceid == xi->sourceid)
        return false;
    // A press that only stands in for a turn of the wheel: the toolkit reads
    // the turn from the motion that comes with it.
    if (kind != XCB_MOTION_NOTIFY && (xi->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED))
        return false;
    std::memset(event.Bytes, 0, sizeof event.Bytes);
    xcb_key_press_event_t& core = Core(event);
    core.response_type = kind;
    core.detail = kind == XCB_MOTION_NOTIFY ? 0 : std::uint8_t(xi->detail);
    core.time = xi->time;
    core.root = xi->root;
    core.event = xi->event;
    core.child = xi->child;
    core.root_x = std::int16_t(xi->root_x >> 16);
    core.root_y = std::int16_t(xi->root_y >> 16);
    core.event_x = std::int16_t(xi->event_x >> 16);
    core.event_y = std::int16_t(xi->event_y >> 16);
    // The buttons down before the event, 1 to 5, where the core state has them.
    const std::uint16_t buttons = std::uint16_t(((ButtonsDownOf(xi) >> 1) & 0x1f) << 8);
    core.state = std::uint16_t((xi->mods.effective & 0xff) | buttons);
    core.same_screen = 1;
    return true;
}

bool TInputGate::WheelGoesOn(const void* message)
{
    const auto* xi = static_cast<const xcb_input_button_press_event_t*>(message);
    switch (xi->event_type) {
    case XCB_INPUT_ENTER: {
        // The axes' values may have moved while the pointer was away.
        const auto* enter = static_cast<const xcb_input_enter_event_t*>(message);
        if (m_axes.Knows(enter->sourceid))
            LearnScrollAxes(enter->sourceid);
        return true;
    }
    case XCB_INPUT_DEVICE_CHANGED: {
        // A device changed may have other axes.
        const auto* changed = static_cast<const xcb_input_device_changed_event_t*>(message);
        m_axes.Forget(changed->sourceid);
        m_axes.Forget(changed->deviceid);
        return true;
    }
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE:
        if (xi->detail < kFirstWheelButton || xi->detail > kLastWheelButton)
            return false;
        break;
    case XCB_INPUT_MOTION:
        break;
    default:
        return false;
    }
    // Each comes twice, from the device and from the pointer that stands for
    // it: the latter counts.
    const bool copy = xi->deviceid == xi->sourceid;
    const std::uint32_t down = ButtonsDownOf(xi);
    TScrollAxes::TTurn turn;
    if (xi->event_type == XCB_INPUT_MOTION) {
        if (!copy) {
            if (!m_axes.Knows(xi->sourceid))
                LearnScrollAxes(xi->sourceid);
            turn = m_axes.Turn(xi->sourceid, MovedValuators(xi));
        }
        // A motion with a button down is a drag, which waits as clicks do.
        if (down & 0x3e)
            return false;
    } else if (xi->event_type == XCB_INPUT_BUTTON_RELEASE &&
               !(xi->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED)) {
        // A wheel that sends buttons turns a notch as a button comes up; one
        // with scroll axes sends them only for programs that know no axes.
        turn.Angle = TScrollAxes::ButtonTurn(xi->detail);
    }
    // A press changes nothing, and never the window with the keyboard: it
    // goes on, as everything that turns nothing does.
    if (copy || xi->event_type == XCB_INPUT_BUTTON_PRESS ||
        (turn.IsNull() && m_axes.Knows(xi->sourceid)))
        return true;
    QWindow* window = OwnWindow(xi->event);
    if (!window || !window->isVisible())
        return true;
    TInputEvent described;
    described.Kind = TInputEvent::Wheel;
    described.Window = TopOf(window);
    const bool wait = m_closed || m_settling || !m_waiting.empty() || !m_inFlight.empty() ||
                      (!TInputTurn::WorksOwn(described) && TInputTurn::MustWait(described));
    if (xi->event_type != XCB_INPUT_MOTION)
        qCDebug(lcInputGate, "wheel button %u released for %x: %s", xi->detail, xi->event, wait ? "waits" : "goes");
    if (!wait)
        return true;
    // Its place in the line, with the turn as it came; the toolkit's own
    // reading of it takes its place, where its window takes it now.
    TRawEvent place{};
    Core(place).response_type = kWheelTurn;
    Core(place).time = xi->time;
    Core(place).root = ++m_nextWheel;
    m_waiting.push_back(place);
    TWheelTurn& held = m_wheelTurns[m_nextWheel];
    held.Time = xi->time;
    held.Window = window;
    if (!turn.IsNull()) {
        const qreal scale = std::max<qreal>(window->devicePixelRatio(), 1.0);
        const QPointF local = QPointF(QPoint(int(xi->event_x / 65536.0), int(xi->event_y / 65536.0))) / scale;
        const QPointF global = QPointF(QPoint(int(xi->root_x / 65536.0), int(xi->root_y / 65536.0))) / scale;
        const Qt::KeyboardModifiers modifiers = ModifiersOf(std::uint16_t(xi->mods.effective));
        if (modifiers & Qt::AltModifier) {
            turn.Angle = turn.Angle.transposed();
            turn.Pixels = turn.Pixels.transposed();
        }
        Qt::MouseButtons buttons;
        if (down & (1u << 1))
            buttons |= Qt::LeftButton;
        if (down & (1u << 2))
            buttons |= Qt::MiddleButton;
        if (down & (1u << 3))
            buttons |= Qt::RightButton;
        auto event = std::make_shared<QWheelEvent>(local, global, turn.Pixels, turn.Angle, buttons, modifiers,
                                                   Qt::NoScrollPhase, false);
        event->setTimestamp(xi->time);
        held.Event = std::move(event);
    }
    if (!m_poll.isActive())
        m_poll.start();
    return true;
}

void TInputGate::LearnScrollAxes(std::uint16_t device)
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    std::vector<TScrollAxes::TAxis> axes;
    TScrollAxes::TValues values;
    if (xcb_input_xi_query_device_reply_t* reply =
            xcb_input_xi_query_device_reply(connection, xcb_input_xi_query_device(connection, device), nullptr)) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem; xcb_input_xi_device_info_next(&info)) {
            if (info.data->deviceid != device)
                continue;
            for (auto item = xcb_input_xi_device_info_classes_iterator(info.data); item.rem;
                 xcb_input_device_class_next(&item)) {
                if (item.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                    const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(item.data);
                    axes.push_back({scroll->number, scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL,
                                    Fixed3232(scroll->increment)});
                } else if (item.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) {
                    const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(item.data);
                    values.emplace_back(valuator->number, Fixed3232(valuator->value));
                }
            }
        }
        std::free(reply);
    }
    // Known from now on, axes or none: it is not asked again.
    m_axes.SetDevice(device, std::move(axes), values);
}

bool TInputGate::HoldWheel(QWindow* window, QWheelEvent& event)
{
    // A turn given back is on its way to its window: the places kept for
    // later turns of the same moment are not its (turns a moment apart
    // carry one timestamp, and each would take the one before it).
    if (m_givingBack)
        return false;
    // The first place kept for a turn from that moment that the toolkit has
    // not read yet.
    for (auto& [serial, turn] : m_wheelTurns) {
        if (turn.FromToolkit || turn.Time != std::uint32_t(event.timestamp()))
            continue;
        turn.FromToolkit = true;
        turn.Window = window;
        turn.Event.reset(event.clone());
        qCDebug(lcInputGate, "a turn of the wheel for %x waits", std::uint32_t(window->winId()));
        return true;
    }
    return false;
}

void TInputGate::GiveWheelBack(std::uint32_t serial)
{
    const auto found = m_wheelTurns.find(serial);
    if (found == m_wheelTurns.end())
        return;
    const TWheelTurn turn = found->second;
    m_wheelTurns.erase(found);
    if (!turn.Event || !turn.Window || !turn.Window->isVisible())
        return;
    // Behind a dialog now, the toolkit would drop it.
    if (TInputTurn::BlockedByADialog(turn.Window)) {
        qCDebug(lcInputGate, "a turn of the wheel for %x, behind a dialog: dropped", std::uint32_t(turn.Window->winId()));
        return;
    }
    qCDebug(lcInputGate, "giving a turn of the wheel back to %x", std::uint32_t(turn.Window->winId()));
    const bool wasGivingBack = std::exchange(m_givingBack, true);
    qt_sendSpontaneousEvent(turn.Window, turn.Event.get());
    m_givingBack = wasGivingBack;
}

bool TInputGate::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = generic->response_type & std::uint8_t(~kSentEvent);
    TRawEvent event;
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
        if (window == m_grab)
            m_grab = 0;
        qCDebug(lcInputGate, "unmapped %x", window);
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
    case XCB_PROPERTY_NOTIFY: {
        // A progress window has been painted: what comes for it from now on
        // was typed with it before the user's eyes. The X server stamps the
        // notice with its time, as it stamps the keys.
        const auto* note = static_cast<const xcb_property_notify_event_t*>(message);
        if (!m_shownAtom || note->atom != m_shownAtom || note->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        qCDebug(lcInputGate, "the progress window %x shows at %u", note->window, note->time);
        m_seenProgressWindows[note->window] = note->time;
        if (QWindow* shown = OwnWindow(note->window))
            TInputTurn::NoteSeen(shown, true);
        return true;
    }
    case XCB_FOCUS_OUT: {
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        if (focus->mode == XCB_NOTIFY_MODE_UNGRAB && focus->event == m_grab) {
            qCDebug(lcInputGate, "%x lets the keyboard go", focus->event);
            m_grab = 0;
        }
        return false;
    }
    case XCB_FOCUS_IN: {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        qCDebug(lcInputGate, "focus in %x, detail %d, mode %d", focus->event, focus->detail, focus->mode);
        if (focus->mode == XCB_NOTIFY_MODE_GRAB)
            m_grab = focus->event;
        // Not the keyboard held for a while by a menu (a grab).
        if (focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED)
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
                m_focused = focus->event;
                if (m_closed || m_settling)
                    m_focusedSinceClose.insert(focus->event);
            }
        return false;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
        std::memcpy(event.Bytes, message, sizeof event.Bytes);
        break;
    case XCB_GE_GENERIC:
        // The toolkit asks for the input extension's clicks and motions,
        // where the server has it, in place of the core ones.
        if (m_xinput < 0 || generic->pad0 != m_xinput || WheelGoesOn(message) || !CoreFormOf(message, event))
            return false;
        break;
    default:
        return false;
    }
    const std::uint8_t eventKind = KindOf(event);
    // A motion with no button down goes on: it only moves the pointer.
    if (eventKind == XCB_MOTION_NOTIFY && !(Core(event).state & kButtonsDown))
        return false;
    const bool returned =
        (generic->response_type & kSentEvent) && !m_inFlight.empty() && SameEvent(m_inFlight.front(), event);
    if (returned)
        m_inFlight.pop_front();
    const std::uint32_t xWindow = Core(event).event;
    QWindow* named = OwnWindow(xWindow);
    const bool windowGone = !named || !named->isVisible();
    const TInputEvent described = Described(event, TopOf(named));
    if (!returned) {
        // The rest of a click that went on as the work's own goes on with it.
        if (m_ownClick && !IsKey(event)) {
            if (eventKind == XCB_BUTTON_RELEASE && Core(event).detail == m_ownClickButton)
                m_ownClick = false;
            qCDebug(lcInputGate, "%s of the work's own click: goes", NameOf(eventKind));
            return false;
        }
        // The work's own keys and clicks (its progress window's, a click on
        // its Cancel) act on it at once, before anything that waits: they
        // are not typed for anything else. A progress window's are those
        // typed once the user could see it: the X server gives it the keys
        // from the moment it has the keyboard, which on a busy machine can
        // be long before it is painted, and the Return typed for the
        // document cancelled the work. A progress window's cancel key that
        // comes after it has gone was meant for it alone, and is dropped.
        const auto painted = m_seenProgressWindows.find(xWindow);
        const bool seen = painted != m_seenProgressWindows.end();
        const bool progress = TInputTurn::ForAProgressWindow(named);
        if (!windowGone && TInputTurn::WorksOwn(described) &&
            (!progress || (seen && (!IsKey(event) || AnswersTheProgressWindow(event, painted->second))))) {
            if (!progress && eventKind == XCB_BUTTON_PRESS) {
                m_ownClick = true;
                m_ownClickButton = Core(event).detail;
            }
            qCDebug(lcInputGate, "%s for the work's own %x: goes", NameOf(eventKind), xWindow);
            return false;
        }
        if (windowGone && seen && (!IsKey(event) || TInputTurn::CancelKey(described))) {
            qCDebug(lcInputGate, "%s for the progress window %x, gone: dropped", NameOf(eventKind), xWindow);
            return true;
        }
    }
    // An event sent back comes before every event that waits but those that
    // came back before it; one from the user comes after all of them.
    const bool wait = m_closed || m_settling || windowGone || DialogWaitsForTheKeyboard() ||
                      (returned ? m_returned > 0 : !m_waiting.empty() || !m_inFlight.empty()) ||
                      TInputTurn::MustWait(described);
    qCDebug(lcInputGate, "%s %s %d for %x%s: %s (waiting %zu, in flight %zu)", returned ? "back" : "from the user",
            NameOf(eventKind), Core(event).detail, xWindow, windowGone ? " (gone)" : "", wait ? "waits" : "goes",
            m_waiting.size(), m_inFlight.size());
    if (wait) {
        if (returned)
            m_waiting.insert(m_waiting.begin() + std::ptrdiff_t(m_returned++), event);
        else
            m_waiting.push_back(event);
        if (!m_poll.isActive())
            m_poll.start();
        return true;
    }
    if (MayChangeTheKeyboardWindow(event))
        CloseGate();
    return false;
}

bool TInputGate::AnswersTheProgressWindow(const TRawEvent& event, std::uint32_t paintedAt) const
{
    // Typed ahead: a key typed before it still waits for the work, and this
    // one was typed in the same run, for where the keyboard is after it
    // (its release with it, where its press waited).
    const auto typedAhead = [](const TRawEvent& waiting) { return KindOf(waiting) == XCB_KEY_PRESS; };
    if (std::any_of(m_waiting.begin(), m_waiting.end(), typedAhead) ||
        std::any_of(m_inFlight.begin(), m_inFlight.end(), typedAhead))
        return false;
    // Too soon after the window was painted for anyone to have seen it and
    // answered it.
    return std::int32_t(Core(event).time - paintedAt) >= std::int32_t(TInputTurn::AnswerMs);
}

void TInputGate::CloseGate()
{
    // The input after it waits until it has run: its command runs (and may
    // open its dialog or show its window) when the toolkit delivers it, and a
    // timer started now fires only after that, or inside the dialog's loop.
    qCDebug(lcInputGate, "the input after it waits for it to run");
    m_closed = true;
    m_focusedSinceClose.clear();
    m_takeBackAsked = false;
    m_upBefore.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            m_upBefore.emplace_back(window);
    m_release.start(0);
}

bool TInputGate::MayChangeTheKeyboardWindow(const TRawEvent& event)
{
    const std::uint8_t kind = KindOf(event);
    if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE)
        return true;
    if (kind != XCB_KEY_PRESS)
        return false;
    if (QGuiApplication::modalWindow() || QApplication::activePopupWidget())
        return true;
    if (Core(event).state & kCtrlOrAlt)
        return true;
    const std::uint32_t keysym = KeysymOf(Core(event).detail);
    return keysym == kReturn || keysym == kKeypadEnter || keysym == kEscape || keysym == kMenu ||
           (keysym >= kF1 && keysym <= kF35);
}

bool TInputGate::DialogWaitsForTheKeyboard()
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

bool TInputGate::NewWindowWaitsForItsMap()
{
    // By the X server's notice, not the toolkit's idea of the window: a
    // window shown again soon after it hid can count as exposed before the
    // X server has mapped it again.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!TakesTheKeyboard(window) || !window->handle() || m_mapped.count(std::uint32_t(window->winId())))
            continue;
        const bool upBefore = std::any_of(m_upBefore.begin(), m_upBefore.end(),
                                          [window](const QPointer<QWindow>& up) { return up == window; });
        if (!upBefore)
            return m_settleClock.elapsed() < kMapWaitMs;
    }
    return false;
}

bool TInputGate::KeyboardWindow(QWindow*& target)
{
    target = nullptr;
    // A menu takes every key while it is up, once the X server has given it
    // the keyboard. A key read before that notice reaches the menu ahead of
    // it; the toolkit, reading the notice after a key that closed the menu,
    // took the window for left, and the menu bar lost its keys. A menu that
    // does not get the keyboard within a while gets the keys all the same,
    // and is not waited for again.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (m_settling && !m_grab && m_grabWaitedFor != popup) {
            if (m_settleClock.elapsed() < kMapWaitMs)
                return false;
            m_grabWaitedFor = popup;
        }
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
    qCDebug(lcInputGate, "the X server's focus: %x", focus);
    if (m_settling && TakenBack(focus))
        return false;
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

bool TInputGate::TakenBack(std::uint32_t focus)
{
    // A window that the last key showed got the keyboard, and a window that
    // was up before has it again, with nothing typed in between: a window
    // manager that gives the keyboard to the window under the pointer saw
    // the pointer over the old window for a moment (a menu closed before
    // the new window was mapped). The new window asks for it once more, and
    // the keys wait a moment for it.
    if (m_settleClock.elapsed() > kMapWaitMs)
        return false;
    QWindow* now = OwnWindow(focus);
    for (const std::uint32_t id : m_focusedSinceClose) {
        QWindow* shown = OwnWindow(id);
        if (!shown || !shown->isVisible() || !TakesTheKeyboard(TopOf(shown)) || WindowWithin(shown, now))
            continue;
        const bool upBefore = std::any_of(m_upBefore.begin(), m_upBefore.end(),
                                          [shown](const QPointer<QWindow>& up) { return up == TopOf(shown); });
        const bool nowUpBefore = now && std::any_of(m_upBefore.begin(), m_upBefore.end(), [now](const QPointer<QWindow>& up) {
                                     return up == TopOf(now);
                                 });
        if (upBefore || !nowUpBefore)
            continue;
        if (!m_takeBackAsked) {
            m_takeBackAsked = true;
            qCDebug(lcInputGate, "%x had the keyboard, and %x took it back: %x takes it", id, focus, id);
            // Asked for with the time of the last event the program saw,
            // the X server would refuse it: the window manager's change is
            // later.
            xcb_set_input_focus(static_cast<xcb_connection_t*>(m_connection), XCB_INPUT_FOCUS_PARENT, id,
                                XCB_CURRENT_TIME);
            xcb_flush(static_cast<xcb_connection_t*>(m_connection));
        }
        return true;
    }
    return false;
}

bool TInputGate::NobodyHas(std::uint32_t focus) const
{
    const xcb_screen_t* screen =
        xcb_setup_roots_iterator(xcb_get_setup(static_cast<xcb_connection_t*>(m_connection))).data;
    return focus == kFocusNone || focus == kFocusPointerRoot || (screen && focus == screen->root);
}

std::uint32_t TInputGate::ServerFocus()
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

QWindow* TInputGate::OwnWindow(std::uint32_t window) const
{
    if (window == kFocusNone || window == kFocusPointerRoot)
        return nullptr;
    for (QWindow* own : QGuiApplication::allWindows())
        if (own->handle() && std::uint32_t(own->winId()) == window)
            return own;
    return nullptr;
}

void TInputGate::ProgressWindowShows(QWindow* window, QEvent::Type type)
{
    if (!window->handle() || !window->isTopLevel() || !TInputTurn::ForAProgressWindow(window))
        return;
    const std::uint32_t id = std::uint32_t(window->winId());
    if (type == QEvent::Show) {
        // Shown anew: seen again only once it is painted again.
        m_seenProgressWindows.erase(id);
        TInputTurn::NoteSeen(window, false);
        m_unpaintedProgressWindows.insert(id);
        return;
    }
    if (!window->isExposed() || !m_unpaintedProgressWindows.erase(id) || !m_shownAtom)
        return;
    // Painted as the toolkit handles the exposure; a notice asked of the X
    // server after that comes back behind every key typed before it.
    QMetaObject::invokeMethod(
        &m_poll,
        [this, shown = QPointer<QWindow>(window)] {
            if (!shown || !shown->isVisible() || !shown->handle())
                return;
            // A change of a property of the window: the X server's notice of
            // it carries the server's time (the toolkit asks for the notices
            // of its windows' properties).
            auto* connection = static_cast<xcb_connection_t*>(m_connection);
            const std::uint32_t value = 1;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, std::uint32_t(shown->winId()), m_shownAtom,
                                XCB_ATOM_CARDINAL, 32, 1, &value);
            xcb_flush(connection);
        },
        Qt::QueuedConnection);
}

void TInputGate::WindowHides(QWindow* window)
{
    if (!window->isTopLevel() || window->type() == Qt::Popup || !window->handle() ||
        std::uint32_t(window->winId()) != m_focused)
        return;
    QWindow* under = WindowUnder(window, window->transientParent());
    qCDebug(lcInputGate, "%x hides with the keyboard; %x takes it", std::uint32_t(window->winId()),
            under ? std::uint32_t(under->winId()) : 0u);
    if (under)
        under->requestActivate();
}

QWindow* TInputGate::WindowUnder(const QWindow* gone, QWindow* parent) const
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

void TInputGate::GiveTheKeyboardBack()
{
    const QPointer<QWindow> under = std::exchange(m_under, nullptr);
    const std::uint32_t focus = ServerFocus();
    qCDebug(lcInputGate, "a window with the keyboard went; the X server's focus: %x", focus);
    if (!NobodyHas(focus))
        return; // a window has it: one of ours, or another program's
    // The window that went may be gone for good by now: its parent was
    // kept when it went.
    if (QWindow* target = WindowUnder(nullptr, under))
        target->requestActivate();
}

void TInputGate::Release()
{
    qCDebug(lcInputGate, "it has run");
    m_closed = false;
    m_settling = true;
    m_settleClock.start();
    SendWaiting();
}

TInputEvent TInputGate::Described(const TRawEvent& event, QWindow* window)
{
    TInputEvent described;
    switch (KindOf(event)) {
    case XCB_KEY_PRESS: described.Kind = TInputEvent::KeyPress; break;
    case XCB_KEY_RELEASE: described.Kind = TInputEvent::KeyRelease; break;
    case XCB_BUTTON_PRESS: described.Kind = TInputEvent::ButtonPress; break;
    case XCB_BUTTON_RELEASE: described.Kind = TInputEvent::ButtonRelease; break;
    case kWheelTurn: described.Kind = TInputEvent::Wheel; break;
    default: described.Kind = TInputEvent::Motion; break;
    }
    described.Window = window;
    // Where the mouse is, in the window's coordinates: the event's are the
    // window it was made on, in the device's pixels.
    if (!IsKey(event) && !IsWheelTurn(event) && window && OwnWindow(Core(event).event) == window) {
        const qreal scale = std::max<qreal>(window->devicePixelRatio(), 1.0);
        described.Position = QPointF(Core(event).event_x, Core(event).event_y) / scale;
    }
    described.Modifiers = ModifiersOf(Core(event).state);
    if (IsKey(event)) {
        // Only the keys that the rule tells apart.
        switch (KeysymOf(Core(event).detail)) {
        case kEscape: described.Key = Qt::Key_Escape; break;
        case kReturn: described.Key = Qt::Key_Return; break;
        case kKeypadEnter: described.Key = Qt::Key_Enter; break;
        case kSpace: described.Key = Qt::Key_Space; break;
        default: described.Key = Qt::Key_unknown; break;
        }
    }
    return described;
}

QWindow* TInputGate::ClickWindow(TRawEvent& event) const
{
    xcb_key_press_event_t& core = Core(event);
    if (QWindow* own = OwnWindow(core.event); own && own->isVisible())
        return own;
    // The window it was made on has gone (a dialog that a key before it
    // closed): it lands where the pointer was, as it would have then.
    const QPoint root(core.root_x, core.root_y);
    QWindow* under = nullptr;
    if (QWidget* popup = QApplication::activePopupWidget())
        under = popup->windowHandle();
    if (!under || !under->geometry().contains(root / std::max<qreal>(under->devicePixelRatio(), 1.0)))
        under = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (under)
            break;
        const qreal scale = std::max<qreal>(window->devicePixelRatio(), 1.0);
        if (window->isVisible() && window->handle() && window->geometry().contains(root / scale) &&
            (!QGuiApplication::modalWindow() || window == QGuiApplication::modalWindow()))
            under = window;
    }
    if (!under)
        return nullptr;
    const qreal scale = std::max<qreal>(under->devicePixelRatio(), 1.0);
    const QPoint origin = under->geometry().topLeft() * scale;
    core.event = std::uint32_t(under->winId());
    core.child = XCB_NONE;
    core.event_x = std::int16_t(root.x() - origin.x());
    core.event_y = std::int16_t(root.y() - origin.y());
    return under;
}

void TInputGate::SendWaiting()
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
    // While work holds the input, the X server need not be asked anything.
    if (!m_waiting.empty() && IsKey(m_waiting.front())) {
        QWindow* likely = TInputTurn::KeyboardWindow(m_fallback ? m_fallback() : nullptr);
        if (likely && (TInputTurn::ForAProgressWindow(likely) ||
                       TInputTurn::MustWait(Described(m_waiting.front(), TopOf(likely))))) {
            if (!m_poll.isActive())
                m_poll.start();
            return;
        }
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
        m_wheelTurns.clear();
        m_returned = 0;
    }
    if (m_waiting.empty()) {
        m_poll.stop();
        return;
    }
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    // Up to the next event that may open or close a window: the ones after
    // it would only wait again once it is back. None while the rule holds the
    // first one back; never to a progress window, which takes only what is
    // typed for it while it shows.
    std::size_t taken = 0;
    std::vector<xcb_void_cookie_t> requests;
    // A turn of the wheel whose turn has come, given back once the line is
    // set right (it runs the program's code, which may run the events).
    std::uint32_t wheel = 0;
    while (taken < m_waiting.size()) {
        TRawEvent event = m_waiting[taken];
        if (IsWheelTurn(event)) {
            const std::uint32_t serial = Core(event).root;
            const auto turn = m_wheelTurns.find(serial);
            if (turn == m_wheelTurns.end() || !turn->second.Event || !turn->second.Window) {
                // The motion turned nothing, or its window has gone.
                m_wheelTurns.erase(serial);
                ++taken;
                continue;
            }
            // After the events sent before it are back; not while the rule
            // holds it back.
            QWindow* to = turn->second.Window;
            if (!requests.empty() || TInputTurn::ForAProgressWindow(to) ||
                TInputTurn::MustWait(Described(event, TopOf(to))))
                break;
            ++taken;
            wheel = serial;
            break;
        }
        QWindow* to = IsKey(event) ? target : ClickWindow(event);
        if (to && (TInputTurn::ForAProgressWindow(to) || TInputTurn::MustWait(Described(event, TopOf(to)))))
            break;
        ++taken;
        if (!to) {
            qCDebug(lcInputGate, "%s for a window gone, with none under it: dropped", NameOf(KindOf(event)));
            continue;
        }
        Core(event).event = std::uint32_t(to->winId());
        event.Bytes[0] = KindOf(event);
        qCDebug(lcInputGate, "sending %s %d to %x (%s)", NameOf(KindOf(event)), Core(event).detail,
                Core(event).event, qPrintable(to->objectName()));
        // To the client that made the window: this one.
        requests.push_back(xcb_send_event_checked(connection, 0, Core(event).event, XCB_EVENT_MASK_NO_EVENT,
                                                  reinterpret_cast<const char*>(event.Bytes)));
        m_inFlight.push_back(event);
        if (MayChangeTheKeyboardWindow(event))
            break;
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(taken));
    m_returned = m_returned > taken ? m_returned - taken : 0;
    if (!m_waiting.empty() && !m_poll.isActive())
        m_poll.start();
    if (wheel) {
        GiveWheelBack(wheel);
        // The rest follows at once, not a poll later: a whole row of turns
        // may have waited.
        if (!m_waiting.empty())
            QTimer::singleShot(0, &m_poll, [this] { SendWaiting(); });
        return;
    }
    // An event sent to a window that has gone meanwhile never comes back: it
    // is lost, as it would have been, and holds up none of the others.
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

std::uint32_t TInputGate::KeysymOf(std::uint8_t keycode)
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
