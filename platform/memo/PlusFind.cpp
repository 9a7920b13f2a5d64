/*
 * Searches a paragraph buffer for a text from a given position, forward or backward, either for
 * one match or for the hits a whole replace run would make. The sought text is split at its
 * paragraph breaks: with one piece, matches are looked for inside each visited paragraph; with
 * several, the pieces must line up with the ends and starts of consecutive paragraphs. The buffer
 * is only read, so the replace search works out what a neighbouring replacement would leave beside
 * the next hit instead of making the change. Case and whole-word options apply to both kinds of
 * search.
 */
#include "platform/memo/PlusFind.h"

#include "platform/memo/ParagraphBuilder.h"

#include <QString>

#include <vector>

namespace {

// Lives for one call of the functions at the end: it keeps references to the buffer and the
// delimiter test, so it must not outlast either. The one-piece searches read the first unit of the
// piece, which relies on those functions turning an empty text away beforehand.
class TFinder
{
public:
    TFinder(const TParagraphBuffer& buffer, QStringView text, const TPlusFindOptions& options,
            const std::function<bool(QChar)>& isDelimiter)
        : m_buffer(buffer), m_options(options), m_isDelimiter(isDelimiter)
    {
        // The pieces are folded once here, so the comparisons fold only the paragraph's side.
        // Folding goes unit by unit and keeps the length, so columns computed from a piece's size
        // fit the unfolded paragraph.
        for (QStringView piece : PlusSplitParagraphs(text)) {
            QString folded = piece.toString();
            if (!options.MatchCase)
                for (QChar& c : folded)
                    c = PlusFoldCase(c.unicode());
            m_pieces.push_back(std::move(folded));
        }
    }

    std::optional<TPlusMatch> Find(TPlusPos from) const
    {
        if (m_pieces.size() == 1)
            return m_options.Forward ? ForwardInParagraph(from) : BackwardInParagraph(from);
        return m_options.Forward ? ForwardAcross(from) : BackwardAcross(from);
    }

    // See PlusFindReplaced. An edge is the unit beside a hit in the text as
    // the run has changed it: -1 for a paragraph's end.
    TPlusMatches Replaced(TPlusPos from, QStringView replacement, TPlusReplaceRun& run) const
    {
        TPlusMatches hits;
        run.Stopped = run.Cancelled = false;
        const qsizetype length = m_pieces.front().size();
        const auto isEdge = [this](int unit) { return unit < 0 || m_isDelimiter(QChar(char16_t(unit))); };
        const auto take = [&](TPlusMatch match) {
            // Stop is asked before the hit is stored, so the match it stops at is not among the
            // results, while the earlier ones stay.
            if (run.Stop && run.Stop(match)) {
                run.Stopped = true;
                return false;
            }
            hits.push_back(match);
            return true;
        };
        qsizetype scanned = 0;
        qsizetype reported = 0;
        // Counts a paragraph, plus one for its break, before it is searched, and calls CarryOn
        // only once 65536 or more units have gathered since the last call. With paragraphs of
        // 40000 units the first call comes at the second paragraph, with 80002.
        const auto carryOn = [&](qsizetype units) {
            scanned += units;
            if (!run.CarryOn || scanned - reported < 65536)
                return true;
            reported = scanned;
            run.Cancelled = !run.CarryOn(scanned);
            return !run.Cancelled;
        };
        if (m_options.Forward) {
            m_buffer.VisitForward(from.Par, [&](qsizetype par, QStringView paragraph) {
                if (!carryOn(paragraph.size() + 1))
                    return false;
                qsizetype doneAt = -1; // where the last replacement ended, in this paragraph
                int doneEdge = -1; // and the unit before that place once it is made
                for (qsizetype i = par == from.Par ? from.Col : 0; (i = NextIn(paragraph, i)) >= 0;) {
                    // A hit that touches the previous one has the replacement before it, not the
                    // text still in the buffer. With "-" and "+" as delimiters, seeking "-a" in
                    // "-a-a": the second hit, at 2, follows an "a" in the buffer, yet counts as a
                    // whole word if the first became "+", and not if it became "b".
                    const bool before = !m_options.WholeWord ||
                                        (i == doneAt ? isEdge(doneEdge) : EdgeBefore(paragraph, i));
                    if (!before || !EdgeAfter(paragraph, i + length)) {
                        ++i;
                        continue;
                    }
                    if (!take({{par, i}, {par, i + length}}))
                        return false;
                    // An empty replacement leaves the unit before the hit as the new neighbour. If
                    // the hit touches the previous one, that unit is gone too and the edge known
                    // so far carries over; at column 0 it is the paragraph's start, -1.
                    doneEdge = !replacement.isEmpty() ? replacement.back().unicode()
                               : i == doneAt          ? doneEdge
                               : i > 0                ? paragraph[i - 1].unicode()
                                                      : -1;
                    // Going on after the hit keeps hits from overlapping: "aa" in "aaa" gives only
                    // 0 to 2. A refused candidate moves on by one unit instead, as a match
                    // overlapping it may still pass.
                    i = doneAt = i + length;
                }
                return true;
            });
        } else {
            m_buffer.VisitBackward(from.Par, [&](qsizetype par, QStringView paragraph) {
                if (!carryOn(paragraph.size() + 1))
                    return false;
                qsizetype doneAt = -1; // where the last replacement started, in this paragraph
                int doneEdge = -1; // and the unit after that place once it is made
                const qsizetype end = par == from.Par ? std::min(from.Col, paragraph.size()) : paragraph.size();
                // A hit must end at or before the start position. The test for i >= 0 has to come
                // before the search, because lastIndexOf takes a negative start as counted from
                // the end and would find places already passed.
                for (qsizetype i = end - length; i >= 0 && (i = PreviousIn(paragraph, i)) >= 0;) {
                    const bool after = !m_options.WholeWord ||
                                       (i + length == doneAt ? isEdge(doneEdge) : EdgeAfter(paragraph, i + length));
                    if (!after || !EdgeBefore(paragraph, i)) {
                        --i;
                        continue;
                    }
                    if (!take({{par, i}, {par, i + length}}))
                        return false;
                    // The mirror of the forward case: the edge is now the first unit of the
                    // replacement, or, when that is empty, what follows the gap.
                    doneEdge = !replacement.isEmpty()   ? replacement.front().unicode()
                               : i + length == doneAt   ? doneEdge
                               : i + length < paragraph.size() ? paragraph[i + length].unicode()
                                                               : -1;
                    doneAt = i;
                    i -= length;
                }
                return true;
            });
        }
        // Cancelling drops all hits, so the caller gets no partial list; stopping keeps those
        // taken so far.
        if (run.Cancelled)
            hits.clear();
        return hits;
    }

