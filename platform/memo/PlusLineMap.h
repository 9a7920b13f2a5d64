#pragma once
// Display lines <-> paragraphs. Every display line has the memo's one line
// height, so this map is all the geometry the view, the gutter and the fold
// bar need.
//
// While every paragraph is one line (no word wrap, nothing folded) the map is
// the identity and holds nothing. Otherwise each paragraph has a line count:
// 0 when hidden, its wrapped lines when laid out, an estimate until then. The
// counts are kept in chunks of a few hundred with each chunk's sums, so an
// edit costs O(chunk) and a lookup O(log chunks) after the chunk totals are
// brought up to date (O(chunks), once after a change).

#include <QtGlobal>

#include <utility>
#include <vector>

class TPlusLineMap
{
public:
    // The identity over this many paragraphs.
    void Reset(qsizetype paragraphs);
    bool IsIdentity() const { return m_identity; }
    // Explicit counts: entry() is called once for each paragraph in order and
    // gives its count, negated while it is only an estimate (of at least 1).
    template <class EntryOf>
    void Build(qsizetype paragraphs, EntryOf&& entry);

    qsizetype Paragraphs() const { return m_paragraphs; }
    qsizetype Lines() const;

    // The first display line of a paragraph; for a hidden paragraph the line
    // of the next visible one.
    qsizetype LineOf(qsizetype par) const;
    // The paragraph that display line `line` belongs to, and the line's index
    // inside it. Lines past the end give the last paragraph with a line.
    std::pair<qsizetype, int> ParOf(qsizetype line) const;

    int Count(qsizetype par) const;
    bool Exact(qsizetype par) const;
    // Only in explicit mode.
    void Set(qsizetype par, int count, bool exact);

    // `removed` paragraphs at par become `inserted` new ones, each of one
    // estimated line (in explicit mode).
    void Replace(qsizetype par, qsizetype removed, qsizetype inserted);

    // The first paragraph at or after par whose count is an estimate, or -1.
    qsizetype NextEstimate(qsizetype par) const;

private:
    static constexpr qsizetype kChunk = 512;

    struct TChunk {
        // >= 0: exact count; < 0: an estimate of -value lines.
        std::vector<qint32> Counts;
        qint64 Lines = 0;
    };

    static int Value(qint32 entry) { return entry < 0 ? -entry : entry; }
    std::pair<size_t, qsizetype> Locate(qsizetype par) const;
    // Brings the totals before each chunk up to date: the paragraph totals
    // change only when paragraphs come or go, the line totals with any count.
    void RefreshPars() const;
    void Refresh() const;
    void Split(size_t chunk);

    bool m_identity = true;
    qsizetype m_paragraphs = 1;
    std::vector<TChunk> m_chunks;
    // Lines and paragraphs before each chunk, valid while the flags are clear.
    mutable std::vector<qint64> m_linesBefore;
    mutable std::vector<qsizetype> m_parsBefore;
    mutable bool m_dirty = true; // line totals
    mutable bool m_parsDirty = true;
};

template <class EntryOf>
void TPlusLineMap::Build(qsizetype paragraphs, EntryOf&& entry)
{
    m_identity = false;
    m_paragraphs = paragraphs;
    m_chunks.clear();
    m_chunks.resize(size_t((paragraphs + kChunk - 1) / kChunk));
    qsizetype par = 0;
    for (TChunk& chunk : m_chunks) {
        const qsizetype count = std::min(kChunk, paragraphs - par);
        chunk.Counts.resize(size_t(count));
        qint64 lines = 0;
        for (qint32& value : chunk.Counts) {
            value = entry();
            lines += Value(value);
        }
        chunk.Lines = lines;
        par += count;
    }
    m_dirty = true;
    m_parsDirty = true;
}
