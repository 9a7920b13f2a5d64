#pragma once

// The user's keys and clicks reach the program in the order they came, each
// once the program is ready for it, and reach the window that takes it by
// the time its turn comes: after a key that opens a dialog, the keys after
// it go into the dialog; after a key that closes one, into the window under
// it; keys and clicks typed while work runs wait for the work (InputTurn.h
// says when input waits), and a click never overtakes a key typed before it.
//
// On X11 a key comes to the window that had the keyboard when the X server
// sent it, and the toolkit reads every key that has come in before it runs
// the first: the keys typed right after Ctrl+O went to the document window,
// which the Open dialog blocked a moment later, and were lost (or came out
// garbled, as some came in before the dialog had the keyboard and some
// after). The gate lets one such key (or a click) through at a time: the
// input after it waits in its raw form until it has run and the keyboard
// has come to rest (in the dialog it opened, in a window it showed once that
// is mapped, in the window under one it closed, a button it pressed has
// clicked), and then goes on through the X server, so that the toolkit
// reads it as it reads any input: keys to the window with the keyboard,
// clicks to the window they were made on. Which window has the keyboard, the
// X server says: a change of it asked for before the question reaches the
// program before the keys sent after the answer. A key that the X server
// gave to a window gone meanwhile (a dialog that a key before it closed)
// goes the same way, where the toolkit would drop it; a click on a window
// gone goes to the window under it now. Where a window of the program that
// had the keyboard goes and no window manager gives it on, the window under
// it takes it back.
//
// While work that holds the input back runs (TLoopGuard), every key and
// click waits in the same line, but the work's own: its progress window's
// cancel keys and clicks, and a click on a control that cancels it, act at
// once, and a cancel key the X server gave to a progress window that has
// gone is dropped rather than typed elsewhere. A progress window's own are
// those that come once it has been painted: the X server gives it the keys
// as it maps, which on a busy machine is long before the user can see it.
// Its keys, even then, only once a person could have seen it and answered,
// and none typed in a run with keys that still wait for the work. A click,
// a drag or a turn of the wheel on a window that a dialog other than a
// progress window blocks goes on at once: the toolkit drops it, and held it
// would stand in front of the dialog's own input.
//
// A turn of the wheel takes its place in the same line, but never through
// the X server: the toolkit reads a turn from events it cannot be sent back
// (a button's release from the input extension, or a motion of a scroll
// axis, whose last position it keeps). So the toolkit reads each one as it
// comes, and the turn it makes of one that must wait is held here and given
// back, as it came, once its turn comes.
//
// What does not come from X11 (another platform, a test under the offscreen
// one) passes untouched.
//
//   auto gate = TInputGate::Install([] { return mainWindow->windowHandle(); });
//   ...                                 // while it lives, input waits its turn

#include "platform/ui/ScrollAxes.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QWheelEvent;
class QWidget;
class QWindow;
struct TInputEvent;

class TInputGate : public QAbstractNativeEventFilter
{
public:
    // The window that takes the keys when no window has the keyboard (the
    // program's main window, where no window manager gives the keyboard back
    // after a dialog closed).
    using TFallback = std::function<QWindow*()>;

