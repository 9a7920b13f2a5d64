#pragma once
// The memo's plain search over a paragraph buffer.
//
// Without MatchCase both sides are compared upper-cased one UTF-16 unit at a
// time (QChar::toUpper), so a match has the length of the searched text. A
// searched text with line breaks matches across paragraphs: each of its
// breaks (CR LF, CR or LF) matches one paragraph break. With WholeWord the
// match must have a delimiter or a paragraph edge on both sides.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/PlusTypes.h"

#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TPlusFindOptions {
    bool Forward = true;
    bool MatchCase = false;
    bool WholeWord = false;
};

struct TPlusMatch {
    TPlusPos Start;
    TPlusPos End;
};

// Forward: the first match that starts at or after from. Backward: the last
// match that ends at or before from. No wrap-around; nullopt for none and for
// an empty text.
std::optional<TPlusMatch> PlusFind(const TParagraphBuffer& buffer, QStringView text, TPlusPos from,
                                   const TPlusFindOptions& options, const std::function<bool(QChar)>& isDelimiter);

// How a replace run that finds all its hits first goes, and how it ended.
struct TPlusReplaceRun {
    // Ends the run before a hit.
    std::function<bool(const TPlusMatch&)> Stop;
    // Called as the search goes on with the units searched so far, about
    // every 64K of them; false cancels the run.
    std::function<bool(qsizetype)> CarryOn;
    bool Stopped = false;
    bool Cancelled = false;
};

// The hits of a replace run, in its order. Not one block: a run of millions
// of hits never stands still while all found so far move to a larger one.
// Nor many small ones: tens of millions of hits are let go at the run's end
// as a few hundred blocks, not millions.
class TPlusMatches
{
public:
    // Hits in a block: 2 MB.
    static constexpr size_t kBlock = size_t(1) << 16;

    void push_back(const TPlusMatch& match)
    {
        if (m_size % kBlock == 0)
            m_blocks.push_back(std::make_unique_for_overwrite<TPlusMatch[]>(kBlock));
        m_blocks.back()[m_size % kBlock] = match;
        ++m_size;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }
    const TPlusMatch& operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    const TPlusMatch& front() const { return (*this)[0]; }
    const TPlusMatch& back() const { return (*this)[m_size - 1]; }

private:
    std::vector<std::unique_ptr<TPlusMatch[]>> m_blocks;
    size_t m_size = 0;
};

// What a run of finds from `from` would replace, each hit replaced by
// replacement before the next find goes on from the replacement's end (or,
// backward, its start): the hits in the text as it is, in the run's order.
// Whole words are judged with the replacement beside a hit that follows
// another one directly, as the run would see it. A cancelled run gives no
// hits. Only for a text and a replacement without line breaks (nullopt
// otherwise).
std::optional<TPlusMatches> PlusFindReplaced(const TParagraphBuffer& buffer, QStringView text, QStringView replacement,
                                             TPlusPos from, const TPlusFindOptions& options,
                                             const std::function<bool(QChar)>& isDelimiter, TPlusReplaceRun& run);

// The upper-case form of one UTF-16 unit that the search compares.
inline char16_t PlusFoldCase(char16_t c)
{
    if (c < 128)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}
