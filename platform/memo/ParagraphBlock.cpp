#include "platform/memo/ParagraphBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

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
    if (target.empty())
        target.assign(size_t(targetCount), T{});
    target.insert(target.end(), values.begin() + first, values.begin() + end);
}

} // namespace

TParagraphBlock::TParagraphBlock(const TParagraphBlock& other)
    : m_text(other.m_text),
      m_starts(other.m_starts),
      m_states(other.m_states),
      m_folds(other.m_folds),
      m_flags(other.m_flags),
      m_extras(other.m_extras)
{
}

TPlusPos TParagraphBlock::PositionAt(qsizetype local, int breakLength) const
{
    // The last paragraph whose start (start + index * breakLength) is <= local.
    qsizetype lo = 0;
    qsizetype hi = Count() - 1;
    while (lo < hi) {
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

void TParagraphBlock::ReplaceInParagraph(qsizetype i, qsizetype col, qsizetype count, QStringView text)
{
    const qsizetype delta = text.size() - count;
    if (Units() + delta > kMaxBlockUnits)
        throw std::length_error("paragraph block too large");
    const size_t at = size_t(m_starts[size_t(i)] + col);
    if (delta > 0) {
        // Grow by an eighth more than asked, so that typing does not copy the
        // block on every character, without doubling as a vector would.
        const size_t needed = m_text.size() + size_t(delta);
        if (needed > m_text.capacity())
            m_text.reserve(needed + needed / 8 + 64);
        m_text.insert(m_text.begin() + qsizetype(at + size_t(count)), size_t(delta), u'\0');
    } else if (delta < 0) {
        m_text.erase(m_text.begin() + qsizetype(at + size_t(text.size())),
                     m_text.begin() + qsizetype(at + size_t(count)));
    }
    if (!text.isEmpty())
        std::memcpy(m_text.data() + at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    if (delta != 0)
        for (size_t j = size_t(i) + 1; j < m_starts.size(); ++j)
            m_starts[j] = quint32(qint64(m_starts[j]) + delta);
}

qsizetype TParagraphBlock::HeapBytes() const
{
    return VectorBytes(m_text) + VectorBytes(m_starts) + VectorBytes(m_states) + VectorBytes(m_folds) +
           VectorBytes(m_flags) + VectorBytes(m_extras);
}

bool TParagraphBlock::CheckInvariants() const
{
    if (m_starts.empty() || m_starts.front() != 0 || qsizetype(m_starts.back()) != Units())
        return false;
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

TBlockWriter::TBlockWriter(qsizetype flushUnits, qsizetype flushPars)
    : m_flushUnits(std::max<qsizetype>(flushUnits, 1)), m_flushPars(std::max<qsizetype>(flushPars, 1))
{
    m_block.m_text.reserve(size_t(std::min<qsizetype>(m_flushUnits, 1 << 16)) + 1024);
}

void TBlockWriter::Append(QStringView text)
{
    if (Units() + text.size() > kMaxBlockUnits)
        throw std::length_error("paragraph too large");
    m_block.m_text.insert(m_block.m_text.end(), text.utf16(), text.utf16() + text.size());
}

void TBlockWriter::EndParagraph(const TParSlots& data)
{
    m_block.m_starts.push_back(quint32(Units()));
    const size_t count = size_t(m_block.Count());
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
        // As many paragraphs as fit before the block is full, at least one.
        const qsizetype roomPars = std::max<qsizetype>(m_flushPars - m_block.Count(), 1);
        qsizetype last = std::min(end, first + roomPars);
        const qsizetype roomUnits = m_flushUnits - Units();
        if (source.Start(last) - source.Start(first) > roomUnits) {
            // The first paragraph that reaches the limit closes the block.
            const auto begin = source.m_starts.begin();
            last = qsizetype(std::lower_bound(begin + first + 1, begin + last,
                                              quint32(source.Start(first) + std::max<qsizetype>(roomUnits, 0))) -
                             begin);
            last = std::max(last, first + 1);
        }
        const qsizetype from = source.Start(first);
        const qsizetype units = source.Start(last) - from;
        if (Units() + units > kMaxBlockUnits)
            throw std::length_error("paragraph block too large");
        const qsizetype count = m_block.Count();
        const qint64 shift = qint64(Units()) - from;
        m_block.m_text.insert(m_block.m_text.end(), source.m_text.begin() + from, source.m_text.begin() + from + units);
        for (qsizetype j = first + 1; j <= last; ++j)
            m_block.m_starts.push_back(quint32(qint64(source.m_starts[size_t(j)]) + shift));
        AppendDense(m_block.m_states, count, source.m_states, first, last);
        AppendDense(m_block.m_folds, count, source.m_folds, first, last);
        AppendDense(m_block.m_flags, count, source.m_flags, first, last);
        for (const TParagraphBlock::TExtra& e : source.m_extras)
            if (qsizetype(e.Index) >= first && qsizetype(e.Index) < last)
                m_block.m_extras.push_back({quint32(qsizetype(e.Index) - first + count), e.Attributes});
        first = last;
        FlushIfFull();
    }
}

void TBlockWriter::FlushIfFull()
{
    if (Units() >= m_flushUnits || m_block.Count() >= m_flushPars)
        Flush();
}

void TBlockWriter::Flush()
{
    if (m_block.Count() == 0)
        return;
    // The copy allocates exactly what the block holds; the scratch keeps its
    // storage for the next block.
    m_done.emplace_back(new TParagraphBlock(m_block));
    ResetBlock();
}

void TBlockWriter::Clear()
{
    ResetBlock();
    m_done.clear();
}

void TBlockWriter::ResetBlock()
{
    m_block.m_text.clear();
    m_block.m_starts.assign(1, 0);
    m_block.m_states.clear();
    m_block.m_folds.clear();
    m_block.m_flags.clear();
    m_block.m_extras.clear();
}

std::vector<TBlockRef> TBlockWriter::Finish()
{
    m_block.m_text.resize(size_t(m_block.m_starts.back()));
    Flush();
    return std::move(m_done);
}
