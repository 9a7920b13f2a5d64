/*
 * Runs a chain of highlighters over a memo's document and turns the result into the runs that the
 * view paints and that queries read. Document notifications remap the dirty ranges, cached runs
 * and provisional range first, and DocumentChanged then starts or schedules the scanning.
 * ScanDirty walks forward from the first dirty paragraph, while painting and queries go through
 * CachedRuns; both end in Step, which runs the members on the one shared m_context. Because that
 * context is shared, m_scanning turns away nested requests, and a reset asked for meanwhile waits
 * in m_resetPending. After a reset the old node numbers mean nothing, which m_generation tells the
 * loops that were under way.
 */
#include "platform/memo/PlusHighlightEngine.h"

#include "platform/memo/PlusHighlighter.h"
#include "platform/memo/PlusMemoCore.h"

#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {

template <class T>
bool Holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The index of the run holding column col.
size_t RunIndex(const std::vector<TPlusRun>& runs, qsizetype col)
{
    // Finds the first run that starts after col; the one before it holds col. With runs starting
    // at 0, 4 and 9, col 5 finds the run at 9 and the result is index 1.
    const auto it = std::upper_bound(runs.begin(), runs.end(), col,
                                     [](qsizetype c, const TPlusRun& run) { return c < run.Start; });
    // A col past the last start gives the last run. An empty list also gives 0, so callers that
    // index with the result need at least one run.
    return it == runs.begin() ? 0 : size_t(std::prev(it) - runs.begin());
}

// Such a run looks like text without highlighting, so ToStyleRuns leaves it out.
bool IsPlain(const TPlusRun& run)
{
    return run.Kind == 0 && run.Info == THighlightInfo{} && PlusIsNoColor(run.Wavy);
}

} // namespace

// m_context takes a reference to m_states, which the class declares before it and which is
// therefore constructed first.
TPlusHighlightEngine::TPlusHighlightEngine(TPlusMemoCore& memo)
    : m_memo(memo), m_document(memo.Document()), m_context(*this, m_states)
{
    m_document.AddListener(this);
}

TPlusHighlightEngine::~TPlusHighlightEngine()
{
    m_document.RemoveListener(this);
    // The highlighters are not owned here. They keep pointers back to the engine, which must go
    // from both lists, or a highlighter that lives longer would call a dead engine.
    for (TPlusHighlighter* member : m_chain)
        std::erase(member->m_engines, this);
    for (TPlusHighlighter* listener : m_listeners)
        std::erase(listener->m_listening, this);
}

TPlusTextKind TPlusHighlightEngine::TextKind() const
{
    return m_memo.Kind();
}

// The chain

void TPlusHighlightEngine::SetHighlighter(TPlusHighlighter* head)
{
    // A null head is allowed: the chain becomes empty and nothing is stateful. During a scan the
    // head changes at once, but m_chain stays as it was until the scan has finished.
    m_head = head;
    ReHighlightAll();
}

// m_offsets runs parallel to m_chain, so both must be changed together.
int TPlusHighlightEngine::ChainOffset(const TPlusHighlighter* member) const
{
    for (size_t i = 0; i < m_chain.size(); ++i)
        if (m_chain[i] == member)
            return m_offsets[i];
    return -1;
}

void TPlusHighlightEngine::WalkChain()
{
    // Members of the old chain are unregistered first; those still in the new one register again
    // below, so none lists the engine twice.
    for (TPlusHighlighter* member : m_chain)
        std::erase(member->m_engines, this);
    m_chain.clear();
    m_offsets.clear();
    int offset = 0;
    // The test for members already taken ends a chain that leads back into itself: A, B, A stops
    // after two.
    for (TPlusHighlighter* member = m_head; member && !Holds(m_chain, member); member = member->SubHighlighter()) {
        m_chain.push_back(member);
        m_offsets.push_back(offset);
        // Gives each member its own range of context numbers: members with 5, 3 and 4 contexts
        // start at 0, 5 and 8.
        offset += member->ContextCount();
        member->m_engines.push_back(this);
    }
    // Only the head decides whether state is carried between paragraphs, and folding depends on
    // that state.
    m_stateful = m_head && m_head->KeepsState();
    m_folding = m_stateful && m_head->HasFolding();
}

