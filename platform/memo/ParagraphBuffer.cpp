/*
 * Keeps a document's paragraphs in a list of shared blocks and answers questions about paragraphs
 * and offsets by finding the block first, then asking it. Locate() turns a paragraph number into a
 * block and a place in it, from the cached m_last or by a search in m_index. An edit either
 * changes one block in place and corrects the totals, or writes new blocks and puts them in with
 * Splice(); TidyBlock() then splits or joins what left the limits. m_blocks, m_index, m_count and
 * m_units have to agree before the next lookup, and m_last must be dropped when block numbers
 * shift.
 */
#include "platform/memo/ParagraphBuffer.h"

#include "platform/memo/PlusStaticFormat.h"

#include <algorithm>
#include <limits>

namespace {

// RewriteRange() passes this as both targets when its result has to stay in a single block.
constexpr qsizetype kUnlimited = std::numeric_limits<qsizetype>::max() / 4;

} // namespace

TParagraphBuffer::TParagraphBuffer(const TBlockLimits& limits) : TParagraphBuffer({}, limits) {}

TParagraphBuffer::TParagraphBuffer(std::vector<TBlockRef> blocks, const TBlockLimits& limits)
    : m_blocks(std::move(blocks)), m_limits(limits)
{
    // Lookups and EndPos() rely on at least one paragraph, so an empty list becomes one block with
    // one empty paragraph.
    if (m_blocks.empty()) {
        TBlockWriter writer(1, 1);
        writer.EndParagraph();
        m_blocks = writer.Finish();
    }
    RebuildIndex();
}

void TParagraphBuffer::RebuildIndex()
{
    // Summed from the blocks themselves, so this is right after any change to the list, whatever
    // the totals held before.
    m_count = 0;
    m_units = 0;
    for (const TBlockRef& block : m_blocks) {
        m_count += block->Count();
        m_units += block->Units();
    }
    m_index.Build(qsizetype(m_blocks.size()), [this](qsizetype b) {
        return std::pair<qint64, qint64>(m_blocks[size_t(b)]->Count(), m_blocks[size_t(b)]->Units());
    });
    // The cached block number may now name another block or lie past the end.
    m_last.Block = -1;
}

// With blocks of 100 and 50 paragraphs, par 120 gives Block 1, Index 20 and FirstPar 100. Even
// this const lookup writes m_last, so two threads must not read one buffer at once.
TParagraphBuffer::TLoc TParagraphBuffer::Locate(qsizetype par) const
{
    Q_ASSERT(par >= 0 && par < m_count);
    // The test uses the block's present count, and FirstPar and UnitsBefore describe only what
    // lies before it. An edit inside the cached block therefore leaves the entry valid.
    if (m_last.Block >= 0 && par >= m_last.FirstPar &&
        par < m_last.FirstPar + m_blocks[size_t(m_last.Block)]->Count())
        return {m_last.Block, par - m_last.FirstPar, m_last.FirstPar, m_last.UnitsBefore};
    qint64 parsBefore = 0;
    qint64 unitsBefore = 0;
    const qsizetype block = m_index.FindParagraph(par, parsBefore, unitsBefore);
    // Index is stored as 0 because a hit works it out again from par.
    m_last = {block, 0, qsizetype(parsBefore), qsizetype(unitsBefore)};
    return {block, par - qsizetype(parsBefore), qsizetype(parsBefore), qsizetype(unitsBefore)};
}

// Needs first <= last. With blocks of 100 paragraphs, 120..230 shares blocks 1 and 2 and sets
// blockFirstPar to 100, so paragraph 120 is number 20 in the result.
TParagraphBuffer TParagraphBuffer::ShareBlocks(qsizetype first, qsizetype last, qsizetype& blockFirstPar) const
{
    const TLoc a = Locate(first);
    const TLoc b = Locate(last);
    blockFirstPar = a.FirstPar;
    return TParagraphBuffer(std::vector<TBlockRef>(m_blocks.begin() + a.Block, m_blocks.begin() + b.Block + 1),
                            m_limits);
}

QStringView TParagraphBuffer::ParagraphView(qsizetype par) const
{
    const TLoc loc = Locate(par);
    return m_blocks[size_t(loc.Block)]->Paragraph(loc.Index);
}

qsizetype TParagraphBuffer::ParagraphLength(qsizetype par) const
{
    const TLoc loc = Locate(par);
    return m_blocks[size_t(loc.Block)]->Length(loc.Index);
}

