#include "tools/compare/DiffUnit.h"

#include <algorithm>

namespace {

// Leaves the object idle whatever way the run ends.
class TRunEnd
{
public:
    TRunEnd(std::vector<std::int32_t>& forward, std::vector<std::int32_t>& backward, QElapsedTimer& clock,
            bool& running)
        : m_forward(forward), m_backward(backward), m_clock(clock), m_running(running)
    {
    }
    ~TRunEnd()
    {
        std::vector<std::int32_t>().swap(m_forward);
        std::vector<std::int32_t>().swap(m_backward);
        m_clock.invalidate();
        m_running = false;
    }
    TRunEnd(const TRunEnd&) = delete;
    TRunEnd& operator=(const TRunEnd&) = delete;

private:
    std::vector<std::int32_t>& m_forward;
    std::vector<std::int32_t>& m_backward;
    QElapsedTimer& m_clock;
    bool& m_running;
};

} // namespace

bool TDiff::FindChanges(THashArray left, THashArray right)
{
    // A run started from inside a running one's pump would take its arrays
    // and records away: it is refused and the running one goes on.
    if (m_running)
        return false;
    m_changes.clear();
    m_pendingAdd.reset();
    m_pendingDelete.reset();
    m_pendingModify.reset();
    if (!left || !right)
        return false;
    if (left->size() > std::size_t(INT32_MAX) || right->size() > std::size_t(INT32_MAX))
        return false;

    std::int32_t leftCount = std::int32_t(left->size());
    std::int32_t rightCount = std::int32_t(right->size());
    m_left = left->data();
    m_right = right->data();
    m_maxD = std::min(std::max(leftCount, rightCount), MaxDLimit);
    m_leftLength = leftCount;
    m_furthestForward = 0;
    m_nearestBackward = leftCount;
    m_running = true;
    const TRunEnd end(m_forward, m_backward, m_progressClock, m_running);
    m_progressClock.start();
    m_lastTick = 0;
    m_metAt = 0;

    m_forward.assign(std::size_t(2) * std::size_t(m_maxD) + 3, 0);
    m_backward.assign(std::size_t(2) * std::size_t(m_maxD) + 3, 0);
    m_cancel = false;
    m_changes.reserve(std::size_t(std::max(m_maxD, 1024) / 32) * 4);

    std::int32_t i = 1;
    while (i <= leftCount && i <= rightCount && m_left[i - 1] == m_right[i - 1])
        ++i;
    while (i <= leftCount && i <= rightCount && m_left[leftCount - 1] == m_right[rightCount - 1]) {
        --leftCount;
        --rightCount;
    }

    bool result = true;
    if (i - 1 < leftCount || i - 1 < rightCount)
        result = CompareBox(i - 1, i - 1, leftCount, rightCount);
    FlushAdd();
    FlushDelete();
    if (!result)
        m_changes.clear();
    return result;
}

bool TDiff::Step()
{
    if (Pump)
        Pump();
    if (m_progressClock.isValid() && m_progressClock.elapsed() - m_lastTick >= ProgressInterval) {
        m_lastTick = m_progressClock.elapsed();
        ProgressTick();
    }
    return !m_cancel;
}

void TDiff::ProgressTick()
{
    if (!OnDiffProgress)
        return;
    int percent = 0;
    if (m_furthestForward < m_nearestBackward) {
        const qint64 length = std::max<qint64>(m_leftLength, 1);
        percent = int((length - (m_nearestBackward - m_furthestForward)) * 46 / length);
    } else {
        const qint64 now = std::max<qint64>(m_progressClock.nsecsElapsed(), 1);
        if (m_metAt == 0)
            m_metAt = now;
        percent = int(now * 46 / m_metAt);
    }
    OnDiffProgress(this, percent);
}

