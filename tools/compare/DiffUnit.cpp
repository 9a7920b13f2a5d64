/*
 * Compares two arrays of line values and leaves the differences in m_changes as runs. FindChanges
 * drops the equal head and tail, copies the lines worth searching into m_leftSearched and
 * m_rightSearched, and lets CompareBox split them recursively. CompareBox builds no runs: it
 * clears flags in m_leftKept and m_rightKept, which BuildRuns then walks in ascending order,
 * passing each edit to RecordAdd or RecordDelete. These merge neighbours in pending records that
 * the Flush methods move to m_changes.
 */
#include "tools/compare/DiffUnit.h"

#include <algorithm>

namespace {

// The hashes of one side, asked whether a line of the other side occurs
// there: open addressing, the table at most half full of the count given.
class TDiffHashSet
{
public:
    // The count must be no less than the number of distinct values added, since probing ends only
    // at a match or a free slot. A count of 100 gives 256 slots, m_shift 56 and m_mask 255.
    explicit TDiffHashSet(std::size_t count)
    {
        int bits = 4;
        while ((std::size_t(1) << bits) < count * 2)
            ++bits;
        m_shift = 64 - bits;
        m_mask = (std::size_t(1) << bits) - 1;
        m_slots.assign(std::size_t(1) << bits, kFree);
    }

    void Add(std::uint32_t value)
    {
        // The value that marks a free slot cannot be stored in the table, so a flag remembers it.
        if (value == kFree) {
            m_holdsFree = true;
            return;
        }
        std::size_t slot = Slot(value);
        while (m_slots[slot] != kFree && m_slots[slot] != value)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = value;
    }