// For the paragraphs "ab" and "cde" and a break of 2, position (1, 1) gives 2 units before the
// paragraph, 2 for one break and 1 for the column: 5. Only the column is clamped; pos.Par must
// exist.
qsizetype TParagraphBuffer::OffsetOf(TPlusPos pos, int breakLength) const
{
    const TLoc loc = Locate(pos.Par);
    const TParagraphBlock& block = *m_blocks[size_t(loc.Block)];
    const qsizetype col = std::clamp<qsizetype>(pos.Col, 0, block.Length(loc.Index));
    return loc.UnitsBefore + block.Start(loc.Index) + pos.Par * breakLength + col;
}

TPlusPos TParagraphBuffer::PositionOf(qsizetype offset, int breakLength) const
{
    offset = std::clamp<qsizetype>(offset, 0, TextLength(breakLength));
    qint64 parsBefore = 0;
    qint64 unitsBefore = 0;
    // The break length goes into the search because the offset at which a block starts depends on
    // it: each paragraph before the block adds one break.
    const qsizetype b = m_index.FindOffset(offset, breakLength, parsBefore, unitsBefore);
    const TParagraphBlock& block = *m_blocks[size_t(b)];
    // The offset inside the block, still counting its own breaks. After 100 paragraphs with 4000
    // units and a break of 2 the block starts at 4200, so offset 4250 becomes 50.
    const qsizetype local = offset - qsizetype(unitsBefore) - qsizetype(parsBefore) * breakLength;
    const TPlusPos at = block.PositionAt(local, breakLength);
    return {qsizetype(parsBefore) + at.Par, at.Col};
}

// An edit that stays in one paragraph and brings no break is done in place; anything else writes
// the touched blocks again. Columns are used as they come, without the clamping OffsetOf() does.
void TParagraphBuffer::Replace(TPlusPos from, TPlusPos to, const std::vector<QStringView>& pieces,
                               bool identityFromEnd)
{
    Q_ASSERT(!pieces.empty() && from <= to && to.Par < m_count);
    const TLoc a = Locate(from.Par);
    if (from.Par == to.Par && pieces.size() == 1) {
        // Within one paragraph: the block changes in place.
        TParagraphBlock& block = m_blocks[size_t(a.Block)].Mutable();
        // Taken before the edit and applied to both totals after it: 3 units replaced by 5 give
        // +2. The paragraph count stays, hence the 0 passed to the index.
        const qsizetype delta = pieces[0].size() - (to.Col - from.Col);
        block.ReplaceInParagraph(a.Index, from.Col, to.Col - from.Col, pieces[0]);
        m_units += delta;
        m_index.Add(a.Block, 0, delta);
        TidyBlock(a.Block);
        return;
    }
    // Both places are found before anything changes, since RewriteRange() needs block numbers of
    // the old list.
    const TLoc b = Locate(to.Par);
    RewriteRange(a, b, from, to, pieces, identityFromEnd);
}

