#pragma once

// Whether another instance of the program runs, told by a lock file in the
// instance folder. Every running instance holds a shared lock on it for its
// whole life; a start that gets the exclusive lock for a moment knows that no
// other instance holds one. The system drops a process's lock when the
// process ends in any way, so a killed instance leaves nothing stale behind.

#include <QString>

enum class TInstanceState {
    First, // no other instance runs (or the lock could not be used)
    OtherRuns,
};

class TInstanceLock
{
public:
    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Opens <folder>/<name>.lock and tests it. First leaves this process
    // holding the shared lock. A lock file that cannot be opened or locked
    // counts as First, so the program still starts; Error() says why.
    TInstanceState Acquire(const QString& folder, const QString& name);
    // Holds the shared lock (a start that runs beside another instance).
    bool HoldShared();
    void Release();

    bool Held() const { return m_held; }
    QString Error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_held = false;
    QString m_error;
};
