#pragma once

// Work that lets the events run while it is on the stack holds a guard for
// as long as it does: a change in parts with its progress window, a replace,
// a search in files, a load or a save waiting on its worker, a tool waiting
// on its program. What comes in meanwhile through those events (the end of
// the session, a close of the window, a later start's files) must not free
// what the work goes on with once its loop returns: it asks here first, and
// waits until no guard is held.
//
// The user's input typed meanwhile waits for the work as well, as it would
// for work that let no events run: a key or a click that ran inside the
// work would act on a state the user never saw (a document half changed,
// a selection the work is about to replace). Only the work's own windows
// take input meanwhile: those shown since it began (its questions) and its
// progress window's cancel keys. Work that the user goes on beside (a
// comparison, a tool's program, a drag) lets the input through.
//
// One count per process: it lives in libovplatform.so, so that a library
// the program loads counts in the same one. User-interface thread only.
//
//   TLoopGuard guard(QStringLiteral("Replace All"), [&] { cancelled = true; });
//   ... QCoreApplication::processEvents() ...   // the window stays meanwhile

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TLoopGuard
{
public:
    // What a close request does to the work: waits for it to end (a change
    // of the text, which the user did not ask to stop), or asks it to end
    // now (a wait that may last: a tool's program, a search in files).
    enum TOnClose { WaitOnClose, EndOnClose };
    // What the user's input does meanwhile: waits for the work, or goes on
    // as at any time.
    enum TInput { HoldsInput, LetsInputThrough };

    // end: how the work is stopped as the user would stop it (its Cancel);
    // none when it ends by itself soon.
    explicit TLoopGuard(QString name, std::function<void()> end = {}, TOnClose onClose = WaitOnClose,
                        TInput input = HoldsInput);
    ~TLoopGuard();
    TLoopGuard(const TLoopGuard&) = delete;
    TLoopGuard& operator=(const TLoopGuard&) = delete;

    const QString& Name() const { return m_name; }
    // The work was asked to end.
    bool Ended() const { return m_ended; }
    bool HoldsTheInput() const { return m_input == HoldsInput; }
    // When it began, on the clock of UiMoment().
    std::uint64_t Began() const { return m_began; }

private:
    friend void EndGuardedWork(bool sessionEnds);

    QString m_name;
    std::function<void()> m_end;
    TOnClose m_onClose;
    TInput m_input;
    std::uint64_t m_began;
    bool m_ended = false;
};

// How many guards are held.
int LoopGuardCount();

// The innermost guard held whose work holds the user's input back; none.
const TLoopGuard* InnermostInputHold();

// A clock that counts moments of the user interface in their order: a guard
// takes one as it begins, a window as it shows, so that a window can tell
// whether it came up while the work ran (a question the work asks).
std::uint64_t UiMoment();

// The names of the work held, the outermost first: for the log.
QStringList LoopGuardNames();

// Asks the work held to end, the innermost first: all of it when the session
// ends, what ends on a close request otherwise. Each end runs once.
void EndGuardedWork(bool sessionEnds);
