/*
 * Divides a text into slices of roughly kSlice units and keeps a count of wrapped lines for each,
 * so that columns and lines can be matched without wrapping the whole text. Build cuts the text
 * and estimates the counts, SetLines replaces an estimate by a measured count, and Edit renews
 * only the slices a change touches. A count below 0 is an estimate of that many lines, a positive
 * one is exact. The line sums are made again only when a query finds them out of date, so whatever
 * changes a count must set m_dirty.
 */
#include "platform/memo/PlusWrapSlices.h"

#include <algorithm>

namespace {

qint32 Estimate(qsizetype length, qsizetype perLine)
{
    perLine = std::max<qsizetype>(perLine, 1);
    // Rounds up: 250 units at 80 a line give 4 lines. The result is at least 1, even for an empty
    // slice, because callers negate it to mark an estimate and a 0 would lose the mark.
    return qint32(std::clamp<qsizetype>((length + perLine - 1) / perLine, 1, 1 << 30));
}

} // namespace

qsizetype TPlusWrapSlices::CutNear(QStringView text, qsizetype lowest, qsizetype nominal)
{
    const qsizetype length = text.size();
    nominal = std::clamp<qsizetype>(nominal, 1, length);
    // The search goes back at most 256 units from nominal, however low the caller's limit is. The
    // text must not be empty, or the clamps have no valid range.
    lowest = std::clamp<qsizetype>(std::max(lowest, nominal - 256), 1, nominal);
    // After a blank first: the cut then falls where the line could break anyway.
    for (qsizetype i = nominal; i >= lowest; --i)
        if (text[i - 1] == u' ' || text[i - 1] == u'\t')
            return i;
    // With no blank in reach, a cut after closing punctuation is the next choice.
    for (qsizetype i = nominal; i >= lowest; --i)
        switch (text[i - 1].unicode()) {
        case u',':
        case u';':
        case u':':
        case u')':
        case u']':
        case u'}':
        case u'>':
            return i;
        default:
            break;
        }
    qsizetype cut = nominal;
    // A surrogate pair is not split. After this step back text[cut] is the high half, so the loop
    // below stops at once.
    if (cut < length && text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate())
        --cut;
    // A combining mark stays with the letter it sits on.
    while (cut < length && (text[cut].isMark() || text[cut].unicode() == 0x200D || text[cut].isLowSurrogate()))
        ++cut;
    return cut;
}

void TPlusWrapSlices::CutRange(QStringView text, qsizetype from, qsizetype to, qsizetype perLine,
                               std::vector<qsizetype>& starts, std::vector<qint32>& counts) const
{
    qsizetype pos = from;
    // A rest of up to one and a half slices stays whole, which avoids a tiny slice at the end.
    while (to - pos > kSlice * 3 / 2) {
        qsizetype cut = CutNear(text, pos + kSlice / 2, pos + kSlice);
        // CutNear can move forward over marks as far as the end of the text. A cut that gains
        // nothing or reaches the end of the range leaves the rest as one slice.
        if (cut <= pos || cut >= to)
            break;
        starts.push_back(pos);
        counts.push_back(-Estimate(cut - pos, perLine));
        pos = cut;
    }
    // Done even for an empty range, so there is always at least one slice, which SliceOfSub relies
    // on.
    starts.push_back(pos);
    counts.push_back(-Estimate(to - pos, perLine));
}

void TPlusWrapSlices::Build(QStringView text, qsizetype perLine)
{
    m_starts.clear();
    m_counts.clear();
    m_length = text.size();
    CutRange(text, 0, m_length, perLine, m_starts, m_counts);
    m_parity.assign(m_starts.size(), 0xFF);
    m_estimated = m_starts.size();
    m_dirty = true;
}

void TPlusWrapSlices::SetLines(size_t slice, int lines, bool exact)
{
    lines = std::max(lines, 1);
    const bool wasExact = Exact(slice);
    // Adding size_t(-1) wraps round and so takes one away.
    if (wasExact != exact)
        m_estimated += exact ? size_t(-1) : 1;
    const qint32 value = exact ? lines : -lines;
    if (m_counts[slice] != value) {
        m_counts[slice] = value;
        m_dirty = true;
    }
}

void TPlusWrapSlices::RefreshBefore() const
{
    if (!m_dirty)
        return;
    // One entry more than there are slices, the last being the total: counts of -4, 3 and -2 give
    // 0, 4, 7 and 9.
    m_before.resize(m_counts.size() + 1);
    qint64 lines = 0;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        m_before[i] = lines;
        lines += m_counts[i] < 0 ? -qint64(m_counts[i]) : m_counts[i];
    }
    m_before.back() = lines;
    m_dirty = false;
}

qint64 TPlusWrapSlices::Total() const
{
    RefreshBefore();
    return m_before.back();
}

qint64 TPlusWrapSlices::Before(size_t slice) const
{
    RefreshBefore();
    // A slice past the last one gives the total.
    return m_before[std::min(slice, m_counts.size())];
}