void TParagraphBuffer::ReplaceWithBlocks(TPlusPos from, TPlusPos to, TParagraphBuffer&& text, bool identityFromEnd)
{
    Q_ASSERT(from <= to && to.Par < m_count);
    std::vector<TBlockRef> middle = std::move(text.m_blocks);
    // Taking the blocks leaves text with totals that no longer match its list, so it is made a
    // valid buffer of one empty paragraph again.
    text = TParagraphBuffer(m_limits);
    // The first and the last block are written again in any case, so the longer way pays only from
    // three blocks on, when at least one can be taken over.
    if (middle.size() < 3) {
        // Nothing to take over between the two ends: an edit as any other.
        std::vector<QStringView> pieces;
        // These views point into blocks that middle keeps alive until Replace() returns.
        for (const TBlockRef& block : middle)
            for (qsizetype i = 0; i < block->Count(); ++i)
                pieces.push_back(block->Paragraph(i));
        if (pieces.empty())
            pieces.emplace_back();
        Replace(from, to, pieces, identityFromEnd);
        return;
    }
    const TLoc a = Locate(from.Par);
    const TLoc b = Locate(to.Par);
    // Hold the two blocks: the views below point into them.
    const TBlockRef first = m_blocks[size_t(a.Block)];
    const TBlockRef last = m_blocks[size_t(b.Block)];
    const QStringView head = first->Paragraph(a.Index).left(from.Col);
    const QStringView tail = last->Paragraph(b.Index).mid(to.Col);
    // As Replace() gives them: the surviving paragraph's slots to the first
    // new one (or with identityFromEnd to the last), the highlighter state
    // of from.Par to the first.
    const TParSlots identity = identityFromEnd ? last->Slots(b.Index) : first->Slots(a.Index);
    // The state is set apart from the other slots: the first new paragraph gets that of from.Par
    // even when the identity goes to the last one, which starts with state 0.
    TParSlots opened = identityFromEnd ? TParSlots{} : identity;
    opened.State = first->State(a.Index);
    TParSlots closed = identityFromEnd ? identity : TParSlots{};
    closed.State = 0;

    const TParagraphBlock& front = *middle.front();
    const TParagraphBlock& back = *middle.back();
    // The opening run holds the untouched paragraphs before from.Par, the head joined to the first
    // new paragraph, and the rest of the front block.
    TBlockWriter opening(m_limits.TargetUnits, m_limits.TargetPars);
    opening.AppendRange(*first, 0, a.Index);
    opening.Append(head);
    opening.Append(front.Paragraph(0));
    opening.EndParagraph(opened);
    opening.AppendRange(front, 1, front.Count());
    // The closing run mirrors it: the back block up to its last paragraph, that paragraph joined
    // to the tail, then what followed to.Par in its block.
    TBlockWriter closing(m_limits.TargetUnits, m_limits.TargetPars);
    closing.AppendRange(back, 0, back.Count() - 1);
    closing.Append(back.Paragraph(back.Count() - 1));
    closing.Append(tail);
    closing.EndParagraph(closed);
    closing.AppendRange(*last, b.Index + 1, last->Count());

    std::vector<TBlockRef> blocks = opening.Finish();
    // These marks count from a.Block. If opening makes 2 blocks, 3 are taken over and closing
    // makes 1, then openingEnd is 2, closingStart 5 and written 6, and places 5, 5, 1 and 0 are
    // tidied. A place that comes up twice does no harm, as TidyBlock() judges whatever block is
    // there by then.
    const qsizetype openingEnd = qsizetype(blocks.size());
    blocks.insert(blocks.end(), std::make_move_iterator(middle.begin() + 1), std::make_move_iterator(middle.end() - 1));
    const qsizetype closingStart = qsizetype(blocks.size());
    std::vector<TBlockRef> closingBlocks = closing.Finish();
    blocks.insert(blocks.end(), std::make_move_iterator(closingBlocks.begin()),
                  std::make_move_iterator(closingBlocks.end()));
    const qsizetype written = qsizetype(blocks.size());
    Splice(a.Block, b.Block, std::move(blocks));
    // Only the blocks written again can be out of bounds, each at one edge;
    // from the last back, so that a join leaves the places before it.
    for (const qsizetype block : {written - 1, closingStart, openingEnd - 1, qsizetype(0)})
        TidyBlock(a.Block + block);
}

void TParagraphBuffer::ReplaceSpans(const std::vector<TPlusSpanEdit>& edits)
{
    std::vector<qsizetype> touched;
    // Each round handles the edits of one block. Paragraph numbers hold throughout, because a span
    // edit adds or removes no paragraph.
    for (size_t i = 0; i < edits.size();) {
        const TLoc loc = Locate(edits[i].Par);
        const qsizetype end = loc.FirstPar + m_blocks[size_t(loc.Block)]->Count();
        size_t j = i;
        qsizetype delta = 0;
        // Only the upper bound is tested, so the edits must be in ascending order. For a block
        // with paragraphs 100..149, edits in 110, 149 and 150 put the first two in this round and
        // leave the third for the next.
        for (; j < edits.size() && edits[j].Par < end; ++j)
            delta += edits[j].Text.size() - edits[j].Length;
        // FirstPar goes along because the edits carry paragraph numbers of the whole buffer, while
        // the block counts from 0.
        m_blocks[size_t(loc.Block)].Mutable().ReplaceSpans(&edits[i], j - i, loc.FirstPar);
        m_units += delta;
        m_index.Add(loc.Block, 0, delta);
        m_last.Block = -1;
        touched.push_back(loc.Block);
        i = j;
    }
    // From the last block back: a split or a join changes only the indexes
    // of the blocks after it.
    for (auto it = touched.rbegin(); it != touched.rend(); ++it)
        TidyBlock(*it);
}

