/*
 * Finds a bracket's partner by counting nesting depth over the paragraphs of a snapshot. A match
 * object runs one scan on its own thread; a watch object starts it from a second thread and waits
 * in short steps until the scan finishes or the limit passes. Stopping is a request: the scans
 * poll an atomic flag and then report no partner. The results are plain fields written before the
 * finished flag is released, so a reader must see that flag, or join the thread, before reading
 * them.
 */
#include "editor/BracketMatch.h"

#include "core/settings/SharedUnitsBuild.h"

#include <QtGlobal>

namespace {

// How many characters a scan reads between two looks at the stop request.
constexpr qsizetype kStopCheckStride = 1 << 16;

// Each character stands in the table once, so a lookup does not depend on the order of the rows.
constexpr struct {
    char16_t Open;
    char16_t Close;
} kPairs[] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}, {u'<', u'>'}};

bool Stopped(const std::atomic<bool>& stop)
{
    return stop.load(std::memory_order_acquire);
}

} // namespace

std::optional<TBracketPair> BracketPairOf(QChar c)
{
    for (const auto& pair : kPairs) {
        if (c == QChar(pair.Open))
            return TBracketPair{QChar(pair.Open), QChar(pair.Close), true};
        if (c == QChar(pair.Close))
            return TBracketPair{QChar(pair.Open), QChar(pair.Close), false};
    }
    return std::nullopt;
}

bool FindClosingBracket(const TPlusSnapshot& text, qsizetype limit, QChar openChar, QChar closeChar,
                        qsizetype& position, const std::atomic<bool>& stop)
{
    // Position 0, or one past the length, names no character, and the offset position - 1 would
    // lie outside the text.
    if (position < 1 || position > text.TextLength())
        return false;
    const qsizetype breakLength = text.LineBreakText().size();
    const TPlusPos start = text.PositionOf(position - 1);
    // With a two-character break, the opening bracket in the second line of "ab", "(c)" is at
    // position 5, column 0, so parStart is 4; its partner in column 2 gets position 4 + 2 + 1 = 7.
    qsizetype parStart = position - 1 - start.Col; // offset of the paragraph's first character
    // The opening bracket itself is already counted, as the scan begins one column after it. In
    // "(a(b)c)" the depth runs 1, 2, 1, 0.
    int depth = 1;
    for (qsizetype par = start.Par; par < text.ParagraphCount(); ++par) {
        const QStringView paragraph = text.Paragraph(par);
        // This is negative when the limit lies before the paragraph; the inner loop is then
        // skipped and the test after it ends the scan.
        const qsizetype end = std::min(paragraph.size(), limit - parStart);
        qsizetype col = par == start.Par ? start.Col + 1 : 0;
        while (col < end) {
            if (Stopped(stop))
                return false;
            const qsizetype stride = std::min(end, col + kStopCheckStride);
            for (; col < stride; ++col) {
                const QChar c = paragraph[col];
                if (c == openChar) {
                    ++depth;
                } else if (c == closeChar && --depth == 0) {
                    position = parStart + col + 1;
                    return true;
                }
            }
        }
        if (end < paragraph.size() || Stopped(stop))
            return false; // the limit came first
        parStart += paragraph.size() + breakLength;
    }
    return false;
}

