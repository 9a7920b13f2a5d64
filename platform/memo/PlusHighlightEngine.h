#pragma once
// A memo's highlighting: its chain of highlighters run over the memo's
// document, with the state each paragraph starts in, the runs of the
// paragraphs that are painted or queried, fold data and the mouse hooks. It
// is the memo's style source: the view asks it for the runs of each painted
// paragraph and hears through the style sink when runs change without an
// edit. No widget: it works on a TPlusMemoCore.
//
// State. The head of the chain may carry a nesting stack from one paragraph
// into the next. Each paragraph's slot holds the interned stack at its start
// (TPlusStateTable). Paragraphs whose end state must be computed again are
// kept as ranges (TPlusDirtyRanges): an edit adds the paragraphs it touched;
// everything before the first range is known (the watermark). A re-scan
// walks forward from there and stops as soon as the state it computes for a
// paragraph after a range equals the one stored there, since from there on
// nothing differs from the last scan.
//
// Work. Painting and queries scan what they need and no more (umOnNeed);
// umImmediate scans after each edit until the states agree, a short burst at
// once and the rest in idle time; umBackground scans the rest of the text in
// idle time. A paint far below the watermark does not wait for the scan: it
// is painted from the state stored there (plain text when there is none) and
// painted again through the sink once idle-time scanning has reached it.
// Runs are kept for the most recently painted or queried paragraphs only.
//
// Folds. Runs opened by collapsible blocks make fold levels; each paragraph's
// fold slot holds its levels and which of the blocks starting on it are
// collapsed. Collapsing hides the paragraphs of the block up to its end (the
// document's hidden flag); a block whose start goes away shows its
// paragraphs again.
//
// One engine per document: the paragraph slots are its own.

#include "platform/memo/PlusDirtyRanges.h"
#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusHighlightTypes.h"
#include "platform/memo/PlusScanContext.h"
#include "platform/memo/PlusStateTable.h"
#include "platform/memo/PlusStyleSource.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QTimer;
class TPlusAnchor;
class TPlusHighlighter;
class TPlusMemoCore;
enum class TPlusTextKind;

class TPlusHighlightEngine : public IPlusStyleSource, protected IPlusDocumentListener
{
public:
    explicit TPlusHighlightEngine(TPlusMemoCore& memo);
    ~TPlusHighlightEngine() override;
    TPlusHighlightEngine(const TPlusHighlightEngine&) = delete;
    TPlusHighlightEngine& operator=(const TPlusHighlightEngine&) = delete;

    TPlusMemoCore& Memo() const { return m_memo; }
    TPlusDocument& Document() const { return m_document; }
    TPlusTextKind TextKind() const;

    // The chain: the head and, through SubHighlighter, the members after it.
    TPlusHighlighter* Highlighter() const { return m_head; }
    void SetHighlighter(TPlusHighlighter* head);
    const std::vector<TPlusHighlighter*>& Chain() const { return m_chain; }
    // The offset a member's contexts start at; -1 when it is not in the chain.
    int ChainOffset(const TPlusHighlighter* member) const;

    // Scheduling.
    TPlusUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(int mode);
    // The scan an edit may wait for in umImmediate; the rest goes to idle time.
    int KeystrokeBudgetMs = 4;
    // One slice of idle-time work.
    int IdleSliceMs = 5;
    // A paint scans at most this many units of text to learn where its
    // paragraph starts; further away it paints provisionally.
    qsizetype PaintScanUnits = 1 << 21;
    // How many paragraphs keep their runs.
    qsizetype RunCacheSize = 1024;
    // Longer paragraphs (a minified file's one line) show as plain text and
    // pass the state they start in on unchanged: scanning tens of megabytes
    // again on every keystroke would stall typing.
    qsizetype MaxScanUnits = 1 << 15;
    // Asks for IdleWork() to be called soon. Unset: a zero timer does.
    std::function<void()> RequestIdle;
    // Scans for up to budgetMs; true while work is left.
    bool IdleWork(int budgetMs = -1);
    bool HasPendingWork() const;

    // The style source.
    void StyleRuns(qsizetype paragraph, std::vector<TPlusStyleRun>& runs) override;
    // Told of changes until it is unset: a view that goes before the
    // highlighters (whose end the engine reports) unsets it first.
    void SetStyleSink(IPlusStyleSink* sink) { m_sink = sink; }
    IPlusStyleSink* StyleSink() const { return m_sink; }

    // Queries; each scans what it needs first.
    // The kind of the innermost run holding the character before offset; at a
    // paragraph start, the kind carried into the paragraph.
    int ContextAt(qsizetype offset);
    // The run holding the character at offset (with charBefore, the one
    // before it; at a paragraph start the one at it).
    TPlusRunAt RunAt(qsizetype offset, bool charBefore = false);
    // The run holding the character at pos. While a scan runs (a hook asking)
    // it answers from what is known without scanning.
    TPlusRun RunAtPos(TPlusPos pos);
    // All runs of a paragraph, valid until the next call of the engine.
    const std::vector<TPlusRun>& ParagraphRuns(qsizetype par);
    // The interned stack at the paragraph's start.
    quint32 StartState(qsizetype par);
    const TPlusStateTable& States() const { return m_states; }
    // Paragraphs before this one have known start states (the watermark).
    qsizetype KnownThrough() const;

    // Forgets every state and run: the chain or its entries changed.
    void ReHighlightAll();
    // Every state now (print and export read the runs after it).
    void EnsureHighlighted();
    // The runs of paragraphs first..last in order, without keeping them; the
    // visitor returns false to stop. What print and export walk.
    void VisitRuns(qsizetype first, qsizetype last,
                   const std::function<bool(qsizetype par, const std::vector<TPlusRun>& runs)>& visit);
    // The runs of a paragraph of length units as the view paints them: plain
    // stretches left out, each with its length.
    static void ToStyleRuns(const std::vector<TPlusRun>& runs, qsizetype length, std::vector<TPlusStyleRun>& out);