// Writes the blocks from a.Block to b.Block again with the edit in them: paragraphs before
// from.Par, the new ones, then those after to.Par. Blocks outside that range are not touched.
void TParagraphBuffer::RewriteRange(const TLoc& a, const TLoc& b, TPlusPos from, TPlusPos to,
                                    const std::vector<QStringView>& pieces, bool identityFromEnd)
{
    // Hold the two blocks: the views below point into them.
    const TBlockRef first = m_blocks[size_t(a.Block)];
    const TBlockRef last = m_blocks[size_t(b.Block)];
    const QStringView head = first->Paragraph(a.Index).left(from.Col);
    const QStringView tail = last->Paragraph(b.Index).mid(to.Col);

    // The size of the result, known before writing. b.Index + 1 may equal the block's count, so
    // Start() has to accept that and give the block's total.
    qsizetype units = first->Start(a.Index) + head.size() + tail.size() + last->Units() - last->Start(b.Index + 1);
    for (QStringView piece : pieces)
        units += piece.size();
    // With a.Index 2, three pieces, and b.Index 4 in a block of 10, this is 2 + 3 + 5 = 10
    // paragraphs.
    const qsizetype pars = a.Index + qsizetype(pieces.size()) + last->Count() - b.Index - 1;
    // Most edits leave one block that stays below the maximum; larger ones are
    // written in blocks of the target size.
    const bool single = units <= m_limits.MaxUnits && pars <= m_limits.MaxPars;
    // With the default limits a result of 20000 units stays one block, though it is over the
    // target of 16384; one of 40000 is written with the target sizes.
    TBlockWriter writer(single ? kUnlimited : m_limits.TargetUnits, single ? kUnlimited : m_limits.TargetPars,
                        single ? units : 0);

    writer.AppendRange(*first, 0, a.Index);
    const TParSlots identity = identityFromEnd ? last->Slots(b.Index) : first->Slots(a.Index);
    const quint32 startState = first->State(a.Index);
    const size_t k = pieces.size() - 1;
    const size_t target = identityFromEnd ? k : 0;
    // With a single piece j is both 0 and k, so head, piece and tail form one paragraph. With two
    // pieces, head joins the first and tail the second.
    for (size_t j = 0; j <= k; ++j) {
        if (j == 0)
            writer.Append(head);
        writer.Append(pieces[j]);
        if (j == k)
            writer.Append(tail);
        TParSlots data = j == target ? identity : TParSlots{};
        // Set after the identity is chosen, so the state of to.Par is not carried to the last new
        // paragraph.
        data.State = j == 0 ? startState : 0;
        writer.EndParagraph(data);
    }
    writer.AppendRange(*last, b.Index + 1, last->Count());
    std::vector<TBlockRef> blocks = writer.Finish();
    const qsizetype written = qsizetype(blocks.size());
    Splice(a.Block, b.Block, std::move(blocks));
    // Only the blocks at the two ends can be out of bounds: one edge of the
    // edit may have left a small remainder.
    TidyBlock(a.Block + written - 1);
    // The far end was tidied first, so a.Block is still a valid place here. With one block written
    // both ends are the same and one call is enough.
    if (written > 1)
        TidyBlock(a.Block);
}

void TParagraphBuffer::ClearSlots()
{
    // HasSlots() is asked first because Mutable() copies a block that a snapshot shares. Counts
    // and units stay, so neither the index nor m_last needs a change.
    for (TBlockRef& block : m_blocks)
        if (block->HasSlots())
            block.Mutable().ClearSlots();
}

// Both sizes must be low: with the default limits, 200 empty paragraphs are not small, nor is one
// paragraph of 5000 units.
bool TParagraphBuffer::IsSmall(qsizetype units, qsizetype pars) const
{
    return units < m_limits.MinUnits && pars < m_limits.MinPars;
}

// Splits a block that grew past the maximum, and joins one that shrank below
// the minimum with a neighbour when the two fit in one target-sized block.
void TParagraphBuffer::TidyBlock(qsizetype b)
{
    if (b < 0 || b >= qsizetype(m_blocks.size()))
        return;
    // Reflow() replaces this block and may free it, so the reference must not be used after such a
    // call.
    const TParagraphBlock& block = *m_blocks[size_t(b)];
    // Blocks hold whole paragraphs, so one that consists of a single paragraph stays as it is,
    // however long.
    if ((block.Units() > m_limits.MaxUnits || block.Count() > m_limits.MaxPars) && block.Count() > 1) {
        Reflow(b, b);
        return;
    }
    if (!IsSmall(block.Units(), block.Count()))
        return;
    // Measured against the target, not the maximum, so a joined block has room to grow before it
    // is split. By default, 1500 units join 14000 but not 15500.
    auto fits = [&](qsizetype other) {
        const TParagraphBlock& o = *m_blocks[size_t(other)];
        return block.Units() + o.Units() <= m_limits.TargetUnits && block.Count() + o.Count() <= m_limits.TargetPars;
    };
    // The following block is tried first. When neither neighbour fits, or there is none, the small
    // block simply stays.
    if (b + 1 < qsizetype(m_blocks.size()) && fits(b + 1))
        Reflow(b, b + 1);
    else if (b > 0 && fits(b - 1))
        Reflow(b - 1, b);
}

