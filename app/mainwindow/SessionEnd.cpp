/*
 * Carries SIGTERM from the signal handler into Qt's event loop: the handler writes one byte to a
 * socket pair, and a notifier on the other end reads it and emits Terminate.
 */
#include "app/mainwindow/SessionEnd.h"

#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_terminations{0};

extern "C" void OnTerminateSignal(int)
{
    // The count is never reset. fetch_add returns the earlier value: 0 lets the first signal write
    // its byte, 1 makes the second exit with 128 + 15 = 143.
    if (g_terminations.fetch_add(1) > 0)
        ::_exit(128 + SIGTERM);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

bool TQtSessionEnd::AllowsInteraction()
{
    return m_manager.allowsInteraction();
}

void TQtSessionEnd::Cancel()
{
    m_manager.cancel();
}

TTerminateWatcher::TTerminateWatcher(QObject* parent) : QObject(parent)
{
    // The pair outlives the watcher, so a later one reuses it.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &byte, 1);
        emit Terminate();
    });
    struct sigaction action{};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TTerminateWatcher::~TTerminateWatcher()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &action, nullptr);
}
