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
// wait in their raw form until it has run, or until the dialog it opened
// has the keyboard, and then go to the window with the keyboard, through the
// X server, so that the toolkit reads them as it reads any key. What does
// not come from X11 (another platform, a test under the offscreen one)
// passes untouched.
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
    void Release();
    void SendWaiting();
    std::uint32_t KeysymOf(std::uint8_t keycode);

    void* m_connection; // xcb_connection_t
    TFallback m_fallback;
    // A key was let through, and has not run yet.
    bool m_closed = false;
    // Keys waiting, in their order; the first m_returned of them came back
    // from the X server and wait again (they go before the others).
    std::vector<TRawKey> m_waiting;
    std::size_t m_returned = 0;
    // Keys sent to the X server and not come back yet, in their order.
    std::deque<TRawKey> m_inFlight;
    QTimer m_release;
    QTimer m_poll;
    // The dialog that the keys wait for, and since when; a dialog that never
    // gets the keyboard gets the keys after a while all the same.
    QPointer<QWindow> m_dialog;
    QElapsedTimer m_dialogWait;
    bool m_dialogGivenUp = false;
    bool m_dialogAsked = false;
    std::vector<std::uint32_t> m_keysyms;
    std::uint8_t m_minKeycode = 0;
};
