#pragma once

// Keys typed in a quick row reach the program in the order typed, and reach
// the window that has the keyboard by the time each one's turn comes: after
// a key that opens a dialog, the keys after it go into the dialog; after a
// key that closes one, into the window under it.
//
// On X11 a key comes to the window that had the keyboard when the X server
// sent it, and the toolkit reads every key that has come in before it runs
// the first: the keys typed right after Ctrl+O went to the document window,
// which the Open dialog blocked a moment later, and were lost (or came out
// garbled, as some came in before the dialog had the keyboard and some
// after). The gate lets one such key through at a time: the keys after it
// wait in their raw form until it has run and the keyboard has come to rest
// (in the dialog it opened, in a window it showed once that is mapped, in
// the window under one it closed), and then go to the window with the
// keyboard, through the X server, so that the toolkit reads them as it
// reads any key. Which window that is, the X server says: a change of the
// keyboard's window asked for before the question reaches the program
// before the keys sent after the answer. A key that the X server gave to a
// window gone meanwhile (a dialog that a key before it closed) goes the
// same way, where the toolkit would drop it. Where a window of the program
// that had the keyboard goes and no window manager gives it on, the window
// under it takes it back. What does not come from X11 (another platform, a
// test under the offscreen one) passes untouched.
//
//   auto gate = TKeyGate::Install([] { return mainWindow->windowHandle(); });
//   ...                                 // while it lives, keys wait their turn

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QWindow;

class TKeyGate : public QAbstractNativeEventFilter
{
public:
    // The window that takes the keys when no window has the keyboard (the
    // program's main window, where no window manager gives the keyboard back
    // after a dialog closed).
    using TFallback = std::function<QWindow*()>;

    // Installs a gate on the application when it runs on X11; nothing
    // otherwise.
    static std::unique_ptr<TKeyGate> Install(TFallback fallback);
    ~TKeyGate() override;
    TKeyGate(const TKeyGate&) = delete;
    TKeyGate& operator=(const TKeyGate&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The raw key as X11 sends it (xcb_key_press_event_t, 32 bytes).
    struct TRawKey
    {
        std::uint8_t Bytes[32];
    };

private:
    TKeyGate(void* connection, TFallback fallback);

    // Whether a key, once let through, may open or close a window: one with
    // Ctrl or Alt, a function key, Return, Escape, the menu key; any key
    // while a dialog or a menu is up.
    bool MayChangeTheKeyboardWindow(const TRawKey& key);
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
    // After a window of ours that had the keyboard went away and no other
    // window has it (no window manager gave it on), the window under it
    // takes it, as a window manager would give it.
    void GiveTheKeyboardBack();
    // A window of ours is hidden: if it has the keyboard, the window under
    // it asks for it at once. Left to the X server, the keyboard would go to
    // the window's parent, and where a window manager put a frame round it,
    // to nobody once the frame goes: the keys typed meanwhile are lost.
    void WindowHides(QWindow* window);
    // The window that takes the keyboard from one that goes (none: already
    // gone), parent its transient parent: a dialog up, the parent, or the
    // main window.
    QWindow* WindowUnder(const QWindow* gone, QWindow* parent) const;
    void CloseGate();
    void Release();
    void SendWaiting();
    std::uint32_t KeysymOf(std::uint8_t keycode);

    void* m_connection; // xcb_connection_t
    TFallback m_fallback;
    // A key was let through, and has not run yet.
    bool m_closed = false;
    // It has run, and the window that has the keyboard after it is not
    // known yet: keys wait until it is.
    bool m_settling = false;
    // The windows that were up when it was let through; one shown since
    // then is one that it showed.
    std::vector<QPointer<QWindow>> m_upBefore;
    QElapsedTimer m_settleClock;
    // Keys waiting, in their order; the first m_returned of them came back
    // from the X server and wait again (they go before the others).
    std::vector<TRawKey> m_waiting;
    std::size_t m_returned = 0;
    // Keys sent to the X server and not come back yet, in their order.
    std::deque<TRawKey> m_inFlight;
    QTimer m_release;
    QTimer m_poll;
    QTimer m_giveBack;
    std::unique_ptr<QObject> m_hideWatch;
    // The dialog that the keys wait for, and since when; a dialog that never
    // gets the keyboard gets the keys after a while all the same.
    QPointer<QWindow> m_dialog;
    QElapsedTimer m_dialogWait;
    bool m_dialogGivenUp = false;
    bool m_dialogAsked = false;
    // The X windows mapped now, from the X server's notices.
    std::set<std::uint32_t> m_mapped;
    // The window of ours that last got the keyboard, and the one under a
    // window that went away with it.
    std::uint32_t m_focused = 0;
    QPointer<QWindow> m_under;
    std::vector<std::uint32_t> m_keysyms;
    std::uint8_t m_minKeycode = 0;
};
