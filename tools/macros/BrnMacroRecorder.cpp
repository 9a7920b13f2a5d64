#include "tools/macros/BrnMacroRecorder.h"

#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HeldInput.h"
#include "platform/ui/InputTurn.h"
#include "platform/ui/KeyTable.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>

// The window system's own entry for input: replayed input takes the road real
// input takes (shortcut check, then delivery), and is seen by every filter.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

const char* const MacroFileUnreadable = "The macro file could not be read.";

namespace {

// What the recording or playback of the process works with: one recorder at
// a time records or plays.
struct TModuleState
{
    // The events while a recording or playback runs, else none.
    std::unique_ptr<std::vector<TMacroEvent>> Events;
    int EventCount = 0;
    int PlayPos = 0;
    std::uint32_t StartTick = 0;
    bool SkipMouseMoves = false;
    bool RelativeMouse = false;
    bool Recording = false;
    TMacroRecorder* RecordingRecorder = nullptr;
    TMacroRecorder* PlaybackRecorder = nullptr;
};

TModuleState S;

// The longest wait between two events of a normal-speed playback.
constexpr std::uint32_t kMaxGapMs = 5000;

std::uint32_t TickCount()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t HandleOf(const QWindow* window)
{
    return window ? std::uint32_t(window->winId()) : 0;
}

bool IsTopWindow(QObject* object)
{
    if (!object->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(object);
    return !window->parent();
}

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

bool IsMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

Qt::KeyboardModifier ModifierOfKey(std::uint16_t vk)
{
    switch (vk) {
    case VK_SHIFT:
        return Qt::ShiftModifier;
    case VK_CONTROL:
        return Qt::ControlModifier;
    case VK_MENU:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

// The last slot of the buffer is kept for the entry that closes a recording.
bool MacroBufferFull()
{
    return S.Events && S.Events->size() >= std::size_t(MacroBufferSize - 1);
}

// The widget a key that reached window goes to: the window's own focus
// widget, which gets the key even while the program is not the active one
// (and the application's focus widget is none).
QWidget* MacroKeyReceiver(QWindow* window)
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top->focusWidget() ? top->focusWidget() : top;
    return nullptr;
}

// The widget a mouse event that reached window goes to.
QWidget* MacroMouseReceiver(QWindow* window, const QMouseEvent& mouse)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
            QWidget* child = top->childAt(mouse.position().toPoint());
            return child ? child : top;
        }
    return nullptr;
}

} // namespace

TMacroRecorder::TMacroRecorder(QObject* owner) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TMacroRecorder::PlayStep);
    // While the program is not the active one, nothing it gets is recorded.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { m_appInactive = state != Qt::ApplicationActive; });
}

TMacroRecorder::~TMacroRecorder()
{
    RemoveFilter();
    HoldUserInput(false);
    if (S.RecordingRecorder == this) {
        if (S.Recording)
            S.Events.reset();
        S.Recording = false;
        S.RecordingRecorder = nullptr;
    }
    if (S.PlaybackRecorder == this) {
        if (m_playing)
            S.Events.reset();
        S.PlaybackRecorder = nullptr;
    }
}

void TMacroRecorder::SetFileName(const QString& fileName)
{
    if (Recording())
        throw EMacroError("Cannot change the file name while recording a macro.");
    m_fileName = fileName;
}

void TMacroRecorder::SetRecordingRange(TRecordingRange range)
{
    if (Recording())
        throw EMacroError("Cannot change a property while recording a macro.");
    m_range = range;
}

bool TMacroRecorder::Recording() const
{
    return S.Recording && S.RecordingRecorder == this;
}

int TMacroRecorder::EventCount() const
{
    return S.Events ? S.EventCount : 0;
}

