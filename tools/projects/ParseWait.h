#pragma once

// Waiting for a parse worker on the user-interface thread: a local event
// loop runs until the worker ends or, with a limit, until the whole seconds
// elapsed exceed it. A worker that is given up on keeps running on its own
// copies; the program waits for such workers before it ends.

#include <QtGlobal>

#include <functional>
#include <memory>

// Milliseconds on a steady clock; tests put a fake in its place.
std::function<qint64()>& ParseClock();

// Run on each worker's thread before its work, when set: a test holds a
// worker back with it to find its waiting side still waiting. Set it only
// while no worker runs.
std::function<void()>& ParseWorkHook();

// A piece of work run on a thread of its own. The work must own everything
// it touches: the waiting side may give up on it and go.
class TParseJob
{
public:
    // Starts the work; Wait then waits for it.
    static std::shared_ptr<TParseJob> Start(std::function<void()> work);
    // True when the work ended; false when timeoutSeconds (>= 0) whole
    // seconds passed first, or the program closes, leaving the work running
    // on its own.
    bool Wait(int timeoutSeconds);
    bool Finished() const;

private:
    struct TState;
    std::shared_ptr<TState> m_state;
    qint64 m_start = 0;
};

// Waits for every worker that is still running (called before the program
// ends, so that none outlives what it links to).
void AwaitDetachedParses();