    bool SinglePiece() const { return m_pieces.size() == 1; }

private:
    qsizetype Breaks() const { return qsizetype(m_pieces.size()) - 1; }

    // With case ignored, only as many units as the piece has are compared: text must be at least
    // that long, and a longer one would pass on its beginning alone. Callers cut the text or
    // compare sizes first.
    bool Equal(QStringView text, QStringView piece) const
    {
        if (m_options.MatchCase)
            return text == piece;
        for (qsizetype i = 0; i < piece.size(); ++i)
            if (PlusFoldCase(text[i].unicode()) != piece[i].unicode())
                return false;
        return true;
    }

    bool EdgeBefore(QStringView paragraph, qsizetype col) const
    {
        return !m_options.WholeWord || col == 0 || m_isDelimiter(paragraph[col - 1]);
    }
    bool EdgeAfter(QStringView paragraph, qsizetype col) const
    {
        return !m_options.WholeWord || col >= paragraph.size() || m_isDelimiter(paragraph[col]);
    }

    // The first place at or after from where the one-piece text matches.
    qsizetype NextIn(QStringView paragraph, qsizetype from) const
    {
        const QStringView piece = m_pieces.front();
        if (m_options.MatchCase)
            return paragraph.indexOf(piece, from);
        const char16_t first = piece[0].unicode();
        // The bound keeps the whole piece inside the paragraph; when the piece is longer, last is
        // negative and the loop never runs.
        for (qsizetype i = from, last = paragraph.size() - piece.size(); i <= last; ++i)
            if (PlusFoldCase(paragraph[i].unicode()) == first && Equal(paragraph.mid(i, piece.size()), piece))
                return i;
        return -1;
    }

    // The last place at or before from where the one-piece text matches.
    qsizetype PreviousIn(QStringView paragraph, qsizetype from) const
    {
        const QStringView piece = m_pieces.front();
        if (m_options.MatchCase)
            return paragraph.lastIndexOf(piece, from);
        const char16_t first = piece[0].unicode();
        for (qsizetype i = from; i >= 0; --i)
            if (PlusFoldCase(paragraph[i].unicode()) == first && Equal(paragraph.mid(i, piece.size()), piece))
                return i;
        return -1;
    }

    std::optional<TPlusMatch> ForwardInParagraph(TPlusPos from) const
    {
        const qsizetype length = m_pieces.front().size();
        std::optional<TPlusMatch> match;
        m_buffer.VisitForward(from.Par, [&](qsizetype par, QStringView paragraph) {
            // The start column counts only in the first paragraph visited; later ones are searched
            // from 0. A match refused for its edges moves the search on by one unit.
            for (qsizetype i = par == from.Par ? from.Col : 0; (i = NextIn(paragraph, i)) >= 0; ++i)
                if (EdgeBefore(paragraph, i) && EdgeAfter(paragraph, i + length)) {
                    match = TPlusMatch{{par, i}, {par, i + length}};
                    return false;
                }
            return true;
        });
        return match;
    }