    // Installs a gate on the application when it runs on X11; nothing
    // otherwise.
    static std::unique_ptr<TInputGate> Install(TFallback fallback);
    ~TInputGate() override;
    TInputGate(const TInputGate&) = delete;
    TInputGate& operator=(const TInputGate&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Input waits here, is on its way back from the X server, or the gate
    // waits for the last event let through to have run.
    bool Busy() const
    {
        return m_closed || m_settling || !m_waiting.empty() || !m_inFlight.empty();
    }

    // Input in the core form the X server sends it in (a key, a button or a
    // pointer motion: one layout, 32 bytes); the input extension's clicks
    // are held in this form as well.
    struct TRawEvent
    {
        std::uint8_t Bytes[32];
    };

private:
    TInputGate(void* connection, TFallback fallback);

    // Whether the event, once let through, may open or close a window: a key
    // with Ctrl or Alt, a function key, Return, Escape, the menu key; any
    // key while a dialog or a menu is up; a click.
    bool MayChangeTheKeyboardWindow(const TRawEvent& event);
    // A dialog is up and the keyboard has not come to it yet.
    bool DialogWaitsForTheKeyboard();
    // A window that the last such key showed has not been mapped yet: once
    // it is, it takes the keyboard (it asked for it, or the window manager
    // gives it).
    bool NewWindowWaitsForItsMap();
    // The window that the waiting keys go to now (none: no window is left);
    // false while the keyboard is still on its way to a window.
    bool KeyboardWindow(QWindow*& target);
    // The window that has the keyboard in the X server's eyes: every change
    // of it asked for before this call reaches the program before a key
    // sent after it.
    std::uint32_t ServerFocus();
    QWindow* OwnWindow(std::uint32_t window) const;
    // No window has the keyboard (no window manager gave it on).
    bool NobodyHas(std::uint32_t focus) const;
    // A window that the last key showed had the keyboard, and a window up
    // before took it back (a window manager's race): the new one asks for
    // it again, and the keys wait for it a moment.
    bool TakenBack(std::uint32_t focus);
    // After a window of ours that had the keyboard went away and no other
    // window has it (no window manager gave it on), the window under it
    // takes it, as a window manager would give it.
    void GiveTheKeyboardBack();
    // A window of ours is hidden: if it has the keyboard, the window under
    // it asks for it at once. Left to the X server, the keyboard would go to
    // the window's parent, and where a window manager put a frame round it,
    // to nobody once the frame goes: the keys typed meanwhile are lost.
    void WindowHides(QWindow* window);
    // A progress window shows, or is exposed: once painted the first time
    // after it showed, it asks the X server to say so.
    void ProgressWindowShows(QWindow* window, QEvent::Type type);
    // The window that takes the keyboard from one that goes (none: already
    // gone), parent its transient parent: a dialog up, the parent, or the
    // main window.
    QWindow* WindowUnder(const QWindow* gone, QWindow* parent) const;
    // A cancel key typed for the progress window painted at that moment of
    // the X server's: not one typed ahead behind keys that wait for the
    // work, nor one that came sooner after it was painted than a person can
    // see and answer it.
    bool AnswersTheProgressWindow(const TRawEvent& event, std::uint32_t paintedAt) const;
    void CloseGate();
    void Release();
    void SendWaiting();
    // The window a click waiting for its turn goes to now: the one it was
    // made on, or where that has gone, the window of ours under the point
    // (its coordinates in the event made that window's); none: it is dropped.
    QWindow* ClickWindow(TRawEvent& event) const;
    // The event as the rule of InputTurn.h sees it, going to the window.
    TInputEvent Described(const TRawEvent& event, QWindow* window);
    std::uint32_t KeysymOf(std::uint8_t keycode);
    // The input extension's click or motion in the core form; false for any
    // other of its events, or a press that only stands for a wheel's turn.
    bool CoreFormOf(const void* message, TRawEvent& event) const;
    // The input extension's event may turn the wheel: a press or release of
    // the wheel's buttons, a motion with no button down (of a scroll axis).
    // It goes on to the toolkit; where it must wait, a place is kept for the
    // turn it makes in the line.
    bool WheelGoesOn(const void* message);
    // Reads the device's scroll axes and their values now.
    void LearnScrollAxes(std::uint16_t device);
    // A turn the toolkit makes: held in its place when one is kept for it.
    bool HoldWheel(QWindow* window, QWheelEvent& event);
    // Gives a turn held back to its window, as it came.
    void GiveWheelBack(std::uint32_t serial);

    void* m_connection; // xcb_connection_t
    TFallback m_fallback;
    int m_xinput = -1; // the input extension's major opcode, when it has one
    // An event was let through that may change the window with the
    // keyboard, and has not run yet.
    bool m_closed = false;
    // It has run, and the window that has the keyboard after it is not
    // known yet: input waits until it is.
    bool m_settling = false;
    // The windows that were up when it was let through; one shown since
    // then is one that it showed.
    std::vector<QPointer<QWindow>> m_upBefore;
    QElapsedTimer m_settleClock;
    // Input waiting, in its order; the first m_returned of it came back from
    // the X server and waits again (it goes before the rest).
    std::vector<TRawEvent> m_waiting;
    std::size_t m_returned = 0;
    // Input sent to the X server and not come back yet, in its order.
    std::deque<TRawEvent> m_inFlight;
    QTimer m_release;
    QTimer m_poll;
    QTimer m_giveBack;
    std::unique_ptr<QObject> m_hideWatch;
    // A click that went on as the work's own (a press on its Cancel): the
    // rest of it goes on too, up to the release of that button.
    bool m_ownClick = false;
    std::uint8_t m_ownClickButton = 0;
    // The turns of the wheel whose places are kept in the line, by their
    // serial: as the gate read the event, and once the toolkit has read it,
    // as the toolkit did (none: it turned nothing). The toolkit drops a turn
    // for a window a modal one blocks (the work's progress window): then
    // the gate's reading stands.
    struct TWheelTurn
    {
        std::uint32_t Time = 0;
        QPointer<QWindow> Window;
        std::shared_ptr<QEvent> Event;
        bool FromToolkit = false;
    };
    TScrollAxes m_axes;
    std::map<std::uint32_t, TWheelTurn> m_wheelTurns;
    std::uint32_t m_nextWheel = 0;
    // A turn held back is being given to its window.
    bool m_givingBack = false;
    // The dialog that the keys wait for, and since when; a dialog that never
    // gets the keyboard gets the keys after a while all the same.
    QPointer<QWindow> m_dialog;
    QElapsedTimer m_dialogWait;
    bool m_dialogGivenUp = false;
    bool m_dialogAsked = false;
    // The X windows mapped now, from the X server's notices.
    std::set<std::uint32_t> m_mapped;
    // The X windows of progress windows that the user has seen, by the X
    // server's word that they had been painted, and when: their own keys
    // and clicks are those that come from then on (keys only once a person
    // could have answered it), and a cancel key for one that has gone is
    // dropped. Those shown and not painted yet.
    std::map<std::uint32_t, std::uint32_t> m_seenProgressWindows; // the X server's time of the notice
    std::set<std::uint32_t> m_unpaintedProgressWindows;
    std::uint32_t m_shownAtom = 0;
    // The window of ours that last got the keyboard, and the one under a
    // window that went away with it.
    std::uint32_t m_focused = 0;
    QPointer<QWindow> m_under;
    // The windows that got the keyboard since the last event that may
    // change it was let through, and whether one asked for it back.
    std::set<std::uint32_t> m_focusedSinceClose;
    bool m_takeBackAsked = false;
    // The window that holds the keyboard for a menu (an X grab), from the
    // X server's notices; the menu whose grab the keys waited for.
    std::uint32_t m_grab = 0;
    QPointer<QWidget> m_grabWaitedFor;
    std::vector<std::uint32_t> m_keysyms;
    std::uint8_t m_minKeycode = 0;
};