void TPlusHighlightEngine::ChainChanged()
{
    ReHighlightAll();
}

void TPlusHighlightEngine::MemberGone(TPlusHighlighter* member)
{
    if (member == m_head)
        m_head = nullptr;
    Unlisten(member);
    const auto it = std::find(m_chain.begin(), m_chain.end(), member);
    if (it != m_chain.end()) {
        // The offset goes first, since its index is computed from the iterator that the next erase
        // invalidates.
        m_offsets.erase(m_offsets.begin() + (it - m_chain.begin()));
        m_chain.erase(it);
    }
    ReHighlightAll();
}

void TPlusHighlightEngine::ReHighlightAll()
{
    if (m_scanning) {
        // A hook changed the chain in the middle of a scan: the scan finishes
        // as it began, and its results are thrown away.
        m_resetPending = true;
        return;
    }
    m_resetPending = false;
    // WalkChain overwrites m_folding, so the old value is kept to notice that folding was switched
    // off.
    const bool folded = m_folding;
    WalkChain();
    if (folded && !m_folding)
        ClearFolds();
    // Node numbers from before this point are void. ScanDirty and CachedRuns compare this counter
    // to notice a reset that happened inside Step.
    ++m_generation;
    m_states.Clear();
    m_dirty.Clear();
    // Without state there is nothing to learn ahead of painting, so the dirty ranges stay empty
    // and each paragraph counts as known.
    if (m_stateful)
        m_dirty.Add(0, m_document.ParagraphCount() - 1);
    DropCache();
    // The whole text is reported as changed just below, so no separate repaint of provisional
    // paragraphs is owed.
    m_provisionalFirst = m_provisionalLast = -1;
    if (m_sink)
        m_sink->StylesChanged(0, -1);
    if (HasPendingWork())
        ScheduleIdle();
}

// Scheduling

void TPlusHighlightEngine::SetUpdateMode(int mode)
{
    // Clamping before the cast turns an out-of-range number into the nearest valid mode.
    const TPlusUpdateMode wanted = TPlusUpdateMode(std::clamp(mode, int(umImmediate), int(umBackground)));
    if (wanted == m_updateMode)
        return;
    m_updateMode = wanted;
    if (HasPendingWork())
        ScheduleIdle();
}

bool TPlusHighlightEngine::HasPendingWork() const
{
    if (!m_reveal.empty() || m_provisionalFirst >= 0)
        return true;
    // In umOnNeed, dirty paragraphs alone are not pending work; they wait until a paint or a query
    // needs them. Reveals and provisional paints count in each mode.
    return m_stateful && !m_dirty.Empty() && m_updateMode != umOnNeed;
}

void TPlusHighlightEngine::ScheduleIdle()
{
    if (RequestIdle) {
        RequestIdle();
        return;
    }
    if (!m_idleTimer) {
        m_idleTimer = std::make_unique<QTimer>();
        // A single shot of zero length fires once the event loop gets to it, and the handler
        // starts it again only while work is left. Input is thus handled between slices.
        m_idleTimer->setSingleShot(true);
        m_idleTimer->setInterval(0);
        m_idleTimer->callOnTimeout([this] {
            if (IdleWork())
                m_idleTimer->start();
        });
    }
    if (!m_idleTimer->isActive())
        m_idleTimer->start();
}

