#pragma once
// The paragraphs of a document in copy-on-write blocks, with the running
// totals that turn paragraphs and offsets into blocks in O(log blocks).
//
// Line breaks are never stored: an offset counts each break with the length
// the caller passes, so switching the document's line break touches nothing.
// The offset of (par, col) is unitsBefore(par) + par * breakLength + col; that
// key grows with par, so one search serves both directions. Every change goes
// through Replace(), which keeps blocks between the limits below. There is
// always at least one paragraph.
//
// Not thread-safe: the buffer belongs to one thread. Copies share blocks, so a
// copy handed to another thread is an independent, unchanging text there.

#include "platform/memo/BlockIndex.h"
#include "platform/memo/ParagraphBlock.h"
#include "platform/memo/PlusTypes.h"

#include <QString>
#include <QStringView>

#include <vector>

struct TBlockLimits {
    qsizetype TargetUnits = 16384; // a new block is closed once it holds this much text ...
    qsizetype TargetPars = 1024; // ... or this many paragraphs
    qsizetype MaxUnits = 32768; // an edited block above either maximum is split
    qsizetype MaxPars = 2048;
    qsizetype MinUnits = 2048; // an edited block below both minimums joins a neighbour
    qsizetype MinPars = 128;
};

class TParagraphBuffer
{
public:
    explicit TParagraphBuffer(const TBlockLimits& limits = {});
    // Takes blocks a writer made; no blocks makes one empty paragraph.
    TParagraphBuffer(std::vector<TBlockRef> blocks, const TBlockLimits& limits = {});

    qsizetype ParagraphCount() const { return m_count; }
    // The paragraph lengths summed: the text without its breaks.
    qsizetype Units() const { return m_units; }
    qsizetype TextLength(int breakLength) const { return m_units + (m_count - 1) * breakLength; }

    // Valid until the next change of the buffer.
    QStringView ParagraphView(qsizetype par) const;
    qsizetype ParagraphLength(qsizetype par) const;

    // A column past the paragraph end counts as its end.
    qsizetype OffsetOf(TPlusPos pos, int breakLength) const;
    // Offsets are clamped to the text; one inside a break is the end of the
    // paragraph before it.
    TPlusPos PositionOf(qsizetype offset, int breakLength) const;

    // The style bits that the inline format codes before paragraph par toggle
    // an odd number of times: the format state at its start. O(blocks).
    quint8 CodeParityBefore(qsizetype par) const;

    // One slot of a paragraph, read with a reader of its block, as in
    // ReadSlot(par, &TParagraphBlock::State).
    template <class Value>
    Value ReadSlot(qsizetype par, Value (TParagraphBlock::*read)(qsizetype) const) const
    {
        const TLoc loc = Locate(par);
        return (m_blocks[size_t(loc.Block)].get()->*read)(loc.Index);
    }
    // Changes one slot when the value differs; a block a snapshot holds is
    // copied first.
    template <class Value, class Arg>
    void WriteSlot(qsizetype par, const Value& value, Value (TParagraphBlock::*read)(qsizetype) const,
                   void (TParagraphBlock::*write)(qsizetype, Arg))
    {
        const TLoc loc = Locate(par);
        if (!((m_blocks[size_t(loc.Block)].get()->*read)(loc.Index) == value))
            (m_blocks[size_t(loc.Block)].Mutable().*write)(loc.Index, value);
    }

    // Replaces the text from `from` to `to` (valid positions, from <= to) by
    // the paragraphs in pieces (at least one; the first joins the text before
    // `from`, the last the text after `to`). The slots of the paragraph that
    // survives the change go with it: with identityFromEnd those of to.Par to
    // the last new paragraph, else those of from.Par to the first. The first
    // new paragraph keeps the highlighter state of from.Par, since the text
    // before it did not change; the other new paragraphs start unknown.
    void Replace(TPlusPos from, TPlusPos to, const std::vector<QStringView>& pieces, bool identityFromEnd);
    // The same with the new paragraphs already written into the blocks of
    // text (with this buffer's limits, as a TBlockWriter writes them; on
    // another thread, say): only its first and last block are written again,
    // with the paragraphs they join; the blocks between are taken over as
    // they are, so a large text costs O(blocks), not a copy of it.
    void ReplaceWithBlocks(TPlusPos from, TPlusPos to, TParagraphBuffer&& text, bool identityFromEnd);
    // Many replacements within paragraphs, in ascending order and apart,
    // positions as the text is before them: each block is written once, and
    // every paragraph keeps its slots.
    void ReplaceSpans(const std::vector<TPlusSpanEdit>& edits);

