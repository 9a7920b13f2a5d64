#pragma once

// What the user asks of a window that a modal window blocks: the toolkit
// drops a close request from the window manager without a trace, so that a
// close asked for while a progress window showed was never carried out,
// even once the work was over. The watch sees it as the X server sends it,
// before the toolkit drops it, and hands it on: the owner decides whether to
// keep it for later. Nothing is taken from the toolkit. (A click made while
// work runs waits for the work in the input gate, InputGate.h.) What does
// not come from X11 (another platform, a test under the offscreen one) is
// not watched.
//
//   auto watch = TBlockedWindowWatch::Install({.Window = [] { return mainWindow->windowHandle(); }, ...});

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>

class QWindow;

class TBlockedWindowWatch : public QAbstractNativeEventFilter
{
public:
    struct TRequests
    {
        // The window watched.
        std::function<QWindow*()> Window;
        // The window manager's close request (WM_DELETE_WINDOW).
        std::function<void()> Close;
    };

    // Installs a watch on the application when it runs on X11; nothing
    // otherwise.
    static std::unique_ptr<TBlockedWindowWatch> Install(TRequests requests);
    ~TBlockedWindowWatch() override;
    TBlockedWindowWatch(const TBlockedWindowWatch&) = delete;
    TBlockedWindowWatch& operator=(const TBlockedWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    TBlockedWindowWatch(void* connection, TRequests requests);
    // The window watched, while a modal window other than it is up.
    QWindow* BlockedWindow(std::uint32_t xWindow) const;

    TRequests m_requests;
    std::uint32_t m_protocols = 0; // the atoms WM_PROTOCOLS
    std::uint32_t m_deleteWindow = 0; // and WM_DELETE_WINDOW
};