bool TPlusHighlightEngine::IdleWork(int budgetMs)
{
    // Reached when a hook lets idle work run in the middle of a scan. Nothing is touched, and true
    // asks for another call.
    if (m_scanning)
        return true;
    if (budgetMs < 0)
        budgetMs = IdleSliceMs;
    QElapsedTimer clock;
    clock.start();
    ApplyReveals();
    if (m_stateful && !m_dirty.Empty()) {
        // In umOnNeed only the provisionally painted paragraphs are worth scanning for. The limit
        // is exclusive, which suffices: scanning all before m_provisionalLast makes its start
        // state known. With no such paragraph the limit 0 scans nothing.
        const qsizetype until = m_updateMode != umOnNeed ? m_document.ParagraphCount()
                                : m_provisionalLast >= 0  ? m_provisionalLast
                                                          : 0;
        // The budget is turned from milliseconds into nanoseconds: 5 becomes 5000000.
        ScanDirty(until, &clock, qint64(budgetMs) * 1000000);
    }
    ResolveProvisional();
    ApplyReveals();
    return HasPendingWork();
}

void TPlusHighlightEngine::ResolveProvisional()
{
    if (m_provisionalFirst < 0 || !IsKnown(m_provisionalLast))
        return;
    const qsizetype first = m_provisionalFirst;
    const qsizetype last = m_provisionalLast;
    // Cleared before the sink is told, so that a paint made from inside that call can record a new
    // provisional range without losing it here.
    m_provisionalFirst = m_provisionalLast = -1;
    if (m_sink)
        m_sink->StylesChanged(first, last);
}

// State

quint32 TPlusHighlightEngine::StartNodeOf(qsizetype par) const
{
    // Nothing precedes paragraph 0, so it starts with the root stack whatever its slot holds.
    if (!m_stateful || par == 0)
        return TPlusStateTable::kRoot;
    const quint32 node = m_document.Buffer().ReadSlot(par, &TParagraphBlock::State);
    // A slot can still hold a number from before the table was cleared; one the table does not
    // know falls back to the root.
    return m_states.IsNode(node) ? node : TPlusStateTable::kRoot;
}

bool TPlusHighlightEngine::IsKnown(qsizetype par) const
{
    // Dirty means that the end state is missing, so the first dirty paragraph itself still has a
    // known start. With 7 as the first dirty one, 7 is known and 8 is not, and KnownThrough gives
    // 8.
    return !m_stateful || m_dirty.Empty() || par <= m_dirty.First();
}

qsizetype TPlusHighlightEngine::KnownThrough() const
{
    return !m_stateful || m_dirty.Empty() ? m_document.ParagraphCount() : m_dirty.First() + 1;
}

// Only a clock makes this stop for time; without one it runs up to until however long that takes.
// False also comes back when the state table started over on the way.
bool TPlusHighlightEngine::ScanDirty(qsizetype until, const QElapsedTimer* clock, qint64 budgetNs)
{
    if (!m_stateful || m_scanning)
        return true;
    const qsizetype count = m_document.ParagraphCount();
    until = std::min(until, count);
    m_dirty.Truncate(count);
    bool inTime = true;
    qsizetype steps = 0;
    const qint64 generation = m_generation;
    while (inTime && !m_dirty.Empty() && m_dirty.First() < until) {
        // The visitor stops as soon as the first dirty paragraph is not the one visited, which
        // happens when the states agree again. With 10 to 12 and 500 dirty, agreement after 12
        // ends this walk at 13, and the outer loop resumes at 500.
        m_document.Buffer().VisitForward(m_dirty.First(), [&](qsizetype par, QStringView text) {
            if (m_dirty.Empty() || m_dirty.First() != par || par >= until)
                return false;
            Step(par, text, StartNodeOf(par), false);
            if (m_states.Size() > m_stateLimit)
                return false;
            // The clock is read on every 32nd paragraph only, to keep its cost out of short steps.
            // A slice can therefore run somewhat over its budget.
            if (clock && (++steps & 31) == 0 && clock->nsecsElapsed() >= budgetNs) {
                inTime = false;
                return false;
            }
            return true;
        });
        if (m_states.Size() > m_stateLimit) {
            // Too many distinct stacks: start over with room for twice as many.
            qWarning("highlighter: %lld nesting states, starting over", qlonglong(m_states.Size()));
            m_stateLimit *= 2;
            ReHighlightAll();
        }
        // Started over (a hook changed the chain, or the table was full): the
        // rest waits for the next call, so that nothing can go round forever.
        if (m_generation != generation)
            return false;
    }
    // The start state of until is known exactly when no dirty paragraph lies before it.
    return m_dirty.Empty() || m_dirty.First() >= until;
}

