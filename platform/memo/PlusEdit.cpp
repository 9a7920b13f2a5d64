/*
 * Carries text positions across edits, one edit at a time or by replaying a bounded log of them.
 * The log expects Add in rising order of Revision, because Map finds its first edit by binary
 * search.
 */
#include "platform/memo/PlusEdit.h"

#include <algorithm>

TPlusPos PlusMapPosition(TPlusPos pos, const TPlusEdit& edit, bool moveOnInsert)
{
    if (pos < edit.From)
        return pos;
    if (edit.From == edit.OldEnd) {
        if (pos == edit.From)
            return moveOnInsert || edit.IdentityFromEnd ? edit.NewEnd : pos;
    } else if (pos < edit.OldEnd) {
        return edit.From;
    }
    // Only the last replaced paragraph's tail changes columns. With OldEnd {2,5} and NewEnd {3,1},
    // position {2,7} becomes {3,3}, since 1 + 7 - 5 is 3.
    if (pos.Par == edit.OldEnd.Par)
        return {edit.NewEnd.Par, edit.NewEnd.Col + pos.Col - edit.OldEnd.Col};
    return {pos.Par + edit.NewEnd.Par - edit.OldEnd.Par, pos.Col};
}

TPlusPos PlusEndOfText(TPlusPos from, QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    if (breaks == 0)
        return {from.Par, from.Col + text.size()};
    return {from.Par + breaks, text.size() - text.lastIndexOf(u'\n') - 1};
}

void TPlusEditLog::Add(const TPlusEdit& edit)
{
    m_edits.push_back(edit);
    if (qsizetype(m_edits.size()) > m_capacity) {
        // The dropped edit led to the text at its own revision, so mapping can still start there
        // but no earlier.
        m_oldest = m_edits.front().Revision;
        m_edits.pop_front();
    }
}

void TPlusEditLog::Reset(qint64 revision)
{
    m_edits.clear();
    m_oldest = revision;
}

bool TPlusEditLog::Map(TPlusPos& pos, qint64 revision) const
{
    if (revision < m_oldest)
        return false;
    // The first change made after that revision.
    auto it = std::upper_bound(m_edits.begin(), m_edits.end(), revision,
                               [](qint64 r, const TPlusEdit& e) { return r < e.Revision; });
    for (; it != m_edits.end(); ++it)
        pos = PlusMapPosition(pos, *it);
    return true;
}
