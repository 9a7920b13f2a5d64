/*
 * Edits the text and slots of one paragraph block, and writes runs of paragraphs into new blocks.
 * Both halves rest on m_starts, whose last entry is where the closed text ends, so text and starts
 * have to change together. In the writer, text gathers in m_block, closing a paragraph pushes a
 * start, and Flush turns the closed paragraphs into a shared block in m_done, which Finish hands
 * over. MakeRoom may itself flush, so block counts and offsets are read only after it.
 */
#include "platform/memo/ParagraphBlock.h"

#include "platform/memo/PlusStaticFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// m_starts stores offsets as quint32 and its last entry equals the block's size, so a block can
// hold no more units than that type can express.
constexpr qsizetype kMaxBlockUnits = std::numeric_limits<quint32>::max();

template <class T>
qsizetype VectorBytes(const std::vector<T>& values)
{
    return qsizetype(values.capacity() * sizeof(T));
}

// Appends values[first, end) of a dense slot array to target, which holds
// targetCount entries or none; either side may be empty, meaning all zero.
template <class T>
void AppendDense(std::vector<T>& target, qsizetype targetCount, const std::vector<T>& values, qsizetype first,
                 qsizetype end)
{
    if (values.empty()) {
        if (!target.empty())
            target.resize(size_t(targetCount + end - first), T{});
        return;
    }
    // The earlier paragraphs had no array because they were all zero; they get real zeros now, so
    // that the copied values land at their own paragraphs' indexes.
    if (target.empty())
        target.assign(size_t(targetCount), T{});
    target.insert(target.end(), values.begin() + first, values.begin() + end);
}

} // namespace

// m_refs is left out, so the count begins at 0 and the TBlockRef that takes the copy makes it 1.
// The text copy goes to the heap, so a copied block holds no region.
TParagraphBlock::TParagraphBlock(const TParagraphBlock& other)
    : m_text(other.m_text),
      m_starts(other.m_starts),
      m_states(other.m_states),
      m_folds(other.m_folds),
      m_flags(other.m_flags),
      m_extras(other.m_extras),
      m_codeParity(other.m_codeParity)
{
}