// Both kinds of scan pass through here. A scan for runs also moves the watermark when it happens
// to be on the first dirty paragraph; elsewhere it leaves the slots alone. The returned node
// belongs to the old table if a pending reset was carried out, so callers that go on using it must
// compare m_generation.
quint32 TPlusHighlightEngine::Step(qsizetype par, QStringView text, quint32 start, bool needRuns)
{
    m_scanning = true;
    m_context.Begin(par, text, start, needRuns);
    // No member runs on such a paragraph, so the context keeps the start node and the end state
    // equals the start. At the default limit of 32768 units, 32769 is too long.
    const bool tooLong = text.size() > MaxScanUnits;
    for (size_t i = 0; i < m_chain.size() && !tooLong; ++i) {
        TPlusHighlighter* member = m_chain[i];
        // A scan for state alone needs only the head, which makes it cheaper than one for runs.
        if (i > 0 && (!needRuns || member->KeepsState()))
            continue; // only the head keeps a stack; later members refine
        m_context.SetChainOffset(m_offsets[i]);
        m_context.SetScanPos(0);
        // Errors are collected here and reported after the scan, when a handler can query the
        // engine again. One member's failure does not keep the later members from running.
        try {
            member->ScanRange(m_context, 0, text.size());
            if (i == 0)
                member->EndParagraph(m_context);
        } catch (const std::exception& e) {
            m_errors.push_back({member, QString::fromUtf8(e.what())});
        } catch (...) {
            m_errors.push_back({member, QStringLiteral("unknown error")});
        }
    }
    m_scanning = false;
    // Read before a pending reset can clear the table.
    const quint32 end = m_context.Node();
    if (needRuns)
        ++m_runScans;

    if (m_resetPending) {
        // Slots may be written only in order: a paragraph further down was scanned from a start
        // that may still change.
        ReHighlightAll();
    } else if (m_stateful && !m_dirty.Empty() && m_dirty.First() == par) {
        // The first paragraph not known: its end state is the next one's start.
        ++m_stateScans;
        const TParagraphBuffer& buffer = m_document.Buffer();
        const quint32 fold = buffer.ReadSlot(par, &TParagraphBlock::Fold);
        // With folding off and an empty slot there is nothing to write or clear.
        if (m_folding || fold != 0)
            WriteFold(par, fold);
        if (par + 1 >= m_document.ParagraphCount()) {
            m_dirty.Advance(false);
        } else {
            // Compared before the slot is overwritten. If the next paragraph already holds 12 and
            // this one ends in 12, the re-scan need not spread; if it holds 15, it gets 12 and
            // becomes dirty itself.
            const bool same = buffer.ReadSlot(par + 1, &TParagraphBlock::State) == end;
            if (!same)
                m_document.SetParState(par + 1, end);
            m_dirty.Advance(!same);
        }
    }
    // Set before the list is emptied, since CachedRuns reads it to decide whether the runs may be
    // kept.
    m_failed = !m_errors.empty();
    // The list is taken out first, because a handler that queries the engine can start another
    // Step, which uses m_errors again.
    for (const TError& error : std::exchange(m_errors, {}))
        Report(error.Member, error.Message);
    return end;
}

void TPlusHighlightEngine::Report(TPlusHighlighter* member, const QString& message)
{
    qWarning("highlighter: a scan failed: %s", qPrintable(message));
    if (!OnScanError)
        return;
    // An exception from the handler must not unwind through the scan loops that called Step.
    try {
        OnScanError(this, member, message);
    } catch (const std::exception& e) {
        qWarning("highlighter: the scan-error handler failed: %s", e.what());
    } catch (...) {
        qWarning("highlighter: the scan-error handler failed");
    }
}

