/*
 * Tracks the scan of one paragraph, keeping a node in the interned nesting stack in step with a
 * sorted list of runs. Begin must come first: it sets the node and lays the run at column 0 that
 * the other calls count on. Opening or closing a run moves the node and then cuts the list at that
 * column, while flat runs are painted into the list and leave the node alone. Columns are found by
 * binary search, so the run starts must stay in order.
 */
#include "platform/memo/PlusScanContext.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusNavigator.h"

#include <algorithm>

namespace {

bool StartsBefore(const TPlusRun& run, qsizetype col)
{
    return run.Start < col;
}

} // namespace

TPlusScanContext::TPlusScanContext(TPlusHighlightEngine& engine, TPlusStateTable& states)
    : m_engine(engine), m_states(states)
{
}

const TPlusDocument& TPlusScanContext::Document() const
{
    return m_engine.Document();
}

TPlusTextKind TPlusScanContext::TextKind() const
{
    return m_engine.TextKind();
}

void TPlusScanContext::Begin(qsizetype par, QStringView text, quint32 startNode, bool needRuns)
{
    m_par = par;
    m_text = text;
    // A start node the table does not know is replaced by the root, so the scan begins outside
    // every run.
    m_startNode = m_node = m_states.IsNode(startNode) ? startNode : TPlusStateTable::kRoot;
    m_needRuns = needRuns;
    m_ansi = m_engine.TextKind() == TPlusTextKind::Ansi;
    m_chainOffset = 0;
    m_scanPos = 0;
    m_lowFold = m_states.FoldDepth(m_node);
    m_runs.clear();
    // The list must never be empty from here on: RunAt and Paint take its front or back without
    // checking.
    m_runs.push_back(TopLook(0));
}

TPlusRun TPlusScanContext::TopLook(qsizetype start) const
{
    const TPlusFrame& frame = m_states.Top(m_node);
    TPlusRun look;
    look.Start = start;
    look.Info = frame.Info;
    look.Kind = frame.Kind;
    look.Context = frame.Context;
    look.Node = m_node;
    look.Level = quint8(m_states.Depth(m_node));
    look.StartMark = frame.StartMark;
    look.EndMark = frame.EndMark;
    return look;
}

const TPlusRun& TPlusScanContext::RunAt(qsizetype col) const
{
    // Finds the first run starting after col; the one before it holds col. With starts 0, 4 and 9,
    // column 4 finds 9 and so returns the run at 4.
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), col,
                                     [](qsizetype c, const TPlusRun& run) { return c < run.Start; });
    return it == m_runs.begin() ? m_runs.front() : *std::prev(it);
}

TPlusNavigator TPlusScanContext::Navigator(qsizetype col) const
{
    return TPlusNavigator(*this, col);
}

// Everything from at on takes look.
void TPlusScanContext::Cut(qsizetype at, const TPlusRun& look)
{
    at = std::clamp<qsizetype>(at, 0, m_text.size());
    m_runs.erase(std::lower_bound(m_runs.begin(), m_runs.end(), at, StartsBefore), m_runs.end());
    // A run starting at the text's end would cover nothing, so none is added there, except in an
    // empty paragraph, which still needs its first run.
    if (m_runs.empty() || at < m_text.size()) {
        m_runs.push_back(look);
        m_runs.back().Start = at;
    }
}

bool TPlusScanContext::OpenRun(qsizetype at, const THighlightInfo& info, int kind, int context, int startMark,
                               int endMark, quint8 options, int entry)
{
    // Checked before anything changes, so a refused call leaves stack and runs as they were.
    if (Depth() >= kPlusMaxNesting)
        return false;
    TPlusFrame frame;
    frame.Entry = entry;
    frame.Kind = kind;
    frame.Context = context;
    frame.Info = info;
    // Marks are kept in a byte: 300 becomes 255 instead of wrapping round to 44.
    frame.StartMark = quint8(std::clamp(startMark, 0, 255));
    frame.EndMark = quint8(std::clamp(endMark, 0, 255));
    frame.Options = options;
    // The node has to move before Cut, because TopLook reads the new look from it.
    m_node = m_states.Push(m_node, frame);
    Cut(at, TopLook(at));
    return true;
}