bool TDiff::CompareBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const std::int32_t n = x2 - x1;
    const std::int32_t m = y2 - y1;
    if (n == 0) {
        for (std::int32_t y = y1; y < y2; ++y)
            RecordAdd(x1, y);
        return true;
    }
    if (m == 0) {
        for (std::int32_t x = x1; x < x2; ++x)
            RecordDelete(x);
        return true;
    }

    const std::uint32_t* left = m_left;
    const std::uint32_t* right = m_right;
    const std::int32_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    Forward(0) = x1;
    Backward(delta) = x2;
    Forward(n) = x2;
    Backward(n) = x2;
    if (delta > 0) {
        Forward(-m - 1) = x1;
        Backward(-m - 1) = x1;
    }

    for (std::int32_t d = 1; d <= m_maxD; ++d) {
        if (!Step())
            return false;

        std::int32_t k = -d;
        if (k < -m)
            k += ((-m - k) + 1) / 2 * 2;
        for (const std::int32_t kMax = std::min(d, n - 1); k <= kMax; k += 2) {
            std::int32_t x;
            if (k == -d || (k < d && Forward(k - 1) < Forward(k + 1)))
                x = Forward(k + 1);
            else
                x = Forward(k - 1) + 1;
            std::int32_t y = x - x1 + y1 - k;
            while (x < x2 && y < y2 && left[x] == right[y]) {
                ++x;
                ++y;
            }
            Forward(k) = x;
            m_furthestForward = std::max(m_furthestForward, x);
            if (odd && delta - d < k && k < delta + d && Forward(k) >= Backward(k)) {
                std::int32_t sx = x;
                std::int32_t sy = y;
                while (sx > x1 && sy > y1 && left[sx - 1] == right[sy - 1]) {
                    --sx;
                    --sy;
                }
                if (!CompareBox(x1, y1, sx, sy))
                    return false;
                return CompareBox(x, y, x2, y2);
            }
        }

        k = delta - d;
        if (k < -m)
            k += ((-m - k) + 1) / 2 * 2;
        for (const std::int32_t kMax = std::min(delta + d, n - 1); k <= kMax; k += 2) {
            std::int32_t x;
            if (k == delta + d || (k > delta - d && Backward(k + 1) > Backward(k - 1)))
                x = Backward(k - 1);
            else
                x = Backward(k + 1) - 1;
            std::int32_t y = x - x1 + y1 - k;
            while (x > x1 && y > y1 && left[x - 1] == right[y - 1]) {
                --x;
                --y;
            }
            Backward(k) = x;
            m_nearestBackward = std::min(m_nearestBackward, x);
            if (!odd && -d <= k && k <= d && Forward(k) >= Backward(k)) {
                if (n == 1 && m == 1) {
                    RecordAdd(x1, y1);
                    RecordDelete(x1);
                    return true;
                }
                if (!CompareBox(x1, y1, x, y))
                    return false;
                while (x < x2 && y < y2 && left[x] == right[y]) {
                    ++x;
                    ++y;
                }
                return CompareBox(x, y, x2, y2);
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The run builder: adds and deletes arrive in ascending order; an add
// followed by a delete at the same left line is a modified pair.

void TDiff::FlushModify()
{
    if (m_pendingModify) {
        m_changes.push_back(*m_pendingModify);
        m_pendingModify.reset();
    }
}

void TDiff::FlushAdd()
{
    FlushModify();
    if (m_pendingAdd) {
        m_changes.push_back(*m_pendingAdd);
        m_pendingAdd.reset();
    }
}

void TDiff::FlushDelete()
{
    FlushModify();
    if (m_pendingDelete) {
        m_changes.push_back(*m_pendingDelete);
        m_pendingDelete.reset();
    }
}

void TDiff::RecordAdd(std::int32_t x, std::int32_t y)
{
    if (m_pendingAdd) {
        if (x == m_pendingAdd->LeftIndex && y == m_pendingAdd->RightIndex + m_pendingAdd->Count) {
            ++m_pendingAdd->Count;
            return;
        }
        FlushAdd();
    } else if (m_pendingDelete) {
        FlushDelete();
    }
    m_pendingAdd = TDiffChange{dkAdd, x, y, 1};
}

void TDiff::RecordDelete(std::int32_t x)
{
    if (m_pendingDelete) {
        if (x == m_pendingDelete->LeftIndex + m_pendingDelete->Count) {
            ++m_pendingDelete->Count;
            return;
        }
        FlushDelete();
    } else if (m_pendingAdd) {
        if (x == m_pendingAdd->LeftIndex) {
            if (m_pendingModify && x == m_pendingModify->LeftIndex + m_pendingModify->Count) {
                ++m_pendingModify->Count;
            } else {
                FlushModify();
                m_pendingModify = TDiffChange{dkModify, x, m_pendingAdd->RightIndex, 1};
            }
            if (m_pendingAdd->Count == 1) {
                m_pendingAdd.reset();
            } else {
                --m_pendingAdd->Count;
                ++m_pendingAdd->LeftIndex;
                ++m_pendingAdd->RightIndex;
            }
            return;
        }
        FlushAdd();
    }
    m_pendingDelete = TDiffChange{dkDelete, x, 0, 1};
}