// Runs

void TPlusHighlightEngine::DropCache()
{
    // The index holds iterators into m_lru, so both are emptied together.
    m_lru.clear();
    m_cacheIndex.clear();
}

const std::vector<TPlusRun>& TPlusHighlightEngine::CachedRuns(qsizetype par, quint32 start)
{
    const auto found = m_cacheIndex.find(par);
    if (found != m_cacheIndex.end()) {
        const auto it = found->second;
        // The start node is part of the key: an edit further up can change it while this
        // paragraph's text stays the same, and then the runs are stale.
        if (it->Start == start) {
            // Splicing moves the entry to the front without invalidating its iterator, so the
            // index stays right.
            m_lru.splice(m_lru.begin(), m_lru, it);
            return it->Runs;
        }
        m_lru.erase(it);
        m_cacheIndex.erase(found);
    }
    const qint64 generation = m_generation;
    Step(par, m_document.ParagraphView(par), start, true);
    // Runs of a failed scan are not kept: the next paint tries again.
    if (generation != m_generation || RunCacheSize <= 0 || m_failed) {
        // Copied out of m_context, which the next scan overwrites. The reference returned holds
        // only until m_queried is filled again.
        m_queried = m_context.Runs();
        return m_queried;
    }
    if (qsizetype(m_lru.size()) >= RunCacheSize) {
        // The least recent entry is reused, buffer and all.
        m_cacheIndex.erase(m_lru.back().Par);
        m_lru.splice(m_lru.begin(), m_lru, std::prev(m_lru.end()));
    } else {
        m_lru.push_front(TCached{});
    }
    TCached& entry = m_lru.front();
    entry.Par = par;
    entry.Start = start;
    // The swap hands the fresh runs to the entry and the entry's old buffer to the context, which
    // saves an allocation when an entry is reused.
    entry.Runs.swap(m_context.TakeRuns());
    m_cacheIndex[par] = m_lru.begin();
    return entry.Runs;
}

void TPlusHighlightEngine::StyleRuns(qsizetype paragraph, std::vector<TPlusStyleRun>& runs)
{
    runs.clear();
    // A paint that arrives in the middle of a scan gets no runs, since scanning for it would
    // overwrite the context in use.
    if (paragraph < 0 || paragraph >= m_document.ParagraphCount() || m_scanning)
        return;
    bool known = IsKnown(paragraph);
    if (!known) {
        // Measured in text units, not paragraphs, as that is what the scan would cost. At the
        // default, up to 2097152 units are scanned while the paint waits.
        const qsizetype units =
            m_document.OffsetOf({paragraph, 0}) - m_document.OffsetOf({m_dirty.First(), 0});
        known = units <= PaintScanUnits && ScanDirty(paragraph);
    }
    quint32 start;
    if (known) {
        start = StartNodeOf(paragraph);
    } else {
        // Painted from what its slot still says; painted again once known.
        const quint32 stored = m_document.ParState(paragraph);
        start = m_states.IsNode(stored) ? stored : TPlusStateTable::kRoot;
        // One range covers all provisional paints: painting 900 and then 400 records 400 to 900,
        // and it is repainted as a whole once 900 is known.
        m_provisionalFirst = m_provisionalFirst < 0 ? paragraph : std::min(m_provisionalFirst, paragraph);
        m_provisionalLast = std::max(m_provisionalLast, paragraph);
        ScheduleIdle();
    }
    // The cache compares start nodes, so runs made from a provisional start are not reused when
    // the true one differs.
    ToStyleRuns(CachedRuns(paragraph, start), m_document.ParagraphLength(paragraph), runs);
}