void TMacroRecorder::InstallFilter()
{
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void TMacroRecorder::RemoveFilter()
{
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_filterInstalled = false;
}

void TMacroRecorder::HoldUserInput(bool hold)
{
    if (!hold) {
        if (m_inputHolder)
            TInputTurn::RemoveHolder(std::exchange(m_inputHolder, 0));
        return;
    }
    if (m_inputHolder)
        return;
    // The user's keys and clicks wait for the end of the playback, but the
    // Ctrl+Esc that cancels it.
    m_inputHolder = TInputTurn::AddHolder([](const TInputEvent& event) {
        const bool cancel = event.IsKey() && event.Key == Qt::Key_Escape &&
                            (event.Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
                                Qt::ControlModifier;
        return !event.Played && !cancel;
    });
}

QWindow* TMacroRecorder::PlayedInputWindow(bool* settling) const
{
    QWidget* start = m_focusAtStart;
    return TInputTurn::KeyboardWindow(start && start->window()->isVisible() ? start->window()->windowHandle()
                                                                           : nullptr,
                                      settling);
}

bool TMacroRecorder::ReadyToPlay(const TMacroEvent& event) const
{
    // The next event waits as the user's input would: while work that a
    // played key started runs (its progress window takes nothing played),
    // while a dialog that came up has not got the keyboard yet, while a
    // button clicks itself.
    bool settling = false;
    QWindow* window = PlayedInputWindow(&settling);
    if (settling || (window && TInputTurn::ForAProgressWindow(window)))
        return false;
    TInputEvent played;
    played.Played = true;
    played.Window = window;
    switch (event.Message) {
    case MacroMsg::KeyUp:
    case MacroMsg::SysKeyUp:
        played.Kind = TInputEvent::KeyRelease;
        break;
    case MacroMsg::KeyDown:
    case MacroMsg::SysKeyDown:
    case MacroMsg::Char:
        played.Kind = TInputEvent::KeyPress;
        break;
    default:
        played.Kind = TInputEvent::ButtonPress;
        break;
    }
    return !TInputTurn::MustWait(played);
}

void TMacroRecorder::ReleaseEvents()
{
    S.Events.reset();
    S.EventCount = 0;
    S.PlayPos = 0;
}

// ---------------------------------------------------------------------------
// Recording

bool TMacroRecorder::StartRecording()
{
    if (S.Recording) {
        ShowMessageDlg(QStringLiteral("A macro is already being recorded; cannot start another"), mtInformation, mbOK);
        return false;
    }
    S.RecordingRecorder = this;
    if (m_fileName.isEmpty())
        throw EMacroError("Invalid FileName");
    if (S.Events)
        return false;
    S.Events = std::make_unique<std::vector<TMacroEvent>>();
    S.Events->reserve(MacroBufferSize);
    S.EventCount = 0;
    S.StartTick = TickCount();
    S.SkipMouseMoves = !(m_options & roMouseMove);
    S.RelativeMouse = bool(m_options & roMouseRelative);
    m_overrideKey = 0;
    m_keysDown.clear();
    m_buttonsDown = {};
    InstallFilter();
    S.Recording = true;
    return true;
}

void TMacroRecorder::StopRecording()
{
    // A stop during a playback ends the playback; the macro file is the
    // user's and stays as it is.
    if (m_playing && S.Events && S.PlaybackRecorder == this) {
        EndPlayback();
        return;
    }
    S.Recording = false;
    if (!S.Events)
        return;
    RemoveFilter();
    CloseRecording();
    SaveMacroFile();
    ReleaseEvents();
    if (OnRecordFinished)
        OnRecordFinished(this);
}

bool TMacroRecorder::Record(const TMacroEvent& event)
{
    if (!S.Recording || !S.Events || MacroBufferFull() || m_appInactive)
        return false;
    S.Events->push_back(event);
    S.EventCount = int(S.Events->size());
    return true;
}

bool TMacroRecorder::InDocumentWindow(const QWidget* widget) const
{
    if (!m_documentWindow)
        return true;
    return widget && (widget == m_documentWindow || m_documentWindow->isAncestorOf(widget));
}

void TMacroRecorder::CloseRecording()
{
    if (!S.Events)
        return;
    std::vector<TMacroEvent>& events = *S.Events;
    // A modifier still held at the end belongs to the stop (the Ctrl of
    // Ctrl+Break or Ctrl+Esc), not to the work.
    while (!events.empty()) {
        const TMacroEvent& last = events.back();
        const auto vk = std::uint16_t(last.ParamL & 0xFF);
        const bool press = last.Message == MacroMsg::KeyDown || last.Message == MacroMsg::SysKeyDown;
        if (!press || !ModifierOfKey(vk) || !m_keysDown.count(vk))
            break;
        events.pop_back();
    }
    // A file's last entry is never played: it stands for the stop, here the
    // Break key that stops a recording, so that everything before it plays.
    if (!events.empty()) {
        bool extended = false;
        const std::uint8_t scan = VirtualKeyToScanCode(VK_CANCEL, &extended);
        events.push_back({MacroMsg::KeyDown, std::uint32_t(scan) * 256 + VK_CANCEL, 1 + (extended ? 0x8000 : 0),
                          TickCount(), 0});
    }
    S.EventCount = int(events.size());
}

// True when the key ended the recording. inDocument: the key goes to the
// document's window.
bool TMacroRecorder::RecordKey(QWindow* window, const QKeyEvent& key, bool press, bool inDocument)
{
    if (MacroBufferFull())
        return false;
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    const bool alt = key.modifiers() & Qt::AltModifier;
    std::uint16_t vk = VirtualKeyOf(key);
    if (ctrl && (key.key() == Qt::Key_Pause || key.key() == Qt::Key_Cancel))
        vk = VK_CANCEL;
    if (!vk) {
        // A key no key code stands for (é, ß on a key of their own) is
        // recorded as the text it types.
        if (press && inDocument)
            RecordText(window, key.text());
        return false;
    }
    if (press && vk == VK_CANCEL) {
        // Ctrl+Break ends the recording and is no part of it.
        StopRecording();
        return true;
    }
    // Ctrl+Esc cancels; the program's message filter passes it on.
    if (press && vk == VK_ESCAPE && ctrl && !alt)
        return false;
    // A press counts where it goes; a release only after its recorded press.
    if (press ? !inDocument : !m_keysDown.count(vk))
        return false;
    bool extended = false;
    const std::uint8_t scan = VirtualKeyToScanCode(vk, &extended);
    const bool sys = (alt && !ctrl) || vk == VK_F1 + 9;
    TMacroEvent e;
    e.Message = press ? (sys ? MacroMsg::SysKeyDown : MacroMsg::KeyDown) : (sys ? MacroMsg::SysKeyUp : MacroMsg::KeyUp);
    e.ParamL = std::uint32_t(scan) * 256 + vk;
    e.ParamH = 1 + (extended ? 0x8000 : 0);
    e.Time = TickCount();
    e.Hwnd = HandleOf(window);
    if (Record(e)) {
        if (press)
            m_keysDown.insert(vk);
        else
            m_keysDown.erase(vk);
    }
    return false;
}

void TMacroRecorder::RecordText(QWindow* window, const QString& text)
{
    const std::uint32_t time = TickCount();
    for (const char32_t code : text.toUcs4()) {
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            continue; // control characters are keys, not text
        if (MacroBufferFull())
            return;
        TMacroEvent e;
        e.Message = MacroMsg::Char;
        e.ParamL = std::uint32_t(code);
        e.ParamH = 1;
        e.Time = time;
        e.Hwnd = HandleOf(window);
        Record(e);
    }
}

void TMacroRecorder::RecordMouse(QWindow* window, const QMouseEvent& mouse)
{
    if (MacroBufferFull())
        return;
    std::uint32_t message = 0;
    const int base = mouse.button() == Qt::RightButton ? 3 : mouse.button() == Qt::MiddleButton ? 6 : 0;
    switch (mouse.type()) {
    case QEvent::MouseMove:
        if (S.SkipMouseMoves)
            return;
        message = MacroMsg::MouseMove;
        break;
    case QEvent::MouseButtonPress:
        message = MacroMsg::LButtonDown + base;
        break;
    case QEvent::MouseButtonRelease:
        message = MacroMsg::LButtonUp + base;
        break;
    default:
        return;
    }
    if (mouse.type() != QEvent::MouseMove && mouse.button() != Qt::LeftButton && mouse.button() != Qt::RightButton &&
        mouse.button() != Qt::MiddleButton)
        return;
    // A press counts where it goes, its release only after it; a move while
    // such a press holds, or over the document's window.
    const bool inDocument = InDocumentWindow(MacroMouseReceiver(window, mouse));
    switch (mouse.type()) {
    case QEvent::MouseButtonPress:
        if (!inDocument)
            return;
        break;
    case QEvent::MouseButtonRelease:
        if (!(m_buttonsDown & mouse.button()))
            return;
        break;
    default:
        if (!inDocument && !m_buttonsDown)
            return;
        break;
    }
    QPoint point = mouse.globalPosition().toPoint();
    if (S.RelativeMouse) {
        QWindow* active = QGuiApplication::focusWindow();
        point = (active ? active : window)->mapFromGlobal(point);
    }
    TMacroEvent e;
    e.Message = message;
    e.ParamL = std::uint32_t(point.x());
    e.ParamH = point.y();
    e.Time = TickCount();
    e.Hwnd = HandleOf(window);
    if (Record(e) && mouse.type() != QEvent::MouseMove)
        m_buttonsDown.setFlag(mouse.button(), mouse.type() == QEvent::MouseButtonPress);
}

bool TMacroRecorder::SaveMacroFile()
{
    if (!S.Events || S.Events->empty())
        return true;
    QString error;
    if (WriteWholeFile(m_fileName, FormatMacroFile(*S.Events), &error))
        return true;
    ShowMessageDlg(QStringLiteral("The macro could not be written to %1:\n%2").arg(m_fileName, error), mtError, mbOK);
    return false;
}

// ---------------------------------------------------------------------------
// Playback

bool TMacroRecorder::ReadMacroFile(std::vector<TMacroEvent>& events) const
{
    events.clear();
    QFile file(m_fileName);
    // The size is checked before anything is read: the file is anybody's.
    if (!file.exists() || file.size() > MacroFileMaxBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(MacroFileMaxBytes + 1);
    return ParseMacroFile(data, events);
}

bool TMacroRecorder::StartPlayback()
{
    if (m_fileName.isEmpty())
        throw EMacroError("Invalid FileName");
    if (S.Events)
        return false;
    std::vector<TMacroEvent> events;
    if (!ReadMacroFile(events)) {
        ShowMessageDlg(QString::fromLatin1(MacroFileUnreadable), mtError, mbOK);
        return false;
    }
    S.Events = std::make_unique<std::vector<TMacroEvent>>(std::move(events));
    S.EventCount = int(S.Events->size());
    S.PlayPos = 0;
    S.StartTick = TickCount();
    S.PlaybackRecorder = this;
    m_modifiers = {};
    m_heldKeys.clear();
    m_buttons = {};
    m_lastMouse = {};
    m_focusAtStart = QGuiApplication::focusWindow() ? MacroKeyReceiver(QGuiApplication::focusWindow())
                                                    : QApplication::focusWidget();
    m_playing = true;
    ++m_generation;
    InstallFilter();
    HoldUserInput(true);
    m_timer->start(0);
    return true;
}

void TMacroRecorder::ScheduleNext()
{
    int wait = 0;
    if (m_speed == pbNormal && S.Events && S.PlayPos > 0 && S.PlayPos < S.EventCount) {
        // Stored times are only compared with each other: a macro from an
        // earlier run plays at its own pace.
        const std::uint32_t gap = (*S.Events)[S.PlayPos].Time - (*S.Events)[S.PlayPos - 1].Time;
        wait = gap > 0x7FFFFFFFu ? 0 : int(std::min(gap, kMaxGapMs));
    }
    m_timer->start(wait);
}

void TMacroRecorder::PlayStep()
{
    // How often a played event that waits for its turn looks again.
    constexpr int kRetryMs = 10;
    if (!m_playing || !S.Events || S.PlaybackRecorder != this || S.PlayPos >= S.EventCount)
        return;
    const TMacroEvent event = (*S.Events)[S.PlayPos];
    // The timer fires inside the loop of work that the event before started
    // (a change in parts, a replace), or of the dialog it opened: there the
    // event waits for its turn, as a key typed then would.
    if (!ReadyToPlay(event)) {
        m_timer->start(kRetryMs);
        return;
    }
    ++S.PlayPos;
    // The last recorded event (the Ctrl of Ctrl+Break or the click on the
    // stop button) is not played.
    const bool last = S.PlayPos >= S.EventCount - 1;
    const unsigned generation = m_generation;
    if (last) {
        // The filter goes first: the last event may open a dialog that
        // needs the user's input.
        m_timer->stop();
        RemoveFilter();
        HoldUserInput(false);
        ReleaseEvents();
    } else {
        ScheduleNext();
    }
    Play(event);
    if (last && m_generation == generation && m_playing) {
        ++m_generation;
        LeavePlayback();
        PlaybackDone();
    }
}

void TMacroRecorder::Play(const TMacroEvent& event)
{
    switch (event.Message) {
    case MacroMsg::KeyDown:
    case MacroMsg::KeyUp:
    case MacroMsg::SysKeyDown:
    case MacroMsg::SysKeyUp:
        PlayKey(event);
        break;
    case MacroMsg::Char:
        PlayChar(event);
        break;
    default:
        // The wheel's direction has no place in a file: a wheel line is
        // passed over, as is every message that is no key or mouse input.
        if (event.Message >= MacroMsg::MouseFirst && event.Message < MacroMsg::MouseWheel)
            PlayMouse(event);
        break;
    }
}

void TMacroRecorder::PlayKey(const TMacroEvent& event)
{
    QWindow* window = PlayedInputWindow();
    const auto vk = std::uint16_t(event.ParamL & 0xFF);
    bool keypad = false;
    int qtKey = vk == VK_CANCEL ? int(Qt::Key_Cancel) : VirtualKeyToQtKey(vk, &keypad);
    if (qtKey == Qt::Key_unknown || !vk)
        return;
    const bool press = event.Message == MacroMsg::KeyDown || event.Message == MacroMsg::SysKeyDown;
    Qt::KeyboardModifiers modifiers = m_modifiers;
    if (const Qt::KeyboardModifier own = ModifierOfKey(vk))
        m_modifiers.setFlag(own, press);
    if (!window)
        return;
    QString text;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        text = VirtualKeyText(vk, modifiers & Qt::ShiftModifier);
    // A shifted key is the key of the character it types, as the window
    // system reports it.
    if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F)
        qtKey = text[0].toUpper().unicode();
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    if (press)
        m_heldKeys.insert(vk);
    else
        m_heldKeys.erase(vk);
    const TInjected saved = m_injected;
    m_injected = {true, true, qtKey};
    qt_handleKeyEvent(window, press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers, text, false, 1);
    m_injected = saved;
}

void TMacroRecorder::PlayChar(const TMacroEvent& event)
{
    QWindow* window = PlayedInputWindow();
    const char32_t code = event.ParamL;
    if (!window || code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    const QString text = QString::fromUcs4(&code, 1);
    // Typed as the window system types such a character: a key of no key
    // code of ours, named by the character, carrying the text.
    const int qtKey = code <= 0xFFFF ? int(QChar::toUpper(code)) : int(Qt::Key_unknown);
    const TInjected saved = m_injected;
    m_injected = {true, true, qtKey};
    qt_handleKeyEvent(window, QEvent::KeyPress, qtKey, m_modifiers & Qt::ShiftModifier, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, qtKey, m_modifiers & Qt::ShiftModifier, text, false, 1);
    m_injected = saved;
}

void TMacroRecorder::PlayMouse(const TMacroEvent& event)
{
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    const std::uint32_t m = event.Message;
    if (m != MacroMsg::MouseMove) {
        const std::uint32_t index = (m - MacroMsg::LButtonDown) / 3;
        const std::uint32_t kind = (m - MacroMsg::LButtonDown) % 3;
        button = index == 0 ? Qt::LeftButton : index == 1 ? Qt::RightButton : Qt::MiddleButton;
        // A stored double click is a second press; the toolkit makes the
        // double click of two presses close in time and place.
        type = kind == 1 ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress;
    }
    const QPoint point(std::int32_t(event.ParamL), event.ParamH);
    QWindow* active = QGuiApplication::focusWindow();
    const QPoint global = active ? active->mapToGlobal(point) : point;
    QWindow* target = active && active->isVisible() && active->geometry().contains(global)
                          ? active
                          : QGuiApplication::topLevelAt(global);
    // A point outside every window of the program goes nowhere.
    if (!target || !target->isVisible())
        return;
    if (type == QEvent::MouseButtonPress)
        m_buttons |= button;
    else if (type == QEvent::MouseButtonRelease)
        m_buttons &= ~button;
    m_lastMouse = event;
    const TInjected saved = m_injected;
    m_injected = {true, false, 0};
    qt_handleMouseEvent(target, QPointF(target->mapFromGlobal(global)), QPointF(global), m_buttons, button, type,
                        m_modifiers, int(event.Time));
    m_injected = saved;
}

void TMacroRecorder::CancelPlayback()
{
    m_timer->stop();
    RemoveFilter();
    HoldUserInput(false);
    ReleaseEvents();
    m_playing = false;
    ++m_generation;
    LeavePlayback();
    if (OnPlaybackCancelled)
        OnPlaybackCancelled(this);
}

void TMacroRecorder::EndPlayback()
{
    m_timer->stop();
    RemoveFilter();
    HoldUserInput(false);
    ReleaseEvents();
    ++m_generation;
    LeavePlayback();
    PlaybackDone();
}

void TMacroRecorder::LeavePlayback()
{
    // A macro cut short, or one whose last played event is a press (a file
    // from an older recording ends with the press on the Stop button), would
    // leave a key or a button down for the rest of the session.
    const std::set<std::uint16_t> keys = m_heldKeys;
    for (const bool modifiers : {false, true})
        for (const std::uint16_t vk : keys)
            if (bool(ModifierOfKey(vk)) == modifiers)
                PlayKey({MacroMsg::KeyUp, vk, 1, 0, 0});
    for (const auto& [button, up] : {std::pair{Qt::LeftButton, MacroMsg::LButtonUp},
                                    std::pair{Qt::RightButton, MacroMsg::RButtonUp},
                                    std::pair{Qt::MiddleButton, MacroMsg::MButtonUp}})
        if (m_buttons & button)
            PlayMouse({up, m_lastMouse.ParamL, m_lastMouse.ParamH, m_lastMouse.Time, 0});
    m_heldKeys.clear();
    m_modifiers = {};
    m_buttons = {};
    if (QWidget* focus = m_focusAtStart; focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    m_focusAtStart = nullptr;
}

void TMacroRecorder::PlaybackDone()
{
    m_playing = false;
    if (OnPlaybackFinished)
        OnPlaybackFinished(0);
}

void TMacroRecorder::HandleAppMessage(const TMacroEvent& message, bool& handled)
{
    handled = false;
    if (message.Message != MacroMsg::CancelJournal || m_injected.Active)
        return;
    if (m_playing && S.PlaybackRecorder == this && S.Events)
        CancelPlayback();
    if (Recording()) {
        if (OnRecordCancelled)
            OnRecordCancelled(this);
        StopRecording();
    }
}

// ---------------------------------------------------------------------------
// The filter

bool TMacroRecorder::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::InputMethod) {
        // What an input method or a compose sequence commits never comes as
        // keys: it is recorded as the text that arrives.
        if (!m_playing && S.Recording && S.RecordingRecorder == this && watched->isWidgetType() &&
            InDocumentWindow(static_cast<QWidget*>(watched))) {
            const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
            if (!commit.isEmpty())
                RecordText(QGuiApplication::focusWindow(), commit);
        }
        return false;
    }
    if (!IsInput(type))
        return false;
    // Keys held back while a file loaded come again: the recorder (whose
    // filter, put on after the program's, sees input first) had them then.
    if (ReplayingHeldInput())
        return false;
    if (m_playing) {
        if (m_injected.Active) {
            if (m_injected.Key ? (type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                                  type == QEvent::ShortcutOverride) &&
                                     static_cast<QKeyEvent*>(event)->key() == m_injected.QtKey
                               : IsMouse(type))
                return false;
        }
        if (!event->spontaneous())
            return false;
        // The user's own input waits for the end of the playback; Ctrl+Esc
        // cancels it.
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape &&
                (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
                    Qt::ControlModifier &&
                S.PlaybackRecorder == this && S.Events) {
                CancelPlayback();
                return true;
            }
        }
        // A swallowed key must not reach a shortcut either.
        event->accept();
        return true;
    }
    if (!S.Recording || S.RecordingRecorder != this || !event->spontaneous() || !IsTopWindow(watched))
        return false;
    auto* window = static_cast<QWindow*>(watched);
    switch (type) {
    case QEvent::ShortcutOverride: {
        // A key that a shortcut takes never arrives as a press: it is
        // recorded at its shortcut check, and its press is then passed over.
        auto* key = static_cast<QKeyEvent*>(event);
        m_overrideKey = key->key();
        RecordKey(window, *key, true, InDocumentWindow(MacroKeyReceiver(window)));
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_overrideKey && m_overrideKey == key->key()) {
            m_overrideKey = 0;
            break;
        }
        m_overrideKey = 0;
        RecordKey(window, *key, true, InDocumentWindow(MacroKeyReceiver(window)));
        break;
    }
    case QEvent::KeyRelease:
        m_overrideKey = 0;
        RecordKey(window, *static_cast<QKeyEvent*>(event), false, false);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // A double click comes after its second press, which is recorded.
        RecordMouse(window, *static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return false;
}
