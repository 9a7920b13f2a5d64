/*
 * Keeps paragraph ranges, inclusive at both ends, sorted by First and neither overlapping nor
 * touching. Add and Edit may break that order for a moment and call Normalize to restore it, while
 * Advance and Truncate keep it themselves. Contains relies on it for its binary search.
 */
#include "platform/memo/PlusDirtyRanges.h"

#include <algorithm>

bool TPlusDirtyRanges::Contains(qsizetype par) const
{
    // Finds the first range that starts after par; only the one before it can hold par.
    const auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), par,
                                     [](qsizetype p, const TRange& r) { return p < r.First; });
    return it != m_ranges.begin() && par <= std::prev(it)->Last;
}

void TPlusDirtyRanges::Add(qsizetype first, qsizetype last)
{
    if (first > last)
        return;
    const auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                                     [](const TRange& r, qsizetype p) { return r.First < p; });
    m_ranges.insert(it, TRange{first, last});
    Normalize();
}

// Replacing paragraphs 5-7 by 5-9 (from 5, oldEnd 7, newEnd 9) shifts a range 8-9 to 10-11, widens
// 6-10 to 5-12 and turns 6-7 into 5-9.
void TPlusDirtyRanges::Edit(qsizetype from, qsizetype oldEnd, qsizetype newEnd)
{
    const qsizetype delta = newEnd - oldEnd;
    for (TRange& r : m_ranges) {
        if (r.Last < from)
            continue;
        if (r.First > oldEnd) {
            r.First += delta;
            r.Last += delta;
            continue;
        }
        // Overlaps the replaced paragraphs: joins the edited ones.
        r.First = std::min(r.First, from);
        r.Last = r.Last > oldEnd ? r.Last + delta : newEnd;
    }
    m_ranges.push_back(TRange{from, newEnd});
    std::sort(m_ranges.begin(), m_ranges.end(), [](const TRange& a, const TRange& b) { return a.First < b.First; });
    Normalize();
}

// Takes the first paragraph off the front range; there must be one. With extend, a range used up
// moves on to the next paragraph instead of vanishing: 4-4 before 6-8 becomes 5-5, which touches
// 6-8 and merges into 5-8.
void TPlusDirtyRanges::Advance(bool extend)
{
    TRange& front = m_ranges.front();
    if (front.First < front.Last) {
        ++front.First;
        return;
    }
    if (!extend) {
        m_ranges.erase(m_ranges.begin());
        return;
    }
    front.First = front.Last = front.First + 1;
    if (m_ranges.size() > 1 && m_ranges[1].First <= front.Last + 1) {
        front.Last = std::max(front.Last, m_ranges[1].Last);
        m_ranges.erase(m_ranges.begin() + 1);
    }
}

void TPlusDirtyRanges::Truncate(qsizetype count)
{
    while (!m_ranges.empty() && m_ranges.back().First >= count)
        m_ranges.pop_back();
    // The loop left First below count, so the cut range still holds at least one paragraph.
    if (!m_ranges.empty())
        m_ranges.back().Last = std::min(m_ranges.back().Last, count - 1);
}

// Joins overlapping and adjacent ranges, then the closest ones while there
// are too many. The ranges are sorted by First.
void TPlusDirtyRanges::Normalize()
{
    std::vector<TRange> joined;
    joined.reserve(m_ranges.size());
    for (const TRange& r : m_ranges) {
        if (!joined.empty() && r.First <= joined.back().Last + 1)
            joined.back().Last = std::max(joined.back().Last, r.Last);
        else
            joined.push_back(r);
    }
    while (qsizetype(joined.size()) > m_maxRanges) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < joined.size(); ++i)
            if (joined[i + 1].First - joined[i].Last < joined[closest + 1].First - joined[closest].Last)
                closest = i;
        // Closing the narrowest gap also marks the paragraphs inside it, so the ranges may cover
        // too much but lose nothing.
        joined[closest].Last = joined[closest + 1].Last;
        joined.erase(joined.begin() + qsizetype(closest) + 1);
    }
    m_ranges.swap(joined);
}
