#pragma once

// Work that lets the events run while it is on the stack holds a guard for
// as long as it does: a change in parts with its progress window, a replace,
// a search in files, a load or a save waiting on its worker, a tool waiting
// on its program. What comes in meanwhile through those events (the end of
// the session, a close of the window, a later start's files) must not free
// what the work goes on with once its loop returns: it asks here first, and
// waits until no guard is held.
//
// One count per process: it lives in libovplatform.so, so that a library
// the program loads counts in the same one. User-interface thread only.
//
//   TLoopGuard guard(QStringLiteral("Replace All"), [&] { cancelled = true; });
//   ... QCoreApplication::processEvents() ...   // the window stays meanwhile

#include <QString>
#include <QStringList>

#include <functional>

class TLoopGuard
{
public:
    // What a close request does to the work: waits for it to end (a change
    // of the text, which the user did not ask to stop), or asks it to end
    // now (a wait that may last: a tool's program, a search in files).
    enum TOnClose { WaitOnClose, EndOnClose };

    // end: how the work is stopped as the user would stop it (its Cancel);
    // none when it ends by itself soon.
    explicit TLoopGuard(QString name, std::function<void()> end = {}, TOnClose onClose = WaitOnClose);
    ~TLoopGuard();
    TLoopGuard(const TLoopGuard&) = delete;
    TLoopGuard& operator=(const TLoopGuard&) = delete;

    const QString& Name() const { return m_name; }
    // The work was asked to end.
    bool Ended() const { return m_ended; }

private:
    friend void EndGuardedWork(bool sessionEnds);

    QString m_name;
    std::function<void()> m_end;
    TOnClose m_onClose;
    bool m_ended = false;
};

// How many guards are held.
int LoopGuardCount();

// The names of the work held, the outermost first: for the log.
QStringList LoopGuardNames();

// Asks the work held to end, the innermost first: all of it when the session
// ends, what ends on a close request otherwise. Each end runs once.
void EndGuardedWork(bool sessionEnds);