void TPlusHighlightEngine::ToStyleRuns(const std::vector<TPlusRun>& found, qsizetype length,
                                       std::vector<TPlusStyleRun>& runs)
{
    runs.clear();
    for (size_t i = 0; i < found.size(); ++i) {
        // Runs store only their starts. Starts 0, 4 and 9 in a paragraph of 12 units give lengths
        // 4, 5 and 3.
        const qsizetype end = i + 1 < found.size() ? found[i + 1].Start : length;
        if (end <= found[i].Start || IsPlain(found[i]))
            continue;
        TPlusStyleRun run;
        run.Start = found[i].Start;
        run.Length = end - found[i].Start;
        run.Info = found[i].Info;
        run.Kind = found[i].Kind;
        run.WavyColor = found[i].Wavy;
        runs.push_back(run);
    }
}

const std::vector<TPlusRun>& TPlusHighlightEngine::ParagraphRuns(qsizetype par)
{
    if (m_scanning) {
        // Asked from a hook: the paragraph being scanned answers with its runs so far, another one
        // with a single run built from TopLook(0). Starting a scan here would destroy the running
        // one.
        m_queried = par == m_context.Par() ? m_context.Runs() : std::vector<TPlusRun>{m_context.TopLook(0)};
        return m_queried;
    }
    ScanDirty(par);
    return CachedRuns(par, StartNodeOf(par));
}

quint32 TPlusHighlightEngine::StartState(qsizetype par)
{
    ScanDirty(par);
    return StartNodeOf(par);
}

int TPlusHighlightEngine::ContextAt(qsizetype offset)
{
    const TPlusPos pos = m_document.PositionOf(offset);
    // No character precedes the offset in its paragraph, so the kind comes from the stack carried
    // in.
    if (pos.Col == 0) {
        ScanDirty(pos.Par);
        return m_states.Top(StartNodeOf(pos.Par)).Kind;
    }
    // At column 5 the character before is in column 4, so that column is looked up.
    return RunAtPos({pos.Par, pos.Col - 1}).Kind;
}

TPlusRun TPlusHighlightEngine::RunAtPos(TPlusPos pos)
{
    if (pos.Par < 0 || pos.Par >= m_document.ParagraphCount())
        return {};
    if (m_scanning) {
        // A hook asking in the middle of a scan: nothing is scanned for it.
        if (pos.Par == m_context.Par())
            return m_context.RunAt(pos.Col);
        const auto found = m_cacheIndex.find(pos.Par);
        // A cached entry counts only if its start is known and still the same; runs painted
        // provisionally are not given out.
        if (found != m_cacheIndex.end() && IsKnown(pos.Par) && found->second->Start == StartNodeOf(pos.Par))
            return found->second->Runs[RunIndex(found->second->Runs, pos.Col)];
        TPlusRun plain;
        plain.Node = IsKnown(pos.Par) ? StartNodeOf(pos.Par) : TPlusStateTable::kRoot;
        return plain;
    }
    const std::vector<TPlusRun>& runs = ParagraphRuns(pos.Par);
    // Indexed without a check, so this relies on each scan leaving at least one run, even for an
    // empty paragraph.
    return runs[RunIndex(runs, pos.Col)];
}

TPlusRunAt TPlusHighlightEngine::RunAt(qsizetype offset, bool charBefore)
{
    TPlusRunAt at;
    const TPlusPos pos = m_document.PositionOf(offset);
    const qsizetype length = m_document.ParagraphLength(pos.Par);
    // Both ways stay inside the paragraph. With length 10, column 10 gives 9 either way, column 0
    // stays 0 with charBefore, and an empty paragraph gives 0.
    const qsizetype col = charBefore ? std::max<qsizetype>(pos.Col - 1, 0)
                                     : std::min(pos.Col, std::max<qsizetype>(length - 1, 0));
    const std::vector<TPlusRun> runs = ParagraphRuns(pos.Par);
    const size_t index = RunIndex(runs, col);
    at.Run = runs[index];
    at.Par = pos.Par;
    at.Col = runs[index].Start;
    // With starts 0, 4 and 9 and length 12, column 5 gives Col 4 and Length 5; the last run
    // reaches to the paragraph's end.
    at.Length = (index + 1 < runs.size() ? runs[index + 1].Start : length) - at.Col;
    at.Offset = m_document.OffsetOf({pos.Par, at.Col});
    at.Text = m_document.ParagraphView(pos.Par).mid(at.Col, at.Length).toString();
    return at;
}