// Needs at least one paragraph. With paragraphs "abc" and "de" and a break of 2, the second starts
// at 3 + 2 = 5: local 5 gives {1, 0}, while local 4 lies inside the break and is cut back to {0,
// 3}.
TPlusPos TParagraphBlock::PositionAt(qsizetype local, int breakLength) const
{
    // The last paragraph whose start (start + index * breakLength) is <= local.
    qsizetype lo = 0;
    qsizetype hi = Count() - 1;
    while (lo < hi) {
        // Rounds up, since lo = mid would never advance with lo and hi one apart.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (Start(mid) + mid * breakLength <= local)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {lo, std::min(local - Start(lo) - lo * breakLength, Length(lo))};
}

TParAttributes TParagraphBlock::Attributes(qsizetype i) const
{
    const auto it = std::lower_bound(m_extras.begin(), m_extras.end(), quint32(i),
                                     [](const TExtra& e, quint32 index) { return e.Index < index; });
    return it != m_extras.end() && it->Index == quint32(i) ? it->Attributes : TParAttributes{};
}

TParSlots TParagraphBlock::Slots(qsizetype i) const
{
    return {State(i), Fold(i), Flags(i), Attributes(i)};
}

// Keeps m_extras sorted and free of default entries: setting defaults erases the entry, and a new
// one goes in where the search ended.
void TParagraphBlock::SetAttributes(qsizetype i, const TParAttributes& attributes)
{
    auto it = std::lower_bound(m_extras.begin(), m_extras.end(), quint32(i),
                               [](const TExtra& e, quint32 index) { return e.Index < index; });
    const bool present = it != m_extras.end() && it->Index == quint32(i);
    if (attributes.IsDefault()) {
        if (present)
            m_extras.erase(it);
    } else if (present) {
        it->Attributes = attributes;
    } else {
        m_extras.insert(it, TExtra{quint32(i), attributes});
    }
}

void TParagraphBlock::SetSlots(qsizetype i, const TParSlots& data)
{
    SetState(i, data.State);
    SetFold(i, data.Fold);
    SetFlags(i, data.Flags);
    SetAttributes(i, data.Attributes);
}

// An empty array reads as 0 for each paragraph and a missing extra as default attributes, so
// emptying the arrays is the whole reset.
void TParagraphBlock::ClearSlots()
{
    m_states = {};
    m_folds = {};
    m_flags = {};
    m_extras = {};
}

void TParagraphBlock::ReplaceInParagraph(qsizetype i, qsizetype col, qsizetype count, QStringView text)
{
    const qsizetype delta = text.size() - count;
    // Checked before anything changes, so a throw leaves the block as it was.
    if (Units() + delta > kMaxBlockUnits)
        throw std::length_error("paragraph block too large");
    const char16_t* at = m_text.Data() + m_starts[size_t(i)] + col;
    // Taken before the replacement, which overwrites these units and may move the storage that at
    // points into. The XOR below then takes out the old text's bits and puts in the new text's,
    // without a pass over the whole block.
    const quint8 removed = PlusCodeParity(at, count);
    m_text.Replace(m_starts[size_t(i)] + col, count, text.utf16(), text.size());
    m_codeParity ^= removed ^ PlusCodeParity(text);
    if (delta != 0)
        for (size_t j = size_t(i) + 1; j < m_starts.size(); ++j)
            m_starts[j] = quint32(qint64(m_starts[j]) + delta);
}

void TParagraphBlock::ReplaceSpans(const TPlusSpanEdit* edits, size_t count, qsizetype firstPar)
{
    qsizetype delta = 0;
    for (size_t k = 0; k < count; ++k)
        delta += edits[k].Text.size() - edits[k].Length;
    if (Units() + delta > kMaxBlockUnits)
        throw std::length_error("paragraph block too large");
    const char16_t* old = m_text.Data();
    TBlockText text;
    // The exact final size, so the appends below never have to grow the storage.
    text.Allocate(Units() + delta, nullptr);
    qsizetype copied = 0;
    for (size_t k = 0; k < count; ++k) {
        const TPlusSpanEdit& edit = edits[k];
        // Relies on m_starts still describing the old text; the starts are corrected only after
        // the last edit is copied.
        const qsizetype at = m_starts[size_t(edit.Par - firstPar)] + edit.Col;
        text.Append(old + copied, at - copied);
        text.Append(reinterpret_cast<const char16_t*>(edit.Text.utf16()), edit.Text.size());
        m_codeParity ^= PlusCodeParity(old + at, edit.Length) ^ PlusCodeParity(edit.Text);
        copied = at + edit.Length;
    }
    text.Append(old + copied, Units() - copied);
    m_text = std::move(text);
    // A paragraph starts later by what the replacements before it added.
    size_t k = 0;
    qsizetype shift = 0;
    // k only moves forward, which is why the edits must be in ascending order. With starts {0, 5,
    // 9}, an edit adding 2 in paragraph 0 and one removing 1 in paragraph 1, the starts become {0,
    // 7, 10}.
    for (size_t j = 1; j < m_starts.size(); ++j) {
        for (; k < count && edits[k].Par - firstPar < qsizetype(j); ++k)
            shift += edits[k].Text.size() - edits[k].Length;
        m_starts[j] = quint32(qint64(m_starts[j]) + shift);
    }
}

// Counts capacity rather than size, so room kept for growth is included.
qsizetype TParagraphBlock::HeapBytes() const
{
    return m_text.Bytes() + VectorBytes(m_starts) + VectorBytes(m_states) + VectorBytes(m_folds) +
           VectorBytes(m_flags) + VectorBytes(m_extras);
}

bool TParagraphBlock::CheckInvariants() const
{
    if (m_starts.empty() || m_starts.front() != 0 || qsizetype(m_starts.back()) != Units())
        return false;
    // Equal neighbours pass, as an empty paragraph starts where the next one does.
    if (!std::is_sorted(m_starts.begin(), m_starts.end()))
        return false;
    for (const auto* dense : {&m_states, &m_folds})
        if (!dense->empty() && qsizetype(dense->size()) != Count())
            return false;
    if (!m_flags.empty() && qsizetype(m_flags.size()) != Count())
        return false;
    for (size_t k = 0; k < m_extras.size(); ++k) {
        if (m_extras[k].Attributes.IsDefault() || qsizetype(m_extras[k].Index) >= Count())
            return false;
        if (k > 0 && m_extras[k - 1].Index >= m_extras[k].Index)
            return false;
    }
    return true;
}

// TBlockWriter

TBlockWriter::TBlockWriter(qsizetype flushUnits, qsizetype flushPars, qsizetype reserveUnits)
    : m_flushUnits(std::max<qsizetype>(flushUnits, 1)),
      m_flushPars(std::max<qsizetype>(flushPars, 1)),
      m_reserveUnits(reserveUnits > 0 ? reserveUnits : m_flushUnits)
{
}

TBlockWriter::~TBlockWriter() = default;

void TBlockWriter::UseArena()
{
    if (!m_arena)
        m_arena = std::make_unique<TTextArena>();
}

// An arena that comes too late, once storage is allocated or a block is done, is dropped along
// with its prepared regions; the writer then keeps the arena it has or makes an empty one.
void TBlockWriter::UseArena(std::unique_ptr<TTextArena> arena)
{
    if (!arena || m_block.m_text.Capacity() > 0 || !m_done.empty()) {
        UseArena();
        return;
    }
    m_arena = std::move(arena);
}

void TBlockWriter::MakeRoom(qsizetype units)
{
    TBlockText& text = m_block.m_text;
    if (Units() + units > kMaxBlockUnits)
        throw std::length_error("paragraph block too large");
    if (Units() + units <= text.Capacity())
        return;
    if (text.Capacity() == 0) {
        text.Allocate(std::max(m_reserveUnits, units), m_arena.get());
        return;
    }
    const qsizetype start = m_block.m_starts.back();
    // The test guarantees that the open text and the new units fit together in a fresh block of
    // m_reserveUnits. Without a closed paragraph there is nothing to flush, so the text grows
    // instead.
    if (m_block.Count() > 0 && OpenLength() + units <= m_reserveUnits) {
        // The open paragraph does not fit any more: it starts the next block.
        const std::vector<char16_t> open(text.Data() + start, text.Data() + text.Size());
        // The open text has to be copied out by now: Flush gives the storage behind the closed
        // text back, and the arena may carve the next block right over it.
        text.Truncate(start);
        Flush();
        m_block.m_text.Allocate(m_reserveUnits, m_arena.get());
        m_block.m_text.Append(open.data(), qsizetype(open.size()));
        return;
    }
    // A paragraph longer than a block grows where it is.
    text.Reserve(Units() + units, m_arena.get());
}

void TBlockWriter::AppendElsewhere(QStringView text)
{
    MakeRoom(text.size());
    m_block.m_text.Append(text.utf16(), text.size());
}

void TBlockWriter::PadSlots()
{
    const size_t count = size_t(m_block.Count());
    for (auto* dense : {&m_block.m_states, &m_block.m_folds})
        if (!dense->empty())
            dense->resize(count);
    if (!m_block.m_flags.empty())
        m_block.m_flags.resize(count);
}

void TBlockWriter::EndParagraph(const TParSlots& data)
{
    m_block.m_starts.push_back(quint32(Units()));
    const size_t count = size_t(m_block.Count());
    // An array appears with the first nonzero value, the earlier paragraphs filled with zeros:
    // State 7 on the third paragraph makes m_states {0, 0, 7}.
    auto setDense = [count](auto& values, auto value) {
        if (!values.empty() || value) {
            values.resize(count);
            values[count - 1] = value;
        }
    };
    setDense(m_block.m_states, data.State);
    setDense(m_block.m_folds, data.Fold);
    setDense(m_block.m_flags, data.Flags);
    if (!data.Attributes.IsDefault())
        m_block.m_extras.push_back({quint32(count - 1), data.Attributes});
    FlushIfFull();
}

void TBlockWriter::AppendRange(const TParagraphBlock& source, qsizetype first, qsizetype end)
{
    while (first < end) {
        // The paragraphs that still fit in this block.
        const qsizetype roomUnits = m_flushUnits - Units();
        qsizetype last = std::min(end, first + std::max<qsizetype>(m_flushPars - m_block.Count(), 0));
        const auto starts = source.m_starts.begin();
        // Finds the furthest paragraph boundary within the room left. With source starts {0, 40,
        // 90, 120} and 100 units free, the limit is 100 and last becomes 2, so paragraphs 0 and 1
        // go in; the third finds 10 units left and waits for the next block. The cap keeps the
        // limit within quint32.
        last = qsizetype(std::upper_bound(starts + first, starts + last + 1,
                                          quint32(std::min<qint64>(source.Start(first) + std::max<qsizetype>(roomUnits, 0),
                                                                   kMaxBlockUnits))) -
                         starts) -
               1;
        if (last == first) {
            if (m_block.Count() > 0) {
                Flush();
                continue;
            }
            last = first + 1; // a paragraph larger than a block has one of its own
        }
        const qsizetype from = source.Start(first);
        const qsizetype units = source.Start(last) - from;
        MakeRoom(units);
        // Read after MakeRoom, which may have closed the block and begun another, and before the
        // starts are pushed, since AppendDense needs the count without the new paragraphs.
        const qsizetype count = m_block.Count();
        // Signed, as the paragraphs may land at a lower offset than they had in source.
        const qint64 shift = qint64(Units()) - from;
        m_block.m_text.Append(source.m_text.Data() + from, units);
        for (qsizetype j = first + 1; j <= last; ++j)
            m_block.m_starts.push_back(quint32(qint64(source.m_starts[size_t(j)]) + shift));
        AppendDense(m_block.m_states, count, source.m_states, first, last);
        AppendDense(m_block.m_folds, count, source.m_folds, first, last);
        AppendDense(m_block.m_flags, count, source.m_flags, first, last);
        // Indexes are rebased from source to this block; they all come after the existing ones, so
        // the list stays sorted.
        for (const TParagraphBlock::TExtra& e : source.m_extras)
            if (qsizetype(e.Index) >= first && qsizetype(e.Index) < last)
                m_block.m_extras.push_back({quint32(qsizetype(e.Index) - first + count), e.Attributes});
        first = last;
        FlushIfFull();
    }
}

// Expects no open text behind the last start, as everything in m_text goes into the block. With no
// closed paragraph it does nothing and leaves the open text in place.
void TBlockWriter::Flush()
{
    if (m_block.Count() == 0)
        return;
    // The text moves into the block and gives back the room it did not use;
    // the other arrays are copied at their exact size, and the writer keeps
    // their storage for the next block.
    auto* block = new TParagraphBlock;
    // Owns the block from here on, so that it is freed if one of the copies below throws.
    TBlockRef done(block);
    block->m_text = std::move(m_block.m_text);
    block->m_text.Fit(m_arena.get());
    block->m_starts = m_block.m_starts;
    block->m_states = m_block.m_states;
    block->m_folds = m_block.m_folds;
    block->m_flags = m_block.m_flags;
    block->m_extras = m_block.m_extras;
    // Computed once over the finished text, as the writer's appends do not track it.
    block->m_codeParity = PlusCodeParity(block->m_text.Data(), block->Units());
    m_done.push_back(std::move(done));
    ResetBlock();
}

void TBlockWriter::Clear()
{
    ResetBlock();
    m_done.clear();
}

void TBlockWriter::ResetBlock()
{
    m_block.m_text = TBlockText();
    // The single 0 is the start of the open paragraph and stands for a count of 0.
    m_block.m_starts.assign(1, 0);
    m_block.m_states.clear();
    m_block.m_folds.clear();
    m_block.m_flags.clear();
    m_block.m_extras.clear();
}

std::vector<TBlockRef> TBlockWriter::Finish()
{
    m_block.m_text.Truncate(m_block.m_starts.back());
    Flush();
    // Still needed when Flush found no closed paragraph and returned early, leaving the allocated
    // storage in m_block.
    ResetBlock();
    return std::move(m_done);
}
