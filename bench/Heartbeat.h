#pragma once

// How long the screen stands still while a long change runs on the window's
// thread: a heartbeat timer ticks every few milliseconds, and the longest
// time between two ticks (from the start of the run, and from the last tick
// to its end) is the longest the user sees nothing move. ProgressLike does
// with the events what the program's progress windows do: until the window
// shows, half a second into the run, it lets all but keys and clicks
// through; from then on all of them; at most every 40 ms.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

class THeartbeat
{
public:
    static constexpr qint64 kWindowMs = 500;

    THeartbeat()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Beat(); });
        m_timer.start();
    }
    void Beat()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    // The run is over: the stretch since the last beat counts too.
    void End()
    {
        Beat();
        m_total = m_clock.elapsed();
        m_timer.stop();
    }
    qint64 Longest() const { return m_longest; }
    qint64 Total() const { return m_total; }
    qint64 Elapsed() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_total = 0;
};

// What the progress window of a change does with the events; stop, when
// set, is asked between every two parts, with the work done and the work in
// all, whether to cancel (so that a short run, over within 40 ms, is
// stopped as surely as a long one).
inline std::function<bool(qint64, qint64)> ProgressLike(const THeartbeat& beat,
                                                        std::function<bool(qint64 done, qint64 total)> stop = {})
{
    return [&beat, stop = std::move(stop), letAt = qint64(0)](qint64 done, qint64 total) mutable {
        if (stop && stop(done, total))
            return false;
        const qint64 now = beat.Elapsed();
        if (now - letAt < 40)
            return true;
        letAt = now;
        QCoreApplication::processEvents(now < THeartbeat::kWindowMs ? QEventLoop::ExcludeUserInputEvents
                                                                    : QEventLoop::AllEvents);
        return true;
    };
}
