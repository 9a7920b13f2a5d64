#include "tools/search/SearchHits.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusFind.h"
#include "platform/memo/PlusMemo.h"
#include "tools/search/RegExprFind.h"

#include <QPointer>

namespace {

// A pattern that matches nothing at every place (as "x*" does) would be
// stepped through one place at a time: after this many empty matches the
// marks stop.
constexpr size_t kMaxEmptyMatches = 4096;

// The view that shows the marks of the last search.
QPointer<TCustomPlusMemo> MarkedMemo;

// Which search the marks of a view belong to; the view forgets it on an edit.
QString HitsTag(const TSearchHitsRequest& request)
{
    return QStringLiteral("%1%2%3|%4")
        .arg(int(request.CaseSensitive))
        .arg(int(request.WholeWord))
        .arg(int(request.RegularExpression))
        .arg(request.Text);
}

} // namespace

std::vector<TPlusSearchMark> FindSearchHits(const TCustomPlusMemo& memo, const TSearchHitsRequest& request,
                                            size_t max)
{
    std::vector<TPlusSearchMark> hits;
    if (request.Text.isEmpty())
        return hits;
    const TPlusDocument& document = memo.Document();
    if (request.RegularExpression) {
        const TRegExprFinder finder(request.Text, request.CaseSensitive, memo.LineBreakText());
        qsizetype from = 0;
        size_t empty = 0;
        while (hits.size() < max && empty < kMaxEmptyMatches) {
            const std::optional<TRegExprMatch> match = finder.Find(document, from);
            if (!match)
                break;
            // An empty match marks nothing; the next find moves past it.
            if (match->Length > 0)
                hits.push_back({document.PositionOf(match->Start), document.PositionOf(match->Start + match->Length)});
            else
                ++empty;
            from = match->Start + match->Length;
        }
        return hits;
    }
    const TPlusFindOptions options{true, request.CaseSensitive, request.WholeWord};
    const auto isDelimiter = [&memo](QChar c) { return memo.IsDelimiter(c); };
    TPlusPos from;
    while (hits.size() < max) {
        const std::optional<TPlusMatch> match = PlusFind(document.Buffer(), request.Text, from, options, isDelimiter);
        if (!match)
            break;
        hits.push_back({match->Start, match->End});
        from = match->End;
    }
    return hits;
}

void MarkSearchHits(TBrnCustomMemo& editor, const TSearchHitsRequest& request)
{
    TCustomPlusMemo& memo = editor.Memo();
    if (MarkedMemo && MarkedMemo != &memo)
        MarkedMemo->ClearSearchMarks();
    MarkedMemo = &memo;
    const QString tag = HitsTag(request);
    if (memo.SearchMarksTag() == tag)
        return;
    std::vector<TPlusSearchMark> hits;
    try {
        hits = FindSearchHits(memo, request);
    } catch (const ERegExpr&) {
        // The find reports the pattern; nothing is marked.
    }
    memo.SetSearchMarks(std::move(hits), tag);
}

void ClearSearchHits()
{
    if (MarkedMemo)
        MarkedMemo->ClearSearchMarks();
    MarkedMemo = nullptr;
}
