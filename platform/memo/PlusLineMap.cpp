/*
 * Translates between paragraphs and display lines by a binary search over running totals for each
 * chunk, followed by a walk through the counts inside the chunk found. Edits change only the
 * chunks concerned and set dirty flags; the const lookups rebuild the mutable totals when they
 * next need them, so even a lookup can write to the object. In identity mode there are no chunks
 * to search, and the public methods answer before they would reach Locate.
 */
#include "platform/memo/PlusLineMap.h"

#include <algorithm>
#include <iterator>
#include <tuple>

void TPlusLineMap::Reset(qsizetype paragraphs)
{
    m_identity = true;
    m_paragraphs = paragraphs;
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_dirty = true;
    m_parsDirty = true;
}

// Fills one entry more than there are chunks. For chunks of 512 and 88 paragraphs the array
// becomes 0, 512, 600: the last entry is the total, and entry chunk + 1 tells where a chunk ends.
void TPlusLineMap::RefreshPars() const
{
    if (!m_parsDirty)
        return;
    m_parsBefore.resize(m_chunks.size() + 1);
    qsizetype pars = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        m_parsBefore[i] = pars;
        pars += qsizetype(m_chunks[i].Counts.size());
    }
    m_parsBefore[m_chunks.size()] = pars;
    m_parsDirty = false;
}

void TPlusLineMap::Refresh() const
{
    RefreshPars();
    if (!m_dirty)
        return;
    m_linesBefore.resize(m_chunks.size() + 1);
    qint64 lines = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        m_linesBefore[i] = lines;
        lines += m_chunks[i].Lines;
    }
    m_linesBefore[m_chunks.size()] = lines;
    m_dirty = false;
}

qsizetype TPlusLineMap::Lines() const
{
    if (m_identity)
        return m_paragraphs;
    Refresh();
    return m_linesBefore.back();
}

std::pair<size_t, qsizetype> TPlusLineMap::Locate(qsizetype par) const
{
    RefreshPars();
    // The final total is left out of the search, so a par at or past the end lands in the last
    // chunk with an index beyond its counts; callers that read the count keep par below
    // m_paragraphs. With totals 0, 512, 600, par 520 gives chunk 1 and index 8.
    const auto it = std::upper_bound(m_parsBefore.begin(), m_parsBefore.end() - 1, par);
    const size_t chunk = size_t(it - m_parsBefore.begin()) - 1;
    return {chunk, par - m_parsBefore[chunk]};
}

qsizetype TPlusLineMap::LineOf(qsizetype par) const
{
    if (m_identity)
        return std::clamp<qsizetype>(par, 0, m_paragraphs);
    // Past the end the answer is the line after the last one, as in identity mode, where the clamp
    // lets par equal the paragraph count.
    if (par >= m_paragraphs)
        return Lines();
    Refresh();
    const auto [chunk, index] = Locate(std::max<qsizetype>(par, 0));
    qint64 line = m_linesBefore[chunk];
    const std::vector<qint32>& counts = m_chunks[chunk].Counts;
    for (qsizetype i = 0; i < index; ++i)
        line += Value(counts[size_t(i)]);
    return line;
}

std::pair<qsizetype, int> TPlusLineMap::ParOf(qsizetype line) const
{
    if (m_identity)
        return {std::clamp<qsizetype>(line, 0, m_paragraphs - 1), 0};
    Refresh();
    const qint64 total = m_linesBefore.back();
    if (line >= total) {
        // The last paragraph that has a line, on its last line.
        for (qsizetype par = m_paragraphs - 1; par > 0; --par)
            if (const int count = Count(par); count > 0)
                return {par, count - 1};
        // With every paragraph hidden, Count(0) - 1 would be -1, so the index is held at 0.
        return {0, std::max(Count(0) - 1, 0)};
    }
    line = std::max<qsizetype>(line, 0);
    const auto it = std::upper_bound(m_linesBefore.begin(), m_linesBefore.end() - 1, qint64(line));
    size_t chunk = size_t(it - m_linesBefore.begin()) - 1;
    // Chunks of hidden paragraphs hold no lines; step past them.
    while (m_chunks[chunk].Lines == 0 || m_linesBefore[chunk + 1] <= line)
        ++chunk;
    qint64 at = m_linesBefore[chunk];
    const std::vector<qint32>& counts = m_chunks[chunk].Counts;
    for (size_t i = 0; i < counts.size(); ++i) {
        const int count = Value(counts[i]);
        if (line < at + count)
            return {m_parsBefore[chunk] + qsizetype(i), int(line - at)};
        at += count;
    }
    return {m_parsBefore[chunk + 1] - 1, 0}; // not reached: the chunk holds the line
}

int TPlusLineMap::Count(qsizetype par) const
{
    if (m_identity)
        return 1;
    const auto [chunk, index] = Locate(par);
    return Value(m_chunks[chunk].Counts[size_t(index)]);
}

bool TPlusLineMap::Exact(qsizetype par) const
{
    if (m_identity)
        return true;
    const auto [chunk, index] = Locate(par);
    return m_chunks[chunk].Counts[size_t(index)] >= 0;
}