void TPlusHighlightEngine::EnsureHighlighted()
{
    // Given no clock, so it returns only after the scan is through, which can take long on a large
    // text.
    ScanDirty(m_document.ParagraphCount());
    ResolveProvisional();
    ApplyReveals();
}

void TPlusHighlightEngine::VisitRuns(qsizetype first, qsizetype last,
                                     const std::function<bool(qsizetype, const std::vector<TPlusRun>&)>& visit)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, m_document.ParagraphCount() - 1);
    if (first > last || m_scanning)
        return;
    // Only the first start state has to be learned beforehand; from there each paragraph's end
    // state feeds the next.
    ScanDirty(first);
    quint32 node = StartNodeOf(first);
    m_document.Buffer().VisitForward(first, [&](qsizetype par, QStringView text) {
        if (par > last)
            return false;
        node = Step(par, text, node, true);
        // The runs live in the shared context and are overwritten by the next step, so a visitor
        // must copy what it wants to keep.
        return visit(par, m_context.Runs());
    });
    // The steps above may have moved the watermark past paragraphs that were painted
    // provisionally.
    ResolveProvisional();
}

// Edits

void TPlusHighlightEngine::DocumentEdited(TPlusDocument&, const TPlusEdit& edit)
{
    const qsizetype from = edit.From.Par;
    const qsizetype oldEnd = edit.OldEnd.Par;
    const qsizetype delta = edit.NewEnd.Par - oldEnd;
    // Translates old paragraph numbers to new ones. If paragraphs 10 to 12 are joined into 10,
    // delta is -2: 9 stays 9, 11 becomes 10 and 15 becomes 13.
    auto map = [&](qsizetype par) { return par < from ? par : par <= oldEnd ? from : par + delta; };
    if (m_stateful)
        m_dirty.Edit(from, oldEnd, edit.NewEnd.Par);
    bool reindex = delta != 0;
    // Looking up each edited paragraph pays only while there are fewer of them than cached
    // entries; otherwise the list is walked.
    const bool byIndex = delta == 0 && oldEnd - from < qsizetype(m_lru.size());
    if (byIndex) {
        // No paragraph moved: only the runs of those edited go, found by
        // their index rather than by a walk over the whole cache for each
        // of the millions of edits a replace-all or its undo makes.
        for (qsizetype par = from; par <= oldEnd; ++par) {
            if (const auto found = m_cacheIndex.find(par); found != m_cacheIndex.end()) {
                m_lru.erase(found->second);
                m_cacheIndex.erase(found);
            }
        }
    }
    for (auto it = m_lru.begin(); !byIndex && it != m_lru.end();) {
        if (it->Par < from) {
            ++it;
        } else if (it->Par <= oldEnd) {
            m_cacheIndex.erase(it->Par);
            it = m_lru.erase(it);
        } else {
            // The index still has the old number as its key, so it is rebuilt below whenever delta
            // is not 0.
            it->Par += delta;
            ++it;
        }
    }
    if (reindex) {
        m_cacheIndex.clear();
        for (auto it = m_lru.begin(); it != m_lru.end(); ++it)
            m_cacheIndex[it->Par] = it;
    }
    if (m_provisionalFirst >= 0) {
        m_provisionalFirst = map(m_provisionalFirst);
        m_provisionalLast = map(m_provisionalLast);
    }
    for (qsizetype& par : m_reveal)
        par = map(par);
    // Paragraphs removed may have taken a collapsed block's start with them:
    // then what it hid right after the edit must show again.
    if (edit.OldEnd.Par > from && from + 1 < m_document.ParagraphCount() && m_document.ParHidden(from + 1))
        m_reveal.push_back(from);
    // Several edits can come before one DocumentChanged. The earlier value is translated to the
    // new numbering before the smaller one is taken.
    m_editedFrom = m_editedFrom < 0 ? from : std::min(map(m_editedFrom), from);
}

