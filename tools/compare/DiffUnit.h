#pragma once
// The difference search of the document compare: a shortest edit script
// between two arrays of line values, equal values standing for the same
// line: the compare gives it the numbers of NumberLines, not bare hashes,
// which different lines can share. The search is the linear-space
// middle-snake form of the O(ND) algorithm: each box is split where a
// forward and a backward search meet, and the halves are solved the same
// way, top left first.
// The script comes out as runs of added, deleted and modified lines.
//
// The search's time grows with the lines times the differences: for two
// files that differ on most lines, with the square of their length. Before
// it runs, the equal head and tail, and every line whose value occurs on one
// side only, are set aside: such a line can be in no common run, so the
// script found for the rest, with those lines added or deleted, is still a
// shortest one.
//
// A run stays on the user-interface thread: at every step of every box, and
// after every PartLines lines it sets aside or turns into runs, it calls
// Pump, through which the window goes on handling events (and through which
// CancelRun arrives), and it reports progress about once a second.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

enum TDiffKind : std::uint8_t {
    dkAdd = 0, // right lines RightIndex.. inserted before left line LeftIndex
    dkDelete = 1, // left lines LeftIndex.. removed; RightIndex 0
    dkModify = 2, // left lines LeftIndex.. replaced one for one by right lines RightIndex..
};

struct TDiffChange
{
    TDiffKind Kind = dkAdd;
    std::int32_t LeftIndex = 0;
    std::int32_t RightIndex = 0;
    std::int32_t Count = 1;

    friend bool operator==(const TDiffChange&, const TDiffChange&) = default;
};

// A side's line values. An absent array is "missing" (the run fails); an empty
// one is a document without lines, which the run compares as such.
using THashArray = std::optional<std::span<const std::uint32_t>>;

class TDiff
{
public:
    using TDiffProgressEvent = std::function<void(TDiff* sender, int percent)>;

    // The longest box side a run searches.
    static constexpr std::int32_t MaxDLimit = 0xFFFFFF;

    TDiff() = default;
    TDiff(const TDiff&) = delete;
    TDiff& operator=(const TDiff&) = delete;

    // Empties the change list, runs the search and fills the list. False
    // when an array is missing or the run was cancelled (the list is then
    // empty); true otherwise, with an empty list for equal sequences.
    // Must not be called again while a run is under way (from the pump).
    bool FindChanges(THashArray left, THashArray right);
    // The running search stops at its next step.
    void CancelRun() { m_cancel = true; }
    bool Running() const { return m_running; }
    // Whether the progress clock runs (only during a run).
    bool ProgressActive() const { return m_progressClock.isValid(); }

    int GetChangeCount() const { return int(m_changes.size()); }
    TDiffChange GetChange(int index) const { return m_changes.at(std::size_t(index)); }
    const std::vector<TDiffChange>& Changes() const { return m_changes; }
    void ClearChanges() { m_changes.clear(); }

    // Called at every step of a run. Without one the run handles no events.
    std::function<void()> Pump;
    // About once a second while a run is under way (checked after the pump).
    TDiffProgressEvent OnDiffProgress;
    // The interval of the progress, in milliseconds.
    int ProgressInterval = 1000;
    // Off, the search also walks the lines that occur on one side only: the
    // script is as short, the run far longer where most lines differ. Kept
    // to check the one against the other.
    bool SetAsideOneSidedLines = true;
    // The lines set aside, or turned into runs, between two steps: a part of
    // a million lines leaves the window still for a while.
    std::int32_t PartLines = 4096;

private:
    bool CompareBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    bool Step();
    void ProgressTick();

    // The search's edits, on the lines it searches: a right line added, a
    // left line deleted. The rest of both sides is matched in order.
    void Added(std::int32_t y) { m_rightKept[std::size_t(m_rightLine[std::size_t(y)] - m_first)] = 0; }
    void Deleted(std::int32_t x) { m_leftKept[std::size_t(m_leftLine[std::size_t(x)] - m_first)] = 0; }
    // The runs of the whole sides, from the lines kept on each; false when
    // the run was cancelled meanwhile.
    bool BuildRuns(std::int32_t leftEnd, std::int32_t rightEnd);
    void RecordAdd(std::int32_t x, std::int32_t y);
    void RecordDelete(std::int32_t x);
    void FlushModify();
    void FlushAdd();
    void FlushDelete();

    // Diagonal k of a box lives at index k + m_maxD + 1: one zero entry at
    // each end, because the backward pass of a box as tall as MaxD reads
    // the diagonal below the lowest.
    std::int32_t& Forward(std::int32_t k) { return m_forward[std::size_t(k + m_maxD + 1)]; }
    std::int32_t& Backward(std::int32_t k) { return m_backward[std::size_t(k + m_maxD + 1)]; }

    std::vector<TDiffChange> m_changes;
    std::optional<TDiffChange> m_pendingAdd;
    std::optional<TDiffChange> m_pendingDelete;
    std::optional<TDiffChange> m_pendingModify;

    // The lines searched: their hashes, and where each is in its side.
    std::vector<std::uint32_t> m_leftSearched;
    std::vector<std::uint32_t> m_rightSearched;
    std::vector<std::int32_t> m_leftLine;
    std::vector<std::int32_t> m_rightLine;
    // From the first line after the equal head: 1 for a line matched with
    // one of the other side, 0 for one added or deleted.
    std::vector<std::uint8_t> m_leftKept;
    std::vector<std::uint8_t> m_rightKept;
    std::int32_t m_first = 0;
    const std::uint32_t* m_left = nullptr;
    const std::uint32_t* m_right = nullptr;
    std::int32_t m_maxD = 0;
    std::vector<std::int32_t> m_forward;
    std::vector<std::int32_t> m_backward;
    bool m_cancel = false;
    bool m_running = false;

    // Progress: how far the fronts have come and when they met.
    QElapsedTimer m_progressClock;
    qint64 m_lastTick = 0;
    qint64 m_metAt = 0;
    std::int32_t m_leftLength = 0;
    std::int32_t m_furthestForward = 0;
    std::int32_t m_nearestBackward = 0;
};