    // Paragraphs scanned for their end state, and for their runs.
    qint64 StateScans() const { return m_stateScans; }
    qint64 RunScans() const { return m_runScans; }
    void ResetCounters() { m_stateScans = m_runScans = 0; }

    // Folding.
    bool HasFolding() const { return m_folding; }
    TPlusFoldInfo FoldInfo(qsizetype par);
    // Whether the block of that level starting on the paragraph is collapsed.
    bool IsCollapsed(qsizetype par, int level);
    // Collapses the block of level (S < level <= E of the paragraph's raw
    // levels) starting on the paragraph; false when none starts there.
    bool Collapse(qsizetype par, int level);
    bool Expand(qsizetype par, int level);
    // The paragraph in which the block of that level starting on par ends
    // (the last paragraph when it never does).
    qsizetype BlockEnd(qsizetype par, int level);
    // Expands whatever hides the paragraph; for caret moves by the program.
    void ExpandToShow(qsizetype par);
    // "\r" and the text of each hidden paragraph right after the anchor's, in
    // order (at most maxParagraphs of them when not negative).
    QString HiddenText(const TPlusAnchor& anchor, qsizetype maxParagraphs = -1) const;
    QString HiddenText(qsizetype par, qsizetype maxParagraphs = -1) const;

    // Mouse hooks. Presses go to every member; the messages that follow go to
    // the members listening.
    void Listen(TPlusHighlighter* highlighter);
    void Unlisten(TPlusHighlighter* highlighter);
    bool IsListening(const TPlusHighlighter* highlighter) const;
    void MouseNotify(unsigned flags, TPlusHilitMessage message = TPlusHilitMessage::None);
    // What hooks read of the memo's input state; set by the view.
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;
    std::function<bool()> RightPressPending;

    // After every caret move, with the kind at the new caret (assigned only).
    std::function<void(TPlusHighlightEngine* sender, int kind)> OnContext;
    // A member failed to scan a paragraph: the error, once per failure.
    std::function<void(TPlusHighlightEngine* sender, TPlusHighlighter* member, const QString& message)> OnScanError;

protected:
    void DocumentEdited(TPlusDocument&, const TPlusEdit& edit) override;
    void DocumentReset(TPlusDocument&) override;
    void DocumentChanged(TPlusDocument&) override;
    void DocumentSelectionMoved(TPlusDocument&) override;

private:
    friend class TPlusHighlighter;

    struct TCached {
        qsizetype Par;
        quint32 Start;
        std::vector<TPlusRun> Runs;
    };
    struct TError {
        TPlusHighlighter* Member;
        QString Message;
    };

    // Called by members.
    void ChainChanged();
    void MemberGone(TPlusHighlighter* member);

    void WalkChain();
    quint32 StartNodeOf(qsizetype par) const;
    bool IsKnown(qsizetype par) const;
    // Learns the start states of paragraphs up to until (exclusive of its
    // end state); false when the deadline came first.
    bool ScanDirty(qsizetype until, const QElapsedTimer* clock = nullptr, qint64 budgetNs = 0);
    // Scans one paragraph from start; keeps the state and fold bookkeeping
    // when it is the first unknown one. Leaves the runs in m_context.
    quint32 Step(qsizetype par, QStringView text, quint32 start, bool needRuns);
    void Report(TPlusHighlighter* member, const QString& message);
    const std::vector<TPlusRun>& CachedRuns(qsizetype par, quint32 start);
    void DropCache();
    void ScheduleIdle();
    void ResolveProvisional();

    // Folds (PlusHighlightFolds.cpp).
    quint32 RawFold(qsizetype par);
    // The fold slot of the paragraph just scanned, which held old.
    void WriteFold(qsizetype par, quint32 old);
    qsizetype HideEnd(qsizetype par, int level);
    void Refold(qsizetype first, qsizetype last);
    void ApplyReveals();
    void ClearFolds();

    TPlusMemoCore& m_memo;
    TPlusDocument& m_document;
    TPlusStateTable m_states;
    TPlusScanContext m_context;
    TPlusDirtyRanges m_dirty;
    TPlusHighlighter* m_head = nullptr;
    std::vector<TPlusHighlighter*> m_chain;
    std::vector<int> m_offsets;
    std::vector<TPlusHighlighter*> m_listeners;
    bool m_stateful = false; // the head carries stacks across paragraphs
    bool m_folding = false;
    TPlusUpdateMode m_updateMode = umOnNeed;
    IPlusStyleSink* m_sink = nullptr;
    std::unique_ptr<QTimer> m_idleTimer;
    bool m_scanning = false;
    bool m_resetPending = false; // ReHighlightAll asked for while scanning
    qint64 m_generation = 0; // grows whenever the stack table starts over
    std::vector<TError> m_errors; // of the scan running, reported after it
    bool m_failed = false; // the last scan reported errors
    qsizetype m_editedFrom = -1; // first paragraph an operation changed
    qsizetype m_provisionalFirst = -1; // paragraphs painted before their state was known
    qsizetype m_provisionalLast = -1;
    std::vector<qsizetype> m_reveal; // paragraphs whose collapsed blocks went away
    std::vector<TPlusRun> m_queried; // runs of a query of a paragraph not cached
    qint64 m_stateScans = 0;
    qint64 m_runScans = 0;
    qsizetype m_stateLimit = qsizetype(1) << 22; // interned stacks before the table starts over

    std::list<TCached> m_lru; // most recent first
    std::unordered_map<qsizetype, std::list<TCached>::iterator> m_cacheIndex;
};
