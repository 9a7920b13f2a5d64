#pragma once

#include <functional>
#include <memory>
#include <vector>

// A timer that fires once per start: the dispatcher's delayed commands use
// it. Start() while it runs begins the countdown again, so a series of
// requests fires once, one interval after the last. Its handler runs on the
// user-interface thread, between other events, and must not throw.
class IOneShotTimer
{
public:
    virtual ~IOneShotTimer() = default;
    virtual void SetInterval(int milliseconds) = 0; // a negative value counts as 0
    virtual int Interval() const = 0;
    virtual void SetHandler(std::function<void()> handler) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class ITimerFactory
{
public:
    virtual ~ITimerFactory() = default;
    virtual std::unique_ptr<IOneShotTimer> CreateTimer() = 0;
};

// The program's timers: single-shot QTimers.
class TQtTimerFactory : public ITimerFactory
{
public:
    std::unique_ptr<IOneShotTimer> CreateTimer() override;
};

class TManualTimer;

// Timers for tests, on a clock that only moves when the test says so:
//
//   TManualTimerFactory timers;
//   ... a command starts a 300 ms timer ...
//   timers.Advance(299);  // nothing yet
//   timers.Advance(1);    // the handler runs
//
// Advance fires every timer that falls due on the way, in the order of their
// due times, each at its own time; a handler may start timers again.
class TManualTimerFactory : public ITimerFactory
{
public:
    TManualTimerFactory();
    ~TManualTimerFactory() override;

    std::unique_ptr<IOneShotTimer> CreateTimer() override;

    // Moves the clock on and fires what falls due.
    void Advance(int milliseconds);
    // Fires everything that is started, however far off (and what those
    // handlers start), and returns how many handlers ran.
    int RunAll();

    long long Now() const { return m_now; }
    // Timers made so far that still exist.
    int TimerCount() const;
    int ActiveCount() const;

private:
    friend class TManualTimer;
    TManualTimer* NextDue(long long limit) const;
    int FireUntil(long long limit);

    long long m_now = 0;
    long long m_sequence = 0;
    std::vector<TManualTimer*> m_timers;
    // Set while the factory lives; timers that outlive it then stop
    // reporting to it.
    std::shared_ptr<bool> m_alive;
};