// Writes blocks first..last again with the target sizes: one block to split it, two neighbours to
// join them. The new blocks are complete before Splice() lets go of the old ones.
void TParagraphBuffer::Reflow(qsizetype first, qsizetype last)
{
    TBlockWriter writer(m_limits.TargetUnits, m_limits.TargetPars);
    for (qsizetype b = first; b <= last; ++b)
        writer.AppendRange(*m_blocks[size_t(b)], 0, m_blocks[size_t(b)]->Count());
    Splice(first, last, writer.Finish());
}

// Puts blocks in place of blocks first..last. When the number of blocks stays,
// the totals are corrected in place; otherwise they are rebuilt, which costs
// O(blocks) and happens only when blocks split or join.
void TParagraphBuffer::Splice(qsizetype first, qsizetype last, std::vector<TBlockRef> blocks)
{
    m_last.Block = -1;
    const qsizetype replaced = last - first + 1;
    if (qsizetype(blocks.size()) == replaced) {
        for (qsizetype i = 0; i < replaced; ++i) {
            TBlockRef& slot = m_blocks[size_t(first + i)];
            // The differences must be taken before the slot is overwritten: a block of 100
            // paragraphs replaced by one of 103 adds 3 to the index and to m_count.
            const qsizetype pars = blocks[size_t(i)]->Count() - slot->Count();
            const qsizetype units = blocks[size_t(i)]->Units() - slot->Units();
            m_index.Add(first + i, pars, units);
            m_count += pars;
            m_units += units;
            slot = std::move(blocks[size_t(i)]);
        }
        return;
    }
    // Here the blocks behind the range get new numbers, which adding differences to the index
    // cannot express.
    m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
    m_blocks.insert(m_blocks.begin() + first, std::make_move_iterator(blocks.begin()),
                    std::make_move_iterator(blocks.end()));
    RebuildIndex();
}

// A block shared with another buffer counts in full in both, so sums over several buffers can
// exceed the real use. The index is not included.
qsizetype TParagraphBuffer::HeapBytes() const
{
    qsizetype bytes = qsizetype(m_blocks.capacity() * sizeof(TBlockRef));
    for (const TBlockRef& block : m_blocks)
        bytes += qsizetype(sizeof(TParagraphBlock)) + block->HeapBytes();
    return bytes;
}

bool TParagraphBuffer::CheckInvariants() const
{
    if (m_blocks.empty() || m_index.BlockCount() != qsizetype(m_blocks.size()))
        return false;
    qsizetype count = 0;
    qsizetype units = 0;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const TParagraphBlock& block = *m_blocks[b];
        if (block.Count() < 1 || !block.CheckInvariants())
            return false;
        qint64 parsBefore = 0;
        qint64 unitsBefore = 0;
        // The index's sums before each block are compared with a plain running total, which finds
        // an entry that missed an edit.
        m_index.Before(qsizetype(b), parsBefore, unitsBefore);
        if (parsBefore != count || unitsBefore != units)
            return false;
        count += block.Count();
        units += block.Units();
    }
    return count == m_count && units == m_units;
}

// Parities combine by XOR, since a style toggled once in each of two blocks is off again.
quint8 TParagraphBuffer::CodeParityBefore(qsizetype par) const
{
    const TLoc loc = Locate(par);
    quint8 parity = 0;
    for (qsizetype b = 0; b < loc.Block; ++b)
        parity ^= m_blocks[size_t(b)]->CodeParity();
    const TParagraphBlock& block = *m_blocks[size_t(loc.Block)];
    // The block's paragraphs lie one after another without breaks, so a single scan from paragraph
    // 0 over Start() units covers those before par. For lengths 5 and 7 and index 2 that is 12
    // units.
    return parity ^ PlusCodeParity(block.Paragraph(0).utf16(), block.Start(loc.Index));
}