size_t TPlusWrapSlices::SliceOfCol(qsizetype col) const
{
    // A column where a slice starts belongs to that slice: with starts 0, 1000 and 2100, column
    // 1000 is in slice 1. Columns past the end fall in the last slice.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), col);
    return it == m_starts.begin() ? 0 : size_t(it - m_starts.begin() - 1);
}

std::pair<size_t, int> TPlusWrapSlices::SliceOfSub(qint64 sub) const
{
    RefreshBefore();
    const size_t count = m_counts.size();
    if (sub >= m_before.back())
        return {count - 1, Lines(count - 1) - 1};
    sub = std::max<qint64>(sub, 0);
    // The last slice that starts at or before the line.
    const auto it = std::upper_bound(m_before.begin(), m_before.begin() + qsizetype(count), sub);
    const size_t slice = size_t(it - m_before.begin() - 1);
    return {slice, int(sub - m_before[slice])};
}

qsizetype TPlusWrapSlices::NextEstimate(size_t from) const
{
    if (m_estimated == 0)
        return -1;
    // Looks only from the given slice on, so -1 can also mean that the estimates left lie before
    // it.
    for (size_t i = from; i < m_counts.size(); ++i)
        if (m_counts[i] < 0)
            return qsizetype(i);
    return -1;
}

TPlusWrapSlices::TEditResult TPlusWrapSlices::Edit(QStringView text, qsizetype from, qsizetype oldEnd,
                                                    qsizetype newEnd, qsizetype perLine)
{
    TEditResult result;
    result.Delta = newEnd - oldEnd;
    size_t first = SliceOfCol(from);
    // oldEnd is exclusive: replacing 900 to 1000 leaves a slice that starts at 1000 alone. For a
    // plain insertion oldEnd equals from, and the maximum keeps last from falling before first.
    size_t last = SliceOfCol(std::max(from, oldEnd - 1));
    bool inPlace = first == last;
    const int oldLines = Lines(first);
    const qsizetype oldLength = End(last) - Start(first);
    qsizetype rangeFrom = Start(first);
    // text is already the changed text, so the end of the range is moved by Delta; the start lies
    // at or before the edit and stays.
    qsizetype rangeTo = End(last) + result.Delta;
    // A slice that has shrunk to almost nothing joins a neighbour.
    if (rangeTo - rangeFrom < kSlice / 8 && m_starts.size() > 1) {
        inPlace = false;
        if (last + 1 < m_starts.size()) {
            ++last;
            rangeTo = End(last) + result.Delta;
        } else {
            --first;
            rangeFrom = Start(first);
        }
    }

    std::vector<qsizetype> starts(m_starts.begin(), m_starts.begin() + qsizetype(first));
    std::vector<qint32> counts(m_counts.begin(), m_counts.begin() + qsizetype(first));
    starts.reserve(m_starts.size() + 4);
    counts.reserve(m_starts.size() + 4);
    const size_t mark = starts.size();
    // CutRange cuts from one and a half slices on, but an edited slice may grow to two before it
    // is cut again, so typing does not keep recutting it.
    if (rangeTo - rangeFrom > 2 * kSlice) {
        CutRange(text, rangeFrom, rangeTo, perLine, starts, counts);
    } else {
        starts.push_back(rangeFrom);
        // A slice edited in place keeps its count, moved by what the edit is
        // likely to add or take: the view above the edit does not jump.
        const qint32 estimate =
            inPlace ? std::max(1, oldLines + Estimate(rangeTo - rangeFrom, perLine) - Estimate(oldLength, perLine))
                : Estimate(rangeTo - rangeFrom, perLine);
        // Stored as an estimate even if the old count was exact. A slice of 12 lines that grows
        // from 800 to 880 units at 80 a line becomes 12 + 11 - 10 = 13.
        counts.push_back(-estimate);
    }
    result.First = first;
    result.Removed = last - first + 1;
    result.Inserted = starts.size() - mark;
    // Slices after the edit only shift; their counts, exact ones included, stay valid.
    for (size_t i = last + 1; i < m_starts.size(); ++i) {
        starts.push_back(m_starts[i] + result.Delta);
        counts.push_back(m_counts[i]);
    }
    std::vector<std::uint8_t> parity(m_parity.begin(), m_parity.begin() + qsizetype(first));
    parity.insert(parity.end(), result.Inserted, 0xFF);
    parity.insert(parity.end(), m_parity.begin() + qsizetype(last + 1), m_parity.end());

    m_starts.swap(starts);
    m_counts.swap(counts);
    m_parity.swap(parity);
    m_length += result.Delta;
    // Counted afresh, since the slices replaced may have been exact or estimated.
    m_estimated = size_t(std::count_if(m_counts.begin(), m_counts.end(), [](qint32 c) { return c < 0; }));
    m_dirty = true;
    return result;
}
