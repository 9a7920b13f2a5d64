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

#include <deque>
#include <functional>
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
using TPlusMatches = std::deque<TPlusMatch>;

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