    bool Contains(std::uint32_t value) const
    {
        if (value == kFree)
            return m_holdsFree;
        for (std::size_t slot = Slot(value);; slot = (slot + 1) & m_mask) {
            if (m_slots[slot] == value)
                return true;
            if (m_slots[slot] == kFree)
                return false;
        }
    }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    // Hashes of short test strings or small numbers sit close together: the
    // multiplication spreads them over the table.
    std::size_t Slot(std::uint32_t value) const
    {
        return std::size_t((std::uint64_t(value) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::vector<std::uint32_t> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 60;
    bool m_holdsFree = false;
};

template <typename T>
void FreeDiffVector(std::vector<T>& v)
{
    // clear() would keep the capacity; the swap with an empty temporary gives the memory back.
    std::vector<T>().swap(v);
}

} // namespace

bool TDiff::FindChanges(THashArray left, THashArray right)
{
    // A run started from inside a running one's pump would take its arrays
    // and records away: it is refused and the running one goes on.
    if (m_running)
        return false;
    // Cleared before the checks on the arrays, so a run refused by them leaves an empty list.
    m_changes.clear();
    m_pendingAdd.reset();
    m_pendingDelete.reset();
    m_pendingModify.reset();
    if (!left || !right)
        return false;
    if (left->size() > std::size_t(INT32_MAX) || right->size() > std::size_t(INT32_MAX))
        return false;

    // Leaves the object idle whatever way the run ends.
    struct TRunEnd
    {
        TDiff& Diff;
        ~TRunEnd()
        {
            for (std::vector<std::int32_t>* v : {&Diff.m_forward, &Diff.m_backward, &Diff.m_leftLine, &Diff.m_rightLine})
                FreeDiffVector(*v);
            FreeDiffVector(Diff.m_leftSearched);
            FreeDiffVector(Diff.m_rightSearched);
            FreeDiffVector(Diff.m_leftKept);
            FreeDiffVector(Diff.m_rightKept);
            Diff.m_left = nullptr;
            Diff.m_right = nullptr;
            Diff.m_progressClock.invalidate();
            Diff.m_running = false;
        }
    };
    m_running = true;
    // Created only after the checks: a refused nested call must not run this clean-up, which would
    // free the running one's arrays.
    const TRunEnd end{*this};
    m_progressClock.start();
    m_lastTick = 0;
    m_metAt = 0;
    m_cancel = false;

    const std::uint32_t* leftLines = left->data();
    const std::uint32_t* rightLines = right->data();
    std::int32_t leftEnd = std::int32_t(left->size());
    std::int32_t rightEnd = std::int32_t(right->size());
    std::int32_t first = 0;
    while (first < leftEnd && first < rightEnd && leftLines[first] == rightLines[first])
        ++first;
    // The tests against first keep the tail from taking lines of the head: for A A against A the
    // head takes one line, and one left line remains to delete.
    while (first < leftEnd && first < rightEnd && leftLines[leftEnd - 1] == rightLines[rightEnd - 1]) {
        --leftEnd;
        --rightEnd;
    }
    m_first = first;

    // What is left goes to the search, but for the lines the other side has
    // none of: those are added or deleted whatever the search finds.
    const std::span<const std::uint32_t> leftMiddle(leftLines + first, std::size_t(leftEnd - first));
    const std::span<const std::uint32_t> rightMiddle(rightLines + first, std::size_t(rightEnd - first));
    // A part at a time, with a step after each; false once cancelled.
    const std::size_t part = std::size_t(std::max(PartLines, 1));
    // Fills searched with the lines to compare and lines with their places in the whole side. A
    // line set aside keeps 0 in kept and so is already an edit; CompareBox clears further ones.
    const auto select = [&](std::span<const std::uint32_t> side, std::span<const std::uint32_t> other,
                            std::vector<std::uint32_t>& searched, std::vector<std::int32_t>& lines,
                            std::vector<std::uint8_t>& kept) {
        kept.assign(side.size(), 0);
        std::optional<TDiffHashSet> otherHashes;
        if (SetAsideOneSidedLines && !side.empty()) {
            otherHashes.emplace(other.size());
            for (std::size_t from = 0; from < other.size(); from += part) {
                for (const std::uint32_t value : other.subspan(from, std::min(part, other.size() - from)))
                    otherHashes->Add(value);
                if (!Step())
                    return false;
            }
        }
        for (std::size_t from = 0; from < side.size(); from += part) {
            for (std::size_t i = from; i < std::min(side.size(), from + part); ++i)
                if (!otherHashes || otherHashes->Contains(side[i])) {
                    searched.push_back(side[i]);
                    lines.push_back(first + std::int32_t(i));
                    kept[i] = 1;
                }
            if (!Step())
                return false;
        }
        return true;
    };
    if (!select(leftMiddle, rightMiddle, m_leftSearched, m_leftLine, m_leftKept) ||
        !select(rightMiddle, leftMiddle, m_rightSearched, m_rightLine, m_rightKept))
        return false;

    const std::int32_t leftCount = std::int32_t(m_leftSearched.size());
    const std::int32_t rightCount = std::int32_t(m_rightSearched.size());
    m_left = m_leftSearched.data();
    m_right = m_rightSearched.data();
    // Each pass needs at most half of both lengths together, rounded up, which is no more than the
    // longer side.
    m_maxD = std::min(std::max(leftCount, rightCount), MaxDLimit);
    m_leftLength = leftCount;
    m_furthestForward = 0;
    m_nearestBackward = leftCount;
    // Diagonals -m_maxD - 1 to m_maxD + 1: with m_maxD 4 that is 11 entries, diagonal -5 at index
    // 0.
    m_forward.assign(std::size_t(2) * std::size_t(m_maxD) + 3, 0);
    m_backward.assign(std::size_t(2) * std::size_t(m_maxD) + 3, 0);
    m_changes.reserve(std::size_t(std::max(m_maxD, 1024) / 32) * 4);

    // A box of the search starts and ends on lines that differ: lines set
    // aside may have left an equal head or tail among those searched.
    std::int32_t searchedFirst = 0;
    std::int32_t leftSearchedEnd = leftCount;
    std::int32_t rightSearchedEnd = rightCount;
    // For P A B against A C, with P, B and C one-sided, both searched sides are just A: this loop
    // takes it and no box is left.
    while (searchedFirst < leftSearchedEnd && searchedFirst < rightSearchedEnd &&
           m_left[searchedFirst] == m_right[searchedFirst])
        ++searchedFirst;
    while (searchedFirst < leftSearchedEnd && searchedFirst < rightSearchedEnd &&
           m_left[leftSearchedEnd - 1] == m_right[rightSearchedEnd - 1]) {
        --leftSearchedEnd;
        --rightSearchedEnd;
    }
    bool result = true;
    if (searchedFirst < leftSearchedEnd || searchedFirst < rightSearchedEnd)
        result = CompareBox(searchedFirst, searchedFirst, leftSearchedEnd, rightSearchedEnd);
    if (!result)
        return false;
    if (!BuildRuns(leftEnd, rightEnd)) {
        // Cancelled half-way: none of the runs.
        m_changes.clear();
        m_pendingAdd.reset();
        m_pendingDelete.reset();
        m_pendingModify.reset();
        return false;
    }
    FlushAdd();
    FlushDelete();
    return true;
}

bool TDiff::BuildRuns(std::int32_t leftEnd, std::int32_t rightEnd)
{
    // The kept lines of both sides pair up in order; between two pairs the
    // right lines are added before the first left line, and the left lines
    // deleted, the first of each side as modified ones. Every PartLines
    // lines of either side, a step.
    const std::int64_t part = std::max(PartLines, 1);
    std::int64_t nextStep = std::int64_t(m_first) * 2 + part;
    std::int32_t x = m_first;
    std::int32_t y = m_first;
    for (;;) {
        if (std::int64_t(x) + y >= nextStep) {
            if (!Step())
                return false;
            nextStep = std::int64_t(x) + y + part;
        }
        const std::int32_t gapLeft = x;
        const std::int32_t gapRight = y;
        while (x < leftEnd && !m_leftKept[std::size_t(x - m_first)])
            ++x;
        while (y < rightEnd && !m_rightKept[std::size_t(y - m_first)])
            ++y;
        // Adds must come first: RecordDelete makes a modify by taking lines from a pending add.
        for (std::int32_t r = gapRight; r < y; ++r)
            RecordAdd(gapLeft, r);
        for (std::int32_t l = gapLeft; l < x; ++l)
            RecordDelete(l);
        if (x == leftEnd || y == rightEnd) {
            // Both ends are reached together: a kept line left over on one
            // side would be a fault of the search, and still counts as an edit.
            for (; y < rightEnd; ++y)
                RecordAdd(leftEnd, y);
            for (; x < leftEnd; ++x)
                RecordDelete(x);
            return true;
        }
        ++x;
        ++y;
    }
}

// Pump runs before m_cancel is read, so a CancelRun made from it is seen at once. Callers must
// give up on false.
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
    // Until the fronts cross, the share of left lines covered is scaled to 46: of 1000 lines with
    // the fronts at 200 and 700, 500 are covered, giving 23.
    if (m_furthestForward < m_nearestBackward) {
        const qint64 length = std::max<qint64>(m_leftLength, 1);
        percent = int((length - (m_nearestBackward - m_furthestForward)) * 46 / length);
    } else {
        // After that, elapsed time takes over: the first tick here stores m_metAt and reports 46,
        // and at twice that time the value is 92.
        const qint64 now = std::max<qint64>(m_progressClock.nsecsElapsed(), 1);
        if (m_metAt == 0)
            m_metAt = now;
        percent = int(now * 46 / m_metAt);
    }
    OnDiffProgress(this, percent);
}

// Solves the half-open box x1..x2 by y1..y2 of the searched lines. From opposite corners, each
// pass keeps the furthest x reached on every diagonal k = (x - x1) - (y - y1) after d edits. False
// means cancelled or out of steps.
bool TDiff::CompareBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const std::int32_t n = x2 - x1;
    const std::int32_t m = y2 - y1;
    if (n == 0) {
        for (std::int32_t y = y1; y < y2; ++y)
            Added(y);
        return true;
    }
    if (m == 0) {
        for (std::int32_t x = x1; x < x2; ++x)
            Deleted(x);
        return true;
    }

