#include "app/mainwindow/RequestQueue.h"

namespace {
// How often waiting requests look whether they may run.
constexpr int kRetryMs = 100;
} // namespace

TInstanceRequestQueue::TInstanceRequestQueue(std::function<bool()> canRun,
                                             std::function<void(const TInstanceRequest&)> run, QObject* parent)
    : QObject(parent), m_canRun(std::move(canRun)), m_run(std::move(run))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TInstanceRequestQueue::Drain);
}

void TInstanceRequestQueue::Add(const TInstanceRequest& request)
{
    m_waiting.append(request);
    if (!m_timer.isActive())
        m_timer.start(0);
}

void TInstanceRequestQueue::Drain()
{
    // A request that opens a dialog lets the event loop in; the next one
    // waits for it.
    if (m_draining)
        return;
    struct TDraining
    {
        bool& Flag;
        explicit TDraining(bool& flag) : Flag(flag) { Flag = true; }
        ~TDraining() { Flag = false; }
    };
    {
        const TDraining draining(m_draining);
        while (!m_waiting.isEmpty() && m_canRun()) {
            const TInstanceRequest request = m_waiting.takeFirst();
            m_run(request);
        }
    }
    if (!m_waiting.isEmpty())
        m_timer.start(kRetryMs);
}
