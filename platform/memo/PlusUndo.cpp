#include "platform/memo/PlusUndo.h"

#include "platform/memo/PlusEdit.h"

#include <algorithm>

namespace {

// What a step costs beside its replacements and their text.
constexpr qsizetype kStepBytes = qsizetype(sizeof(TPlusUndoHistory::TStep));
constexpr qsizetype kActionBytes = qsizetype(sizeof(TPlusUndoHistory::TAction));

} // namespace

void TPlusUndoHistory::SetMaxLevel(int level)
{
    m_maxLevel = level;
    Enforce();
}

void TPlusUndoHistory::SetMaxSpace(qint64 bytes)
{
    m_maxSpace = bytes;
    // A smaller space may leave an older step outgrowing it alone, a larger
    // one none.
    FindOversized();
    Enforce();
}

void TPlusUndoHistory::EndGroup()
{
    if (m_depth == 0)
        return;
    // A group that recorded a step ended the typing step with it already
    // (Account); one that recorded nothing leaves it open.
    if (--m_depth == 0) {
        m_groupOpen = false;
        Enforce();
    }
}

void TPlusUndoHistory::ReserveInGroup(qsizetype actions, qsizetype units)
{
    if (m_depth == 0 || !m_groupOpen || m_steps.empty() || actions <= 0)
        return;
    TStep& step = m_steps.back();
    if (!step.Actions.empty() && step.Actions.back().KeepsParagraphs())
        return;
    step.Actions.reserve(step.Actions.size() + size_t(actions));
    step.Text.reserve(step.Text.size() + std::max<qsizetype>(units, 0));
}

void TPlusUndoHistory::Seal()
{
    m_typingOpen = false;
}

TPlusPos TPlusUndoHistory::TStep::InsertedEnd(const TAction& a) const
{
    return a.KeepsParagraphs() ? Kept[a.KeptIndex()].InsertedEnd : PlusEndOfText(a.From, Inserted(a));
}

void TPlusUndoHistory::Record(TPlusPos from, QStringView removed, QStringView inserted, TPlusUndoKind kind,
                              const TPlusSelection& before, qint64 stateBefore)
{
    RecordTexts(from, removed, inserted, nullptr, kind, before, stateBefore);
}

void TPlusUndoHistory::Record(TPlusPos from, QString&& texts, qsizetype removedSize, TPlusUndoKind kind,
                              const TPlusSelection& before, qint64 stateBefore)
{
    const QStringView both(texts);
    RecordTexts(from, both.first(removedSize), both.sliced(removedSize), &texts, kind, before, stateBefore);
}

TPlusUndoHistory::TStep* TPlusUndoHistory::StepFor(TPlusPos from, TPlusPos removedEnd, bool insertsNothing,
                                                   TPlusUndoKind kind, const TPlusSelection& before,
                                                   qint64 stateBefore)
{
    if (!Recording()) {
        Clear();
        return nullptr;
    }
    DropRedo();
    const bool join = m_depth > 0 ? m_groupOpen
                                  : m_typingOpen && m_done > 0
                                        && Continues(m_steps.back(), from, removedEnd, insertsNothing, kind);
    if (!join) {
        TStep& fresh = m_steps.emplace_back();
        fresh.Before = before;
        fresh.After = before;
        fresh.StateBefore = stateBefore;
        fresh.StateAfter = stateBefore;
        fresh.Kind = kind;
        fresh.Bytes = kStepBytes;
        m_space += kStepBytes;
        ++m_done;
        m_groupOpen = m_depth > 0;
    }
    return &m_steps.back();
}

void TPlusUndoHistory::Account(TStep& step, qsizetype units, bool typingEndsLine, TPlusUndoKind kind)
{
    const qsizetype bytes = kActionBytes + 2 * units;
    step.Bytes += bytes;
    m_space += bytes;
    // The step is the newest one: outgrowing the space, it is the one kept
    // beside it from now on.
    if (m_maxSpace >= 0 && step.Bytes > m_maxSpace)
        m_oversized = m_firstNumber + qint64(m_steps.size()) - 1;
    m_typingOpen = m_depth == 0 && kind != ukEdit && !(kind == ukTyping && typingEndsLine);
    // A group is weighed once it is whole: the steps before it go only for
    // what it is in the end, not for what it was on the way there.
    if (m_depth == 0)
        Enforce();
}

void TPlusUndoHistory::RecordTexts(TPlusPos from, QStringView removed, QStringView inserted, QString* owned,
                                   TPlusUndoKind kind, const TPlusSelection& before, qint64 stateBefore)
{
    // Only a Backspace asks where the removed text ended.
    const TPlusPos removedEnd = kind == ukDeleteBack ? PlusEndOfText(from, removed) : from;
    TStep* target = StepFor(from, removedEnd, inserted.isEmpty(), kind, before, stateBefore);
    if (!target)
        return;
    TStep& step = *target;
    step.Actions.push_back({from, removed.size(), inserted.size(), step.Text.size()});
    if (owned && step.Text.isEmpty()) {
        // owned holds exactly removed followed by inserted.
        step.Text = std::move(*owned);
    } else {
        // One allocation for both texts, growing as a string grows.
        const qsizetype needed = step.Text.size() + removed.size() + inserted.size();
        if (needed > step.Text.capacity())
            step.Text.reserve(std::max(needed, step.Text.capacity() + step.Text.capacity() / 2));
        step.Text.append(removed);
        step.Text.append(inserted);
    }
    Account(step, removed.size() + inserted.size(), inserted.endsWith(u'\n'), kind);
}