    std::optional<TPlusMatch> BackwardInParagraph(TPlusPos from) const
    {
        const qsizetype length = m_pieces.front().size();
        std::optional<TPlusMatch> match;
        m_buffer.VisitBackward(from.Par, [&](qsizetype par, QStringView paragraph) {
            const qsizetype end = par == from.Par ? std::min(from.Col, paragraph.size()) : paragraph.size();
            for (qsizetype i = end - length; i >= 0 && (i = PreviousIn(paragraph, i)) >= 0; --i)
                if (EdgeBefore(paragraph, i) && EdgeAfter(paragraph, i + length)) {
                    match = TPlusMatch{{par, i}, {par, i + length}};
                    return false;
                }
            return true;
        });
        return match;
    }

    // A text with breaks can start at one place only in a paragraph: where
    // its first piece ends the paragraph. The match starting in par, if any.
    std::optional<TPlusMatch> MatchFrom(qsizetype par, QStringView paragraph) const
    {
        const qsizetype k = Breaks();
        // For "ab", break, "cd" against the paragraphs "xab" and "cde", col is 3 - 2 = 1, and the
        // match runs from column 1 to column 2 of the next paragraph. With the whole-word option
        // both edges would refuse it if "x" and "e" are no delimiters.
        const qsizetype col = paragraph.size() - m_pieces.front().size();
        if (col < 0 || par + k >= m_buffer.ParagraphCount() || !Equal(paragraph.mid(col), m_pieces.front()) ||
            !EdgeBefore(paragraph, col))
            return std::nullopt;
        // Pieces between the first and the last must fill their paragraphs entirely, hence the
        // comparison of sizes.
        for (qsizetype j = 1; j < k; ++j) {
            const QStringView middle = m_buffer.ParagraphView(par + j);
            if (middle.size() != m_pieces[size_t(j)].size() || !Equal(middle, m_pieces[size_t(j)]))
                return std::nullopt;
        }
        const QStringView last = m_buffer.ParagraphView(par + k);
        const QStringView piece = m_pieces.back();
        if (last.size() < piece.size() || !Equal(last.left(piece.size()), piece) || !EdgeAfter(last, piece.size()))
            return std::nullopt;
        return TPlusMatch{{par, col}, {par + k, piece.size()}};
    }

    std::optional<TPlusMatch> ForwardAcross(TPlusPos from) const
    {
        std::optional<TPlusMatch> match;
        m_buffer.VisitForward(from.Par, [&](qsizetype par, QStringView paragraph) {
            // Too few paragraphs follow for the remaining pieces, and later starts would have even
            // fewer, so the visit ends.
            if (par + Breaks() >= m_buffer.ParagraphCount())
                return false;
            if (par > from.Par || paragraph.size() - m_pieces.front().size() >= from.Col)
                match = MatchFrom(par, paragraph);
            return !match;
        });
        return match;
    }

    std::optional<TPlusMatch> BackwardAcross(TPlusPos from) const
    {
        std::optional<TPlusMatch> match;
        // The last paragraph a match can start in and still end at or before from. With one break,
        // from at paragraph 5, column 2, and a last piece of 3 units, a match ending in paragraph
        // 5 would reach past column 2, so the search starts at 5 - 1 - 1 = 3.
        const qsizetype first = from.Par - Breaks() - (m_pieces.back().size() > from.Col ? 1 : 0);
        m_buffer.VisitBackward(first, [&](qsizetype par, QStringView paragraph) {
            match = MatchFrom(par, paragraph);
            return !match;
        });
        return match;
    }

    const TParagraphBuffer& m_buffer;
    TPlusFindOptions m_options;
    const std::function<bool(QChar)>& m_isDelimiter;
    std::vector<QString> m_pieces; // upper-cased unless MatchCase
};

} // namespace

std::optional<TPlusMatch> PlusFind(const TParagraphBuffer& buffer, QStringView text, TPlusPos from,
                                   const TPlusFindOptions& options, const std::function<bool(QChar)>& isDelimiter)
{
    if (text.isEmpty())
        return std::nullopt;
    return TFinder(buffer, text, options, isDelimiter).Find(from);
}

// An empty optional means this search can't handle the request, because the text or the
// replacement holds a paragraph break; an empty list means there was nothing to replace. Edges are
// tracked within one paragraph, which a break in the replacement would split.
std::optional<TPlusMatches> PlusFindReplaced(const TParagraphBuffer& buffer, QStringView text, QStringView replacement,
                                             TPlusPos from, const TPlusFindOptions& options,
                                             const std::function<bool(QChar)>& isDelimiter, TPlusReplaceRun& run)
{
    // Reset before the early returns, so flags of a previous run never show up as the outcome of
    // this one.
    run.Stopped = run.Cancelled = false;
    if (replacement.contains(u'\n') || replacement.contains(u'\r'))
        return std::nullopt;
    if (text.isEmpty())
        return TPlusMatches();
    const TFinder finder(buffer, text, options, isDelimiter);
    if (!finder.SinglePiece())
        return std::nullopt;
    return finder.Replaced(from, replacement, run);
}
