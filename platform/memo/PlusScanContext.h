#pragma once
// One paragraph being scanned by a highlighter chain: its text, the nesting
// stack carried in from the paragraph before, and the runs made so far. The
// chain's members and the program's hooks change runs only through the calls
// below, which keep the runs sorted and the stack interned.
//
// The runs are the points where the look changes; each holds until the next
// one. The first is at column 0 and is the look carried into the paragraph.
// OpenRun pushes a nested run (at most kPlusMaxNesting deep), CloseRun pops
// the innermost and the one below it resumes, SetRun lays a flat run over a
// range after which whatever was in force at its end resumes.
//
// A state-only scan (NeedRuns() false) is what the engine does to learn the
// stacks at paragraph starts: the stack calls work as ever, but keywords and
// the refining members are not looked for, since they never change the stack.

#include "platform/memo/PlusHighlightTypes.h"
#include "platform/memo/PlusStateTable.h"

#include <QStringView>

#include <vector>

// A space or a tab: the blanks the scanners step over between words.
inline bool IsSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

class TPlusDocument;
class TPlusHighlightEngine;
class TPlusNavigator;
enum class TPlusTextKind;

class TPlusScanContext
{
public:
    TPlusScanContext(TPlusHighlightEngine& engine, TPlusStateTable& states);

    // The engine starts each paragraph with this.
    void Begin(qsizetype par, QStringView text, quint32 startNode, bool needRuns);

    TPlusHighlightEngine& Engine() const { return m_engine; }
    const TPlusDocument& Document() const;
    // Decides how a character counts as a separator (the ANSI kind by its code-page byte).
    TPlusTextKind TextKind() const;
    bool Ansi() const { return m_ansi; }

    qsizetype Par() const { return m_par; }
    QStringView Text() const { return m_text; }
    qsizetype Length() const { return m_text.size(); }
    bool NeedRuns() const { return m_needRuns; }

    // The offset of the current member's contexts in the chain: a run's
    // context is this plus the index of what made it.
    int ChainOffset() const { return m_chainOffset; }
    void SetChainOffset(int offset) { m_chainOffset = offset; }

    // The nesting stack.
    quint32 Node() const { return m_node; }
    quint32 StartNode() const { return m_startNode; }
    int Depth() const { return m_states.Depth(m_node); }
    // nullptr outside every run.
    const TPlusFrame* Top() const { return m_node == TPlusStateTable::kRoot ? nullptr : &m_states.Top(m_node); }
    // The kind of the innermost open run; 0 in plain text. Entries whose scope
    // equals it may be found.
    int TopKind() const { return m_states.Top(m_node).Kind; }
    // Level 1 is the outermost open run, Depth() the innermost.
    const TPlusFrame& FrameAt(int level) const { return m_states.FrameAt(m_node, level); }
    const TPlusStateTable& States() const { return m_states; }

    // The runs.
    const std::vector<TPlusRun>& Runs() const { return m_runs; }
    // For overrides that adjust runs directly; keep them sorted with the first at 0.
    std::vector<TPlusRun>& MutableRuns() { return m_runs; }
    // The run holding column col.
    const TPlusRun& RunAt(qsizetype col) const;
    // Where the scan stands; hooks read the run there.
    qsizetype ScanPos() const { return m_scanPos; }
    void SetScanPos(qsizetype col) { m_scanPos = col; }
    const TPlusRun& CurrentRun() const { return RunAt(m_scanPos); }

    // Opens a nested run at column at; false at the nesting limit. Runs made
    // for columns at or after at are dropped. entry: the start-stop entry that
    // opened it, -1 when a hook or an override did.
    bool OpenRun(qsizetype at, const THighlightInfo& info, int kind, int context, int startMark, int endMark,
                 quint8 options = 0, int entry = -1);
    // Closes the innermost run at column at (after its last character); the
    // run below resumes there. False outside every run.
    bool CloseRun(qsizetype at);
    // A flat run over [from, to); what was in force at to resumes there.
    void SetRun(qsizetype from, qsizetype to, const THighlightInfo& info, int kind, int context);
    // The same with a complete look (its Start is ignored).
    void SetRun(qsizetype from, qsizetype to, const TPlusRun& look);
    // The runs starting after the scan position and before col are dropped
    // (the run at the scan position goes on up to col), and the scan goes on
    // at col.
    void SkipRunsUntil(qsizetype col);

    // The look of a run of the innermost open run (plain text outside every run).
    TPlusRun TopLook(qsizetype start) const;
    // A navigator on this paragraph whose Run() reads the runs made so far.
    TPlusNavigator Navigator(qsizetype col) const;

    // Fold levels: collapsible runs open at the start, at the end and the
    // fewest on the way.
    int StartFoldDepth() const { return m_states.FoldDepth(m_startNode); }
    int EndFoldDepth() const { return m_states.FoldDepth(m_node); }
    int LowFoldDepth() const { return m_lowFold; }

    // The engine takes the runs of a paragraph when the scan is done.
    std::vector<TPlusRun>& TakeRuns() { return m_runs; }

private:
    void Paint(qsizetype from, qsizetype to, const TPlusRun& look);
    void Cut(qsizetype at, const TPlusRun& look);

    TPlusHighlightEngine& m_engine;
    TPlusStateTable& m_states;
    qsizetype m_par = 0;
    QStringView m_text;
    quint32 m_startNode = TPlusStateTable::kRoot;
    quint32 m_node = TPlusStateTable::kRoot;
    bool m_needRuns = true;
    bool m_ansi = false;
    int m_chainOffset = 0;
    qsizetype m_scanPos = 0;
    int m_lowFold = 0;
    std::vector<TPlusRun> m_runs;
};