void TPlusUndoHistory::RecordKept(TPlusPos from, TKept&& kept, qsizetype removedUnits, qsizetype insertedUnits,
                                  TPlusUndoKind kind, const TPlusSelection& before, qint64 stateBefore)
{
    const TPlusPos removedEnd = kept.Part ? kept.RemovedEnd : kept.Hidden.EndPos();
    TStep* target = StepFor(from, removedEnd, insertedUnits == 0, kind, before, stateBefore);
    if (!target)
        return;
    TStep& step = *target;
    const TPlusPos insertedEnd = kept.InsertedEnd;
    // Paragraphs changed within themselves hold one text, whichever the
    // document does not show, and are weighed so: they are kept in place of
    // records that would weigh more.
    const qsizetype units = kept.Lines ? std::max(removedUnits, insertedUnits) : removedUnits + insertedUnits;
    step.Actions.push_back({from, removedUnits, insertedUnits, -qsizetype(step.Kept.size()) - 1});
    step.Kept.push_back(std::move(kept));
    // The inserted text ends with a break when its last paragraph is an empty one after a break.
    Account(step, units, insertedEnd.Par > from.Par && insertedEnd.Col == 0, kind);
}

bool TPlusUndoHistory::Continues(const TStep& step, TPlusPos from, TPlusPos removedEnd, bool insertsNothing,
                                 TPlusUndoKind kind) const
{
    if (step.Kind != kind || step.Actions.empty())
        return false;
    const TAction& last = step.Actions.back();
    switch (kind) {
    case ukTyping: // overwriting removes as it types
        return from == step.InsertedEnd(last);
    case ukDeleteBack:
        return insertsNothing && last.InsertedLength == 0 && removedEnd == last.From;
    case ukDeleteForward:
        return insertsNothing && last.InsertedLength == 0 && from == last.From;
    case ukEdit:
        break;
    }
    return false;
}

void TPlusUndoHistory::SetSelectionAfter(const TPlusSelection& selection)
{
    if (m_done > 0)
        m_steps[m_done - 1].After = selection;
}

void TPlusUndoHistory::SetStateAfter(qint64 state)
{
    if (m_done > 0)
        m_steps[m_done - 1].StateAfter = state;
}

void TPlusUndoHistory::Clear()
{
    m_steps.clear();
    m_done = 0;
    m_space = 0;
    m_groupOpen = false;
    m_typingOpen = false;
    m_firstNumber = 0;
    m_oversized = -1;
}

TPlusUndoHistory::TStep* TPlusUndoHistory::StepBack()
{
    Seal();
    m_groupOpen = false;
    return m_done > 0 ? &m_steps[--m_done] : nullptr;
}

TPlusUndoHistory::TStep* TPlusUndoHistory::StepForward()
{
    Seal();
    m_groupOpen = false;
    return m_done < m_steps.size() ? &m_steps[m_done++] : nullptr;
}

void TPlusUndoHistory::DropRedo()
{
    if (m_steps.size() == m_done)
        return;
    while (m_steps.size() > m_done) {
        m_space -= m_steps.back().Bytes;
        m_steps.pop_back();
    }
    if (m_oversized >= m_firstNumber + qint64(m_steps.size()))
        FindOversized();
}

qint64 TPlusUndoHistory::SpaceBeyondLimit() const
{
    return m_oversized >= 0 ? m_steps[size_t(m_oversized - m_firstNumber)].Bytes : 0;
}

void TPlusUndoHistory::FindOversized()
{
    m_oversized = -1;
    if (m_maxSpace < 0)
        return;
    for (size_t k = m_steps.size(); k-- > 0;) {
        if (m_steps[k].Bytes > m_maxSpace) {
            m_oversized = m_firstNumber + qint64(k);
            return;
        }
    }
}

bool TPlusUndoHistory::OverLimits() const
{
    return (m_maxLevel >= 0 && qsizetype(m_steps.size()) > m_maxLevel) ||
           (m_maxSpace >= 0 && m_space - SpaceBeyondLimit() > m_maxSpace);
}

void TPlusUndoHistory::Enforce()
{
    if (!Recording())
        return; // kept until a change is made while recording is off
    // Only done steps go, the oldest first; the step to undo next always
    // stays (after a change, the change itself).
    while (m_done > 1 && OverLimits()) {
        if (m_oversized == m_firstNumber)
            m_oversized = -1;
        m_space -= m_steps.front().Bytes;
        m_steps.pop_front();
        ++m_firstNumber;
        --m_done;
    }
}