bool FindOpeningBracket(const TPlusSnapshot& text, QChar openChar, QChar closeChar, qsizetype& position,
                        const std::atomic<bool>& stop)
{
    if (position < 1 || position > text.TextLength())
        return false;
    const qsizetype breakLength = text.LineBreakText().size();
    const TPlusPos start = text.PositionOf(position - 1);
    qsizetype parStart = position - 1 - start.Col;
    // Starts at 0 because the scan begins before the closing bracket. In "(a(b)c)" from position 7
    // the inner pair takes the depth to 1 and back to 0, and the first character then matches.
    int depth = 0;
    for (qsizetype par = start.Par; par >= 0; --par) {
        if (Stopped(stop))
            return false;
        const QStringView paragraph = text.Paragraph(par);
        // Going back, the step is this paragraph's own length plus the break that follows it.
        if (par != start.Par)
            parStart -= paragraph.size() + breakLength;
        qsizetype col = (par == start.Par ? std::min(start.Col, paragraph.size()) : paragraph.size()) - 1;
        while (col >= 0) {
            if (Stopped(stop))
                return false;
            // An exclusive lower bound: -1 lets the loop still read column 0. An empty paragraph
            // starts at column -1 and is skipped.
            const qsizetype stride = std::max<qsizetype>(-1, col - kStopCheckStride);
            for (; col > stride; --col) {
                const QChar c = paragraph[col];
                if (c == closeChar) {
                    ++depth;
                } else if (c == openChar) {
                    if (depth == 0) {
                        position = parStart + col + 1;
                        return true;
                    }
                    --depth;
                }
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// TMatchBracketThread

TMatchBracketThread::TMatchBracketThread(TPlusSnapshot text, qsizetype start, const TBracketPair& pair,
                                         std::function<void(TMatchBracketThread&)> scan)
    : Text(std::move(text)),
      Limit(Text.TextLength()),
      Forward(pair.Opening),
      OpenChar(pair.OpenChar),
      CloseChar(pair.CloseChar),
      OpenPos(start),
      ClosePos(start),
      m_scan(std::move(scan))
{
}

TMatchBracketThread::~TMatchBracketThread()
{
    // Destroying a std::thread that is still joinable ends the program, so the scan is asked to
    // stop and then joined.
    Terminate();
    WaitFor();
}

void TMatchBracketThread::Start(std::function<void()> finished)
{
    if (m_thread.joinable() || Finished())
        return;
    // Stored before the thread exists, because Execute reads it without a lock.
    m_onFinished = std::move(finished);
    m_thread = std::thread([this] { Execute(); });
}

void TMatchBracketThread::WaitFor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TMatchBracketThread::Execute()
{
    try {
        if (m_scan) {
            m_scan(*this);
        } else if (Forward) {
            qsizetype position = ClosePos;
            Found = FindClosingBracket(Text, Limit, OpenChar, CloseChar, position, m_stop);
            if (Found)
                ClosePos = position;
        } else {
            qsizetype position = OpenPos;
            Found = FindOpeningBracket(Text, OpenChar, CloseChar, position, m_stop);
            if (Found)
                OpenPos = position;
        }
        // A stop that arrives just after a hit still discards it. The positions may have moved by
        // then, so Found decides whether they count.
        if (StopRequested())
            Found = false;
    } catch (...) {
        // A snapshot is read-only and always whole; should a read fail
        // nevertheless, the match ends without a partner.
        Found = false;
    }
    // The release store publishes Found and both positions to a thread that sees Finished() true.
    // It precedes the callback, so a watch that is woken finds the flag set.
    m_finished.store(true, std::memory_order_release);
    if (m_onFinished)
        m_onFinished();
}

// ---------------------------------------------------------------------------
// TTimeOutThread

TTimeOutThread::TTimeOutThread(TMatchBracketThread& match, int limit, TBracketMatchSetup::TClock clock)
    : MatchThread(match), m_limit(limit), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now(); };
}

TTimeOutThread::~TTimeOutThread()
{
    // The match calls back into this object when it ends: it goes first.
    MatchThread.Terminate();
    // The watch thread is joined first because it is the one that starts the match. The second
    // join is needed too: the watch can see the finished flag before the match thread has called
    // MatchFinished on this object.
    WaitFor();
    MatchThread.WaitFor();
}

void TTimeOutThread::Start(std::function<void()> watchEnded)
{
    if (m_thread.joinable() || WatchEnded())
        return;
    m_watchEnded = std::move(watchEnded);
    m_thread = std::thread([this] { Execute(); });
}

void TTimeOutThread::WaitFor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TTimeOutThread::MatchFinished()
{
    {
        // Taken so that the wake-up cannot fall between the watch's look at
        // the finished flag and its wait.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_wake.notify_all();
}

void TTimeOutThread::Execute()
{
    const auto start = m_clock();
    // The program counts the limit in hundredths of whole seconds and stops
    // the search when it runs out; the syntax editor library waits the limit
    // in milliseconds and only notes that it ran out.
    const bool library = SyntaxEditorLibraryBuild();
    // The division drops a remainder: 250 becomes 2, and as whole elapsed seconds must exceed it,
    // the search stops at 3 seconds. In the library build 250 stays 250 milliseconds.
    const qint64 limit = library ? m_limit : m_limit / 100;
    MatchThread.Start([this] { MatchFinished(); });
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!MatchThread.Finished() && !TimedOut()) {
            // Short waits, so that the clock is looked at even when it jumps.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(library ? 10 : 50),
                                [this] { return MatchThread.Finished(); }))
                break;
            if (library) {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - start).count();
                // Ends the watch without stopping the scan, so the results still have to wait for
                // the match's own Finished().
                if (elapsed >= limit)
                    m_timedOut.store(true, std::memory_order_release);
                continue;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - start).count();
            if (elapsed > limit) {
                m_timedOut.store(true, std::memory_order_release);
                MatchThread.Terminate();
            }
        }
    }
    m_ended.store(true, std::memory_order_release);
    if (m_watchEnded)
        m_watchEnded();
}
