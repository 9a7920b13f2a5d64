/*
 * Implements one-shot timers twice: over QTimer for the running program, and over a simulated
 * clock that moves on request. In the second case each timer registers its address with its
 * factory, which repeatedly picks the started timer that is due first, moves the clock to that
 * time and fires it, up to a limit. Factory and timers share a flag on the heap that the factory
 * clears when it goes, so either side may be destroyed first.
 */
#include "app/dispatch/OneShotTimer.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class TQtOneShotTimer : public IOneShotTimer
{
public:
    TQtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_handler)
                m_handler();
        });
    }
    void SetInterval(int milliseconds) override { m_timer.setInterval(std::max(0, milliseconds)); }
    int Interval() const override { return m_timer.interval(); }
    void SetHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    void Start() override { m_timer.start(); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_handler;
};

} // namespace

std::unique_ptr<IOneShotTimer> TQtTimerFactory::CreateTimer()
{
    return std::make_unique<TQtOneShotTimer>();
}

class TManualTimer : public IOneShotTimer
{
public:
    explicit TManualTimer(TManualTimerFactory& factory) : m_factory(&factory), m_alive(factory.m_alive)
    {
        // The factory keeps a bare pointer while the caller owns the timer, so the destructor has
        // to take it out of the list again.
        factory.m_timers.push_back(this);
    }
    ~TManualTimer() override
    {
        if (*m_alive)
            std::erase(m_factory->m_timers, this);
    }

    void SetInterval(int milliseconds) override { m_interval = std::max(0, milliseconds); }
    int Interval() const override { return m_interval; }
    void SetHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    void Start() override
    {
        m_active = true;
        if (*m_alive) {
            // Started at 100 with an interval of 300 it is due at 400; started again at 250 it
            // moves to 550, and the first due time is forgotten.
            m_due = m_factory->m_now + m_interval;
            m_order = ++m_factory->m_sequence;
        }
    }
    void Stop() override { m_active = false; }
    bool IsActive() const override { return m_active; }

    long long Due() const { return m_due; }
    long long Order() const { return m_order; }

    void Fire()
    {
        // Single-shot: it is stopped before its handler runs.
        m_active = false;
        if (m_handler)
            m_handler();
    }

private:
    TManualTimerFactory* m_factory;
    std::shared_ptr<bool> m_alive;
    std::function<void()> m_handler;
    int m_interval = 0;
    bool m_active = false;
    long long m_due = 0;
    long long m_order = 0;
};

TManualTimerFactory::TManualTimerFactory() : m_alive(std::make_shared<bool>(true)) {}

TManualTimerFactory::~TManualTimerFactory()
{
    *m_alive = false;
}

std::unique_ptr<IOneShotTimer> TManualTimerFactory::CreateTimer()
{
    return std::make_unique<TManualTimer>(*this);
}

TManualTimer* TManualTimerFactory::NextDue(long long limit) const
{
    TManualTimer* next = nullptr;
    for (TManualTimer* timer : m_timers) {
        if (!timer->IsActive() || timer->Due() > limit)
            continue;
        // Of two timers due at the same time, the one started first wins, whatever their places in
        // the list.
        if (!next || timer->Due() < next->Due() || (timer->Due() == next->Due() && timer->Order() < next->Order()))
            next = timer;
    }
    return next;
}

int TManualTimerFactory::FireUntil(long long limit)
{
    // A handler that starts its own timer again at 0 ms would keep a test
    // here for ever; such a loop ends after this many firings.
    constexpr int kMaxFirings = 100000;
    int fired = 0;
    while (fired < kMaxFirings) {
        TManualTimer* timer = NextDue(limit);
        if (!timer)
            break;
        // The clock moves before the handler runs, so a timer the handler starts counts from this
        // due time. Within Advance(500) from 0, a 300 ms timer restarted by its handler at 200 ms
        // fires at 300 and at 500.
        m_now = std::max(m_now, timer->Due());
        timer->Fire();
        ++fired;
    }
    return fired;
}

void TManualTimerFactory::Advance(int milliseconds)
{
    const long long target = m_now + std::max(0, milliseconds);
    FireUntil(target);
    // The last due time may lie before the target, or nothing may have fired; the clock still
    // covers the whole step.
    m_now = std::max(m_now, target);
}

int TManualTimerFactory::RunAll()
{
    return FireUntil(std::numeric_limits<long long>::max());
}

int TManualTimerFactory::TimerCount() const
{
    return static_cast<int>(m_timers.size());
}

int TManualTimerFactory::ActiveCount() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](TManualTimer* t) { return t->IsActive(); }));
}
