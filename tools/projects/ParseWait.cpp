#include "tools/projects/ParseWait.h"

#include "editor/LocalWait.h"
#include "platform/ui/LoopGuard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex RunningMutex;
std::condition_variable RunningChanged;
int RunningCount = 0;

} // namespace

std::function<qint64()>& ParseClock()
{
    static std::function<qint64()> clock = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
    return clock;
}

std::function<void()>& ParseWorkHook()
{
    static std::function<void()> hook;
    return hook;
}

struct TParseJob::TState
{
    std::atomic<bool> Done{false};
    std::mutex Mutex;
    std::function<void()> Quit; // set while a wait runs
};

std::shared_ptr<TParseJob> TParseJob::Start(std::function<void()> work)
{
    auto job = std::make_shared<TParseJob>();
    job->m_state = std::make_shared<TState>();
    // The time counts from before the work starts.
    job->m_start = ParseClock()();
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&AwaitDetachedParses); });
    {
        std::lock_guard lock(RunningMutex);
        ++RunningCount;
    }
    std::thread([state = job->m_state, work = std::move(work), hook = ParseWorkHook()] {
        try {
            if (hook)
                hook();
            work();
        } catch (...) {
            // The work reports through what it fills; a failure leaves it empty.
        }
        std::function<void()> quit;
        {
            std::lock_guard lock(state->Mutex);
            state->Done = true;
            quit = state->Quit;
        }
        if (quit)
            quit();
        std::lock_guard lock(RunningMutex);
        --RunningCount;
        RunningChanged.notify_all();
    }).detach();
    return job;
}

bool TParseJob::Finished() const
{
    return m_state->Done;
}

bool TParseJob::Wait(int timeoutSeconds)
{
    const auto timedOut = [&] { return timeoutSeconds >= 0 && (ParseClock()() - m_start) / 1000 > timeoutSeconds; };
    // The window's close and the session's end give the worker up, as the
    // limit does.
    bool givenUp = false;
    const TLoopGuard guard(QStringLiteral("Parse"), [&givenUp] { givenUp = true; }, TLoopGuard::EndOnClose);
    while (!m_state->Done) {
        if (timedOut() || givenUp)
            return false;
        QEventLoop loop;
        {
            std::lock_guard lock(m_state->Mutex);
            if (m_state->Done)
                break;
            m_state->Quit = QuitLoopFromAnyThread(loop);
        }
        // The clock is looked at now and then: a fake clock moves without
        // any event.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        std::lock_guard lock(m_state->Mutex);
        m_state->Quit = nullptr;
    }
    return true;
}

void AwaitDetachedParses()
{
    std::unique_lock lock(RunningMutex);
    RunningChanged.wait(lock, [] { return RunningCount == 0; });
}
