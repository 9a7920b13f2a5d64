#pragma once
// The slices of one very long paragraph under word wrap.
//
// Shaping a whole minified file to show its first screen takes seconds, and a
// keystroke would shape it again. So a long paragraph is cut into slices of a
// few thousand columns, each laid out on its own as if it began a line: a
// slice's line count is exact once it has been laid out and an estimate until
// then, and the paragraph's display lines are the slices' lines one after the
// other. The cuts fall after a blank or a punctuation mark where one is near,
// never inside a surrogate pair or before a combining mark; the text itself is
// never touched.
//
// An edit inside the paragraph re-cuts only the slices it touches and moves
// the later ones by its length, so their counts stay exact.

#include <QStringView>
#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

class TPlusWrapSlices
{
public:
    // The nominal slice: long enough that cuts are rare on screen, short
    // enough that laying one out fits in a keystroke.
    static constexpr qsizetype kSlice = 8192;

    // Cuts text anew; perLine is the estimated number of columns a display
    // line holds.
    void Build(QStringView text, qsizetype perLine);

    qsizetype Length() const { return m_length; }
    size_t Count() const { return m_starts.size(); }
    qsizetype Start(size_t slice) const { return m_starts[slice]; }
    qsizetype End(size_t slice) const { return slice + 1 < m_starts.size() ? m_starts[slice + 1] : m_length; }
    int Lines(size_t slice) const { return m_counts[slice] < 0 ? -m_counts[slice] : m_counts[slice]; }
    bool Exact(size_t slice) const { return m_counts[slice] >= 0; }
    bool AllExact() const { return m_estimated == 0; }
    void SetLines(size_t slice, int lines, bool exact);
    // The display lines of the whole paragraph, and those before a slice.
    qint64 Total() const;
    qint64 Before(size_t slice) const;

    // The slice a column lies in: a column at a cut belongs to the slice that
    // starts there; the paragraph's end to the last one.
    size_t SliceOfCol(qsizetype col) const;
    // The slice holding the paragraph's display line `sub`, and the line's
    // index inside it. Lines past the end give the last slice's last line.
    std::pair<size_t, int> SliceOfSub(qint64 sub) const;
    // The first slice at or after `from` whose count is an estimate, or -1.
    qsizetype NextEstimate(size_t from) const;

    // The static format codes' parity of one slice's own text; 0xFF unknown.
    std::uint8_t Parity(size_t slice) const { return m_parity[slice]; }
    void SetParity(size_t slice, std::uint8_t parity) { m_parity[slice] = parity; }

    // Columns [from, oldEnd) of the paragraph became newText (the paragraph's
    // text after the edit is `text`). The slices from `first` on, `removed` of
    // them, were replaced by `inserted` new ones; later slices moved by
    // newEnd - oldEnd columns and kept their counts.
    struct TEditResult {
        size_t First = 0;
        size_t Removed = 0;
        size_t Inserted = 0;
        qsizetype Delta = 0;
    };
    TEditResult Edit(QStringView text, qsizetype from, qsizetype oldEnd, qsizetype newEnd, qsizetype perLine);

    // Where to cut near `nominal` (between lowest and nominal when a good
    // place is there).
    static qsizetype CutNear(QStringView text, qsizetype lowest, qsizetype nominal);

private:
    // Cuts [from, to) of text into slices appended to the lists.
    void CutRange(QStringView text, qsizetype from, qsizetype to, qsizetype perLine, std::vector<qsizetype>& starts,
                  std::vector<qint32>& counts) const;
    void RefreshBefore() const;

    std::vector<qsizetype> m_starts{0};
    std::vector<qint32> m_counts{-1}; // < 0: an estimate of -value lines
    std::vector<std::uint8_t> m_parity{0xFF};
    qsizetype m_length = 0;
    size_t m_estimated = 1;
    mutable std::vector<qint64> m_before; // lines before each slice, and the total last
    mutable bool m_dirty = true;
};
