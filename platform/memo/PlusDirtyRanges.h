#pragma once
// The paragraphs whose end state a highlighter engine must compute again.
//
// Kept as sorted, disjoint, non-adjacent ranges of paragraphs. Everything
// before the first range is known; the stored start state of a paragraph right
// after a range is what it was when last computed, so a re-scan that reaches
// it with the same state may stop there. Edits shift the ranges behind them
// and add the paragraphs they touched. The number of ranges is bounded: past
// the bound the two closest ranges join, which only means more re-scanning.

#include <QtGlobal>

#include <vector>

class TPlusDirtyRanges
{
public:
    struct TRange {
        qsizetype First;
        qsizetype Last;
        friend bool operator==(const TRange&, const TRange&) = default;
    };

    explicit TPlusDirtyRanges(qsizetype maxRanges = 256) : m_maxRanges(maxRanges) {}

    bool Empty() const { return m_ranges.empty(); }
    // The first paragraph whose end state is not known; only when not Empty().
    qsizetype First() const { return m_ranges.front().First; }
    const TRange& Front() const { return m_ranges.front(); }
    const std::vector<TRange>& Ranges() const { return m_ranges; }
    bool Contains(qsizetype par) const;

    void Clear() { m_ranges.clear(); }
    void Add(qsizetype first, qsizetype last);
    // Paragraphs from..oldEnd were replaced by from..newEnd: the ranges behind
    // move with the text, and from..newEnd are to be scanned again.
    void Edit(qsizetype from, qsizetype oldEnd, qsizetype newEnd);

    // The first paragraph of the front range was scanned. When it was the
    // range's last, the range is done unless extend: then the paragraph after
    // it is to be scanned too (its start state changed).
    void Advance(bool extend);
    // Drops everything at or after count (the text has count paragraphs).
    void Truncate(qsizetype count);

private:
    void Normalize();

    std::vector<TRange> m_ranges;
    qsizetype m_maxRanges;
};
