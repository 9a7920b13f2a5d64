#include "platform/memo/PlusSearchMarks.h"

#include <algorithm>

namespace {

// Below this many ranges the emptied ones are left where they are.
constexpr size_t kCompactFrom = 64;

} // namespace

void TPlusSearchMarks::Assign(std::vector<TPlusSearchMark> marks)
{
    std::sort(marks.begin(), marks.end(),
              [](const TPlusSearchMark& a, const TPlusSearchMark& b) { return a.Start < b.Start; });
    m_marks.clear();
    for (const TPlusSearchMark& mark : marks)
        if (!mark.Empty() && (m_marks.empty() || !(mark.Start < m_marks.back().End)))
            m_marks.push_back(mark);
    m_marks.shrink_to_fit();
    m_live = m_marks.size();
    m_shiftFrom = 0;
    m_shift = 0;
}

void TPlusSearchMarks::Clear()
{
    Assign({});
}

std::vector<TPlusSearchMark> TPlusSearchMarks::Marks() const
{
    std::vector<TPlusSearchMark> marks;
    for (size_t k = 0; k < m_marks.size(); ++k)
        if (const TPlusSearchMark mark = At(k); !mark.Empty())
            marks.push_back(mark);
    return marks;
}

TPlusSearchMark TPlusSearchMarks::At(size_t k) const
{
    TPlusSearchMark mark = m_marks[k];
    const qsizetype shift = Shift(k);
    mark.Start.Par += shift;
    mark.End.Par += shift;
    return mark;
}

void TPlusSearchMarks::Put(size_t k, TPlusSearchMark mark)
{
    const qsizetype shift = Shift(k);
    mark.Start.Par -= shift;
    mark.End.Par -= shift;
    m_marks[k] = mark;
}

std::vector<std::pair<qsizetype, qsizetype>> TPlusSearchMarks::InParagraph(qsizetype par, qsizetype length) const
{
    std::vector<std::pair<qsizetype, qsizetype>> columns;
    if (m_live == 0)
        return columns;
    // Ranges are apart and in order, so their ends are in order too.
    size_t lo = 0;
    size_t hi = m_marks.size();
    const TPlusPos parStart{par, 0};
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (At(mid).End <= parStart)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (size_t k = lo; k < m_marks.size(); ++k) {
        const TPlusSearchMark mark = At(k);
        if (mark.Start.Par > par)
            break;
        if (mark.Empty())
            continue;
        const qsizetype from = std::min(mark.Start.Par == par ? mark.Start.Col : 0, length);
        const qsizetype to = std::min(mark.End.Par == par ? mark.End.Col : length, length);
        if (to > from)
            columns.emplace_back(from, to);
    }
    return columns;
}

void TPlusSearchMarks::Edited(const TPlusEdit& edit)
{
    if (m_live == 0) {
        if (!m_marks.empty())
            Clear();
        return;
    }
    const size_t count = m_marks.size();
    // The first range that ends after the edit begins ...
    size_t lo = 0;
    for (size_t hi = count; lo < hi;) {
        const size_t mid = lo + (hi - lo) / 2;
        if (At(mid).End <= edit.From)
            lo = mid + 1;
        else
            hi = mid;
    }
    // ... and the first that begins where the replaced text ended, or later.
    size_t after = lo;
    for (size_t hi = count; after < hi;) {
        const size_t mid = after + (hi - after) / 2;
        if (At(mid).Start < edit.OldEnd)
            after = mid + 1;
        else
            hi = mid;
    }
    // Those between reach into the replaced text: they are no hit any more.
    for (size_t k = lo; k < after; ++k) {
        if (!At(k).Empty())
            --m_live;
        Put(k, {edit.From, edit.From});
    }
    // Those on the edit's last line move along it ...
    const qsizetype columns = edit.NewEnd.Col - edit.OldEnd.Col;
    for (size_t k = after; k < count; ++k) {
        TPlusSearchMark mark = At(k);
        if (mark.Start.Par != edit.OldEnd.Par)
            break;
        mark.Start.Col += columns;
        if (mark.End.Par == edit.OldEnd.Par)
            mark.End.Col += columns;
        Put(k, mark);
    }
    // ... and all of them with the lines the edit added or took away.
    ShiftParagraphs(after, edit.NewEnd.Par - edit.OldEnd.Par);
    if (count >= kCompactFrom && m_live < count / 2)
        Compact();
}

void TPlusSearchMarks::ShiftParagraphs(size_t k, qsizetype lines)
{
    if (lines == 0 || k >= m_marks.size())
        return;
    const auto add = [this](size_t from, size_t to, qsizetype by) {
        for (size_t j = from; j < to; ++j) {
            m_marks[j].Start.Par += by;
            m_marks[j].End.Par += by;
        }
    };
    // The pending shift starts at one index: the ranges between that index
    // and k are settled, whichever side k lies on, so that edits that go
    // through the text in order cost the distance between them.
    if (m_shift == 0) {
        m_shiftFrom = k;
    } else if (k < m_shiftFrom) {
        add(k, m_shiftFrom, lines);
    } else {
        add(m_shiftFrom, k, m_shift);
        m_shiftFrom = k;
    }
    m_shift += lines;
}

void TPlusSearchMarks::Compact()
{
    std::vector<TPlusSearchMark> live;
    live.reserve(m_live);
    for (size_t k = 0; k < m_marks.size(); ++k)
        if (const TPlusSearchMark mark = At(k); !mark.Empty())
            live.push_back(mark);
    m_marks = std::move(live);
    m_live = m_marks.size();
    m_shiftFrom = 0;
    m_shift = 0;
}
