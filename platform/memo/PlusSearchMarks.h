#pragma once
// The hits of a search as the view shows them over the text: ranges kept
// beside the document, never in it, so that they reach neither the file nor
// the undo history, the clipboard, printing or an export.
//
// A search over a large file can leave many of them, and edits come one
// paragraph at a time (a replace-all of many hits announces one edit per
// paragraph), so nothing here walks the whole list on an edit: a range an
// edit touches is emptied where it lies (empty ranges are dropped now and
// then), and a shift of paragraphs below an edit is kept pending for the
// ranges after it until a later edit needs them settled.

#include "platform/memo/PlusEdit.h"
#include "platform/memo/PlusTypes.h"

#include <utility>
#include <vector>

struct TPlusSearchMark {
    TPlusPos Start;
    TPlusPos End;

    bool Empty() const { return !(Start < End); }
    friend bool operator==(const TPlusSearchMark&, const TPlusSearchMark&) = default;
};

class TPlusSearchMarks
{
public:
    // Ranges in any order; empty ones and those that overlap one before them
    // are left out.
    void Assign(std::vector<TPlusSearchMark> marks);
    void Clear();
    bool Empty() const { return m_live == 0; }
    // The ranges that still mark text, in order.
    std::vector<TPlusSearchMark> Marks() const;

    // The columns [first, second) of paragraph par (of length `length`) that
    // ranges cover, in order; a range beyond the paragraph's end is cut at it.
    std::vector<std::pair<qsizetype, qsizetype>> InParagraph(qsizetype par, qsizetype length) const;

    // The text changed: ranges before the edit stay, ranges it touches go,
    // ranges after it move with their text.
    void Edited(const TPlusEdit& edit);

private:
    qsizetype Shift(size_t k) const { return k >= m_shiftFrom ? m_shift : 0; }
    TPlusSearchMark At(size_t k) const;
    void Put(size_t k, TPlusSearchMark mark);
    // Every range from index k on moves by lines paragraphs.
    void ShiftParagraphs(size_t k, qsizetype lines);
    void Compact();

    // Sorted, apart; each stored with the pending shift left out.
    std::vector<TPlusSearchMark> m_marks;
    size_t m_live = 0; // not emptied
    // Ranges from this index on lie m_shift paragraphs further than stored.
    size_t m_shiftFrom = 0;
    qsizetype m_shift = 0;
};