    const std::uint32_t* left = m_left;
    const std::uint32_t* right = m_right;
    const std::int32_t delta = n - m;
    // Forward step d lies on diagonals of the parity of d, backward step d on those of delta + d.
    // With delta odd, forward step d can therefore only meet backward step d - 1, so the forward
    // pass tests for it; otherwise the backward pass does.
    const bool odd = (delta & 1) != 0;
    Forward(0) = x1;
    Backward(delta) = x2;
    // Both passes stop at diagonal n - 1 but read k + 1. The value is set for each box because the
    // arrays still hold what earlier boxes wrote.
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
        // Skips diagonals below the box and keeps the parity: with m 2 and d 5, k goes from -5 up
        // by (3 + 1) / 2 * 2 = 4 to -1.
        if (k < -m)
            k += ((-m - k) + 1) / 2 * 2;
        for (const std::int32_t kMax = std::min(d, n - 1); k <= kMax; k += 2) {
            std::int32_t x;
            // From k + 1, x stays and y moves on by one, an added right line; from k - 1, x moves
            // on by one, a deleted left line. The neighbour further along wins.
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
            // The backward pass has done only d - 1 steps, so its diagonals end just inside these
            // bounds.
            if (odd && delta - d < k && k < delta + d && Forward(k) >= Backward(k)) {
                std::int32_t sx = x;
                std::int32_t sy = y;
                // Goes back to the start of the equal run, which then lies between the two boxes,
                // and its lines stay kept.
                while (sx > x1 && sy > y1 && left[sx - 1] == right[sy - 1]) {
                    --sx;
                    --sy;
                }
                // The recursion overwrites the shared arrays, so only the locals count from here
                // on.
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
            // The mirror of the forward choice: here the smaller x is further along.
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
                    Added(y1);
                    Deleted(x1);
                    return true;
                }
                if (!CompareBox(x1, y1, x, y))
                    return false;
                // The second box must begin behind the equal run that the backward slide crossed.
                while (x < x2 && y < y2 && left[x] == right[y]) {
                    ++x;
                    ++y;
                }
                return CompareBox(x, y, x2, y2);
            }
        }
    }
    // The fronts did not meet within m_maxD steps; FindChanges returns false with the list still
    // empty.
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
    // A pending modify covers lines before those of the pending add, so it goes out first.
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
                // LeftIndex moves on too, so that the next delete of the same gap matches it
                // again.
                --m_pendingAdd->Count;
                ++m_pendingAdd->LeftIndex;
                ++m_pendingAdd->RightIndex;
            }
            return;
        }
        FlushAdd();
    }
    // Left lines beyond the added ones of a gap end up here; FlushDelete writes a modify still
    // pending before them.
    m_pendingDelete = TDiffChange{dkDelete, x, 0, 1};
}
