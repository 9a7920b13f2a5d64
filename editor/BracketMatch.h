#pragma once
// The partner of the bracket after the caret, found on a worker thread so that
// a very long text cannot freeze the editor. A match thread scans a snapshot
// of the text (taking one costs next to nothing, and later edits do not reach
// it); a time-out thread starts it, watches it and asks it to stop when the
// watch runs out. Neither thread touches a widget or the event queue: the
// user-interface thread learns of the end of the watch through the callback
// given to TTimeOutThread::Start and reads the results only after that.
//
// Positions are 1-based character positions into the text as one string,
// each paragraph break counting the length of the line-break text.

#include "platform/memo/PlusSnapshot.h"

#include <QChar>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TMatchBracketThread;

// The bracket pairs in their order; the opening characters "([{<", the
// closing ")]}>".
struct TBracketPair {
    QChar OpenChar;
    QChar CloseChar;
    bool Opening = false; // the character looked up opens the pair
};

// The pair a character belongs to; nothing for any other character.
std::optional<TBracketPair> BracketPairOf(QChar c);

// The scans of the match thread. They read only the snapshot, stop with false
// when stop becomes true, and count positions from 1.
//
// Forward from the opening bracket at position: the closing bracket that
// brings the depth to 0; position becomes its position. Only text before
// limit (a length) is read.
bool FindClosingBracket(const TPlusSnapshot& text, qsizetype limit, QChar openChar, QChar closeChar,
                        qsizetype& position, const std::atomic<bool>& stop);
// Backward from the closing bracket at position: the opening bracket at depth
// 0; position becomes its position.
bool FindOpeningBracket(const TPlusSnapshot& text, QChar openChar, QChar closeChar, qsizetype& position,
                        const std::atomic<bool>& stop);

// What a bracket match runs with; tests replace the clock and the scan.
struct TBracketMatchSetup {
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    // The watch's limit in hundredths of the seconds it lasts: 2000 gives up
    // after 20 whole seconds (at 21).
    int Limit = 2000;
    // steady_clock::now() when empty.
    TClock Clock;
    // The match thread's search when set, in place of FindClosingBracket and
    // FindOpeningBracket: it fills Found, OpenPos and ClosePos and watches
    // StopRequested().
    std::function<void(TMatchBracketThread&)> Scan;
};

// The search. Created with its inputs, started by the time-out thread, asked
// to stop by it or by a newer match; its destructor waits for it.
class TMatchBracketThread
{
public:
    TMatchBracketThread(TPlusSnapshot text, qsizetype start, const TBracketPair& pair,
                        std::function<void(TMatchBracketThread&)> scan = {});
    ~TMatchBracketThread();
    TMatchBracketThread(const TMatchBracketThread&) = delete;
    TMatchBracketThread& operator=(const TMatchBracketThread&) = delete;

    // Inputs, fixed before Start.
    const TPlusSnapshot Text;
    const qsizetype Limit; // the text's length; the forward scan stops there
    const bool Forward; // the start is an opening bracket
    const QChar OpenChar;
    const QChar CloseChar;

    // Results: positions start as the start position. Read them only once
    // Finished() (or after WaitFor()).
    qsizetype OpenPos;
    qsizetype ClosePos;
    bool Found = false;

    // Runs Execute on its own thread, once.
    void Start(std::function<void()> finished = {});
    void Terminate() { m_stop.store(true, std::memory_order_release); }
    bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }
    const std::atomic<bool>& StopFlag() const { return m_stop; }
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    // Joins the thread; nothing when it never started.
    void WaitFor();

private:
    void Execute();

    std::function<void(TMatchBracketThread&)> m_scan;
    std::function<void()> m_onFinished;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// The watch over one match: starts it and waits until it has finished or the
// limit has passed, then asks it to stop (when it is still running) and
// reports the end of the watch. The match is not owned; it must outlive this.
class TTimeOutThread
{
public:
    TTimeOutThread(TMatchBracketThread& match, int limit, TBracketMatchSetup::TClock clock = {});
    ~TTimeOutThread();
    TTimeOutThread(const TTimeOutThread&) = delete;
    TTimeOutThread& operator=(const TTimeOutThread&) = delete;

    TMatchBracketThread& MatchThread;

    // watchEnded is called on the watching thread once the watch is over.
    void Start(std::function<void()> watchEnded);
    bool WatchEnded() const { return m_ended.load(std::memory_order_acquire); }
    // True once the limit passed before the match finished.
    bool TimedOut() const { return m_timedOut.load(std::memory_order_acquire); }
    void WaitFor();

private:
    void Execute();
    void MatchFinished();

    const int m_limit;
    TBracketMatchSetup::TClock m_clock;
    std::function<void()> m_watchEnded;
    std::atomic<bool> m_timedOut{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