bool TPlusScanContext::CloseRun(qsizetype at)
{
    if (m_node == TPlusStateTable::kRoot)
        return false;
    m_node = m_states.Parent(m_node);
    m_lowFold = std::min(m_lowFold, m_states.FoldDepth(m_node));
    Cut(at, TopLook(at));
    return true;
}

void TPlusScanContext::SetRun(qsizetype from, qsizetype to, const THighlightInfo& info, int kind, int context)
{
    TPlusRun look = TopLook(from);
    look.Info = info;
    look.Kind = kind;
    look.Context = context;
    // Drawn one level deeper than the innermost open run, though Node stays that run's, as nothing
    // is pushed.
    look.Level = quint8(Depth() + 1);
    look.StartMark = 0;
    look.EndMark = 0;
    Paint(from, to, look);
}

void TPlusScanContext::SetRun(qsizetype from, qsizetype to, const TPlusRun& look)
{
    Paint(from, to, look);
}

void TPlusScanContext::Paint(qsizetype from, qsizetype to, const TPlusRun& look)
{
    const qsizetype length = m_text.size();
    from = std::clamp<qsizetype>(from, 0, length);
    to = std::clamp<qsizetype>(to, 0, length);
    if (from >= to)
        return;
    // With one run at 0 in a text of 20, painting [5, 8) gives starts 0, 5 and 8, the last a copy
    // of the first.
    if (from > m_runs.back().Start) {
        // After every run, as keywords are laid: appended.
        const TPlusRun resumed = m_runs.back();
        m_runs.push_back(look);
        m_runs.back().Start = from;
        if (to < length) {
            m_runs.push_back(resumed);
            m_runs.back().Start = to;
        }
        return;
    }
    const auto first = std::lower_bound(m_runs.begin(), m_runs.end(), from, StartsBefore);
    const auto last = std::lower_bound(first, m_runs.end(), to, StartsBefore);
    // What was in force at to resumes there, unless a run starts exactly there.
    const bool restore = to < length && (last == m_runs.end() || last->Start != to);
    // Copied before the erase, which may remove it. With starts 0, 5 and 8, painting [3, 6) drops
    // the run at 5 and resumes its look at 6: 0, 3, 6, 8.
    TPlusRun resumed = *std::prev(last);
    resumed.Start = to;
    const qsizetype at = first - m_runs.begin();
    m_runs.erase(first, last);
    TPlusRun painted = look;
    painted.Start = from;
    m_runs.insert(m_runs.begin() + at, painted);
    if (restore)
        m_runs.insert(m_runs.begin() + at + 1, resumed);
}

void TPlusScanContext::SkipRunsUntil(qsizetype col)
{
    col = std::clamp<qsizetype>(col, 0, m_text.size());
    if (col > m_scanPos) {
        const auto first = std::upper_bound(m_runs.begin(), m_runs.end(), m_scanPos,
                                            [](qsizetype c, const TPlusRun& run) { return c < run.Start; });
        const auto last = std::lower_bound(first, m_runs.end(), col, StartsBefore);
        if (first < last) {
            // The last run dropped is the one in force at col, so it is moved there. With starts
            // 0, 5 and 8 and the scan at 2, skipping to 10 leaves 0 and 10.
            TPlusRun atCol = *std::prev(last);
            atCol.Start = col;
            const bool keep = col < m_text.size() && (last == m_runs.end() || last->Start != col);
            const auto at = m_runs.erase(first, last);
            if (keep)
                m_runs.insert(at, atCol);
        }
    }
    m_scanPos = col;
}