void TPlusLineMap::Set(qsizetype par, int count, bool exact)
{
    if (m_identity || par < 0 || par >= m_paragraphs)
        return;
    const auto [chunk, index] = Locate(par);
    qint32& entry = m_chunks[chunk].Counts[size_t(index)];
    // An estimate is stored as at least one line, because a stored 0 reads as exact and hidden.
    // Three estimated lines become -3.
    const qint32 value = exact ? count : -std::max(count, 1);
    if (entry == value)
        return;
    // The sum holds magnitudes: going from -3 to an exact 4 adds 1, while going from -3 to an
    // exact 3 leaves it as it was.
    m_chunks[chunk].Lines += Value(value) - Value(entry);
    entry = value;
    m_dirty = true; // paragraph totals stay
}

void TPlusLineMap::Split(size_t chunk)
{
    // Into pieces of kChunk, however large the chunk grew.
    std::vector<qint32> counts = std::move(m_chunks[chunk].Counts);
    std::vector<TChunk> pieces;
    // 1300 entries become pieces of 512, 512 and 276, each with its own line sum.
    for (size_t at = 0; at < counts.size(); at += size_t(kChunk)) {
        TChunk piece;
        piece.Counts.assign(counts.begin() + qsizetype(at),
                            counts.begin() + qsizetype(std::min(counts.size(), at + size_t(kChunk))));
        for (qint32 entry : piece.Counts)
            piece.Lines += Value(entry);
        pieces.push_back(std::move(piece));
    }
    m_chunks.erase(m_chunks.begin() + qsizetype(chunk));
    m_chunks.insert(m_chunks.begin() + qsizetype(chunk), std::make_move_iterator(pieces.begin()),
                    std::make_move_iterator(pieces.end()));
    m_parsDirty = true;
    m_dirty = true;
}

void TPlusLineMap::Replace(qsizetype par, qsizetype removed, qsizetype inserted)
{
    m_paragraphs += inserted - removed;
    if (m_identity)
        return;
    if (removed > 0) {
        // The first chunk loses its tail from par on, whole chunks go at
        // once, the last one loses its head.
        auto [chunk, index] = Locate(par);
        // These two bound the chunks that go as a whole. They are erased after the loop, so that
        // the chunk numbers stay good while it runs.
        size_t firstWhole = chunk;
        size_t endWhole = chunk;
        while (removed > 0 && chunk < m_chunks.size()) {
            std::vector<qint32>& counts = m_chunks[chunk].Counts;
            const qsizetype take = std::min<qsizetype>(removed, qsizetype(counts.size()) - index);
            if (index == 0 && take == qsizetype(counts.size())) {
                // When the cut starts part way into chunk 2, chunk 3 is the first to go whole and
                // moves the start here; chunk 4 then finds endWhole equal to its own number and
                // only extends the range.
                if (endWhole != chunk)
                    firstWhole = chunk;
                endWhole = chunk + 1;
            } else {
                for (qsizetype i = index; i < index + take; ++i)
                    m_chunks[chunk].Lines -= Value(counts[size_t(i)]);
                counts.erase(counts.begin() + index, counts.begin() + index + take);
            }
            removed -= take;
            ++chunk;
            index = 0;
        }
        if (endWhole > firstWhole)
            m_chunks.erase(m_chunks.begin() + qsizetype(firstWhole), m_chunks.begin() + qsizetype(endWhole));
        // The insertion below needs a chunk to put its counts in, even after the whole text was
        // removed.
        if (m_chunks.empty())
            m_chunks.emplace_back();
        m_dirty = true;
        m_parsDirty = true;
    }
    if (inserted > 0) {
        // Into the chunk that holds par, or the last one when par is the end.
        RefreshPars();
        size_t chunk;
        qsizetype index;
        if (par >= m_parsBefore.back()) {
            chunk = m_chunks.size() - 1;
            index = qsizetype(m_chunks[chunk].Counts.size());
        } else {
            std::tie(chunk, index) = Locate(par);
        }
        std::vector<qint32>& counts = m_chunks[chunk].Counts;
        // Each new entry is an estimate of one line, which is why the chunk's sum grows by exactly
        // the number inserted.
        counts.insert(counts.begin() + index, size_t(inserted), -1);
        m_chunks[chunk].Lines += inserted;
        if (m_chunks[chunk].Counts.size() > size_t(2 * kChunk))
            Split(chunk);
        m_dirty = true;
        m_parsDirty = true;
    }
    // Chunks emptied by the removal go, as long as one is left.
    if (m_chunks.size() > 1) {
        const auto empty = std::remove_if(m_chunks.begin(), m_chunks.end(), [](const TChunk& c) { return c.Counts.empty(); });
        // A result of begin() means that no chunk holds a count; nothing is erased then, so the
        // list does not become empty.
        if (empty != m_chunks.begin() && empty != m_chunks.end()) {
            m_chunks.erase(empty, m_chunks.end());
            m_parsDirty = true;
            m_dirty = true;
        }
    }
}

qsizetype TPlusLineMap::NextEstimate(qsizetype par) const
{
    if (m_identity || par >= m_paragraphs)
        return -1;
    auto [chunk, index] = Locate(std::max<qsizetype>(par, 0));
    // Only the first chunk is entered part way; later ones start at index 0. Locate has brought
    // m_parsBefore up to date, which turns the place found back into a paragraph number.
    for (; chunk < m_chunks.size(); ++chunk, index = 0) {
        const std::vector<qint32>& counts = m_chunks[chunk].Counts;
        for (size_t i = size_t(index); i < counts.size(); ++i)
            if (counts[i] < 0)
                return m_parsBefore[chunk] + qsizetype(i);
    }
    return -1;
}