    // Calls visit(par, text) for par = first, first + 1, ... (or first,
    // first - 1, ... for VisitBackward) until it returns false.
    template <class Visit>
    void VisitForward(qsizetype first, Visit&& visit) const;
    template <class Visit>
    void VisitBackward(qsizetype first, Visit&& visit) const;

    // Every paragraph back to default slots, as a buffer the builder wrote
    // has; the text stays as it is.
    void ClearSlots();
    // The end of the last paragraph.
    TPlusPos EndPos() const { return {m_count - 1, ParagraphLength(m_count - 1)}; }

    const std::vector<TBlockRef>& Blocks() const { return m_blocks; }
    // The blocks that hold paragraphs first..last, shared, not copied, as a
    // buffer of their own; blockFirstPar is the paragraph its paragraph 0 is
    // here. A change made here afterwards leaves that buffer as it is.
    TParagraphBuffer ShareBlocks(qsizetype first, qsizetype last, qsizetype& blockFirstPar) const;
    const TBlockLimits& Limits() const { return m_limits; }

    // The heap the blocks hold, for memory checks.
    qsizetype HeapBytes() const;
    // Block sizes and totals agree, no block is empty; for tests.
    bool CheckInvariants() const;

private:
    struct TLoc {
        qsizetype Block;
        qsizetype Index;
        qsizetype FirstPar; // of the block
        qsizetype UnitsBefore; // in the blocks before it
    };

    TLoc Locate(qsizetype par) const;
    void RewriteRange(const TLoc& a, const TLoc& b, TPlusPos from, TPlusPos to,
                      const std::vector<QStringView>& pieces, bool identityFromEnd);
    void Reflow(qsizetype first, qsizetype last);
    void TidyBlock(qsizetype block);
    bool IsSmall(qsizetype units, qsizetype pars) const;
    void Splice(qsizetype first, qsizetype last, std::vector<TBlockRef> blocks);
    void RebuildIndex();

    std::vector<TBlockRef> m_blocks;
    TBlockIndex m_index;
    qsizetype m_count = 0;
    qsizetype m_units = 0;
    TBlockLimits m_limits;
    // The block of the last lookup: painting and scanning go paragraph by
    // paragraph, which then costs no search.
    mutable TLoc m_last{-1, 0, 0, 0};
};

template <class Visit>
void TParagraphBuffer::VisitForward(qsizetype first, Visit&& visit) const
{
    if (first < 0 || first >= m_count)
        return;
    const TLoc loc = Locate(first);
    qsizetype par = first;
    for (size_t b = size_t(loc.Block); b < m_blocks.size(); ++b) {
        const TParagraphBlock& block = *m_blocks[b];
        for (qsizetype i = b == size_t(loc.Block) ? loc.Index : 0; i < block.Count(); ++i, ++par)
            if (!visit(par, block.Paragraph(i)))
                return;
    }
}

template <class Visit>
void TParagraphBuffer::VisitBackward(qsizetype first, Visit&& visit) const
{
    if (first < 0 || first >= m_count)
        return;
    const TLoc loc = Locate(first);
    qsizetype par = first;
    for (qsizetype b = loc.Block; b >= 0; --b) {
        const TParagraphBlock& block = *m_blocks[size_t(b)];
        for (qsizetype i = b == loc.Block ? loc.Index : block.Count() - 1; i >= 0; --i, --par)
            if (!visit(par, block.Paragraph(i)))
                return;
    }
}
