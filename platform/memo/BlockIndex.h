#pragma once
// Running totals over the blocks of a paragraph buffer: paragraphs and UTF-16
// units before each block, kept in two Fenwick trees so that a length change
// costs O(log blocks) and so does finding the block of a paragraph or offset.

#include <QtGlobal>

#include <vector>

class TBlockIndex
{
public:
    // Starts over with one (paragraphs, units) pair per block. Every block
    // holds at least one paragraph, which keeps the searches below exact.
    template <class Sizes>
    void Build(qsizetype blockCount, Sizes&& sizeOf)
    {
        m_pars.assign(size_t(blockCount) + 1, 0);
        m_units.assign(size_t(blockCount) + 1, 0);
        for (qsizetype b = 0; b < blockCount; ++b) {
            const auto [pars, units] = sizeOf(b);
            m_pars[size_t(b) + 1] += pars;
            m_units[size_t(b) + 1] += units;
            const qsizetype parent = (b + 1) + ((b + 1) & -(b + 1));
            if (parent <= blockCount) {
                m_pars[size_t(parent)] += m_pars[size_t(b) + 1];
                m_units[size_t(parent)] += m_units[size_t(b) + 1];
            }
        }
        m_top = 1;
        while (m_top * 2 <= blockCount)
            m_top *= 2;
    }

    qsizetype BlockCount() const { return qsizetype(m_pars.size()) - 1; }

    void Add(qsizetype block, qint64 pars, qint64 units)
    {
        for (qsizetype i = block + 1; i < qsizetype(m_pars.size()); i += i & -i) {
            m_pars[size_t(i)] += pars;
            m_units[size_t(i)] += units;
        }
    }

    // Paragraphs and units in the blocks before block.
    void Before(qsizetype block, qint64& pars, qint64& units) const
    {
        pars = 0;
        units = 0;
        for (qsizetype i = block; i > 0; i -= i & -i) {
            pars += m_pars[size_t(i)];
            units += m_units[size_t(i)];
        }
    }

    // The block that holds paragraph par, with the totals before it. par must
    // be below the paragraph count.
    qsizetype FindParagraph(qint64 par, qint64& parsBefore, qint64& unitsBefore) const
    {
        return Descend(par, 1, 0, parsBefore, unitsBefore);
    }

    // The block whose text, each paragraph counted with a break of breakLength
    // after it, holds offset; the last block for offsets at or past the end.
    qsizetype FindOffset(qint64 offset, int breakLength, qint64& parsBefore, qint64& unitsBefore) const
    {
        const qsizetype block = Descend(offset, breakLength, 1, parsBefore, unitsBefore);
        if (block < BlockCount())
            return block;
        Before(BlockCount() - 1, parsBefore, unitsBefore);
        return BlockCount() - 1;
    }

private:
    // The number of leading blocks whose weighted total (parWeight * pars +
    // unitWeight * units) stays at or below target: with every block weighing
    // at least one, that is the index of the block holding target.
    qsizetype Descend(qint64 target, qint64 parWeight, qint64 unitWeight, qint64& pars, qint64& units) const
    {
        qsizetype pos = 0;
        pars = 0;
        units = 0;
        const qsizetype n = BlockCount();
        for (qsizetype step = n > 0 ? m_top : 0; step > 0; step >>= 1) {
            const qsizetype next = pos + step;
            if (next > n)
                continue;
            const qint64 weight = m_pars[size_t(next)] * parWeight + m_units[size_t(next)] * unitWeight;
            if (weight <= target) {
                target -= weight;
                pars += m_pars[size_t(next)];
                units += m_units[size_t(next)];
                pos = next;
            }
        }
        return pos;
    }

    std::vector<qint64> m_pars{0}; // Fenwick trees, 1-based
    std::vector<qint64> m_units{0};
    qsizetype m_top = 0;
};