void TPlusHighlightEngine::DocumentReset(TPlusDocument&)
{
    // The queued numbers belong to paragraphs of the old text.
    m_reveal.clear();
    m_editedFrom = 0;
    ReHighlightAll();
}

void TPlusHighlightEngine::DocumentChanged(TPlusDocument&)
{
    // Taking the value and resetting it makes each batch of edits count once; a change notice
    // without an edit stops at the next test.
    const qsizetype from = std::exchange(m_editedFrom, -1);
    if (from < 0)
        return;
    if (m_sink)
        m_sink->StylesChanged(from, -1);
    // Only this mode scans during the keystroke, for at most about KeystrokeBudgetMs; what is left
    // goes to idle time below.
    if (m_updateMode == umImmediate && m_stateful) {
        QElapsedTimer clock;
        clock.start();
        ScanDirty(m_document.ParagraphCount(), &clock, qint64(KeystrokeBudgetMs) * 1000000);
    }
    if (HasPendingWork())
        ScheduleIdle();
}

void TPlusHighlightEngine::DocumentSelectionMoved(TPlusDocument&)
{
    // A hook that moves the selection during a scan must not start queries or open folds.
    if (m_scanning)
        return;
    // Arrow keys and clicks skip hidden paragraphs, but a find, an undo,
    // Ctrl+End or a caret set by the program can land in one: the blocks that
    // hide it open, so that the user sees where the caret went.
    const qsizetype caretPar = m_document.Caret().Par;
    if (caretPar < m_document.ParagraphCount() && m_document.ParHidden(caretPar))
        ExpandToShow(caretPar);
    if (!OnContext)
        return;
    try {
        OnContext(this, ContextAt(m_memo.SelStart()));
    } catch (const std::exception& e) {
        qWarning("highlighter: the context handler failed: %s", e.what());
    } catch (...) {
        qWarning("highlighter: the context handler failed");
    }
}

// Mouse

void TPlusHighlightEngine::Listen(TPlusHighlighter* highlighter)
{
    // Repeated calls register once, so one Unlisten is enough to end listening.
    if (!highlighter || Holds(m_listeners, highlighter))
        return;
    m_listeners.push_back(highlighter);
    highlighter->m_listening.push_back(this);
}

void TPlusHighlightEngine::Unlisten(TPlusHighlighter* highlighter)
{
    if (!highlighter || !Holds(m_listeners, highlighter))
        return;
    // Both sides of the link are removed together, as Listen made them.
    std::erase(m_listeners, highlighter);
    std::erase(highlighter->m_listening, this);
}

bool TPlusHighlightEngine::IsListening(const TPlusHighlighter* highlighter) const
{
    return Holds(m_listeners, highlighter);
}

void TPlusHighlightEngine::MouseNotify(unsigned flags, TPlusHilitMessage message)
{
    const bool press = flags & (pmhLeftPressed | pmhRightPressed);
    // A copy is walked because hooks may change either list. Presses reach the chain and then
    // listeners outside it, without duplicates; other messages reach the listeners only.
    std::vector<TPlusHighlighter*> targets = press ? m_chain : m_listeners;
    if (press)
        for (TPlusHighlighter* listener : m_listeners)
            if (!Holds(targets, listener))
                targets.push_back(listener);
    for (TPlusHighlighter* target : targets) {
        // A hook may take members out of the chain or stop listening.
        if (!Holds(m_chain, target) && !Holds(m_listeners, target))
            continue;
        // A hook that throws does not keep the remaining targets from getting the message.
        try {
            target->MouseHook(*this, flags, message);
        } catch (const std::exception& e) {
            qWarning("highlighter: a mouse hook failed: %s", e.what());
        } catch (...) {
            qWarning("highlighter: a mouse hook failed");
        }
    }
}
