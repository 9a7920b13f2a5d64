#pragma once
// "Highlight Results": every hit of a find marked over the editor's text as
// the view's search marks (TCustomPlusMemo::SetSearchMarks), so that a search
// shows its results without changing the text, its undo or its file.

#include "platform/memo/PlusSearchMarks.h"

#include <QString>

#include <vector>

class TBrnCustomMemo;
class TCustomPlusMemo;

struct TSearchHitsRequest {
    QString Text; // the editor's kind's text (see FindRegExpr)
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool RegularExpression = false;
};

// At most this many hits are marked: the list of a search that matches
// nearly everywhere in a large file would outgrow what a view needs.
inline constexpr size_t kMaxSearchHits = 1 << 20;

// The hits that finds from the start of the text step through, one after the
// other (a plain find never whole words for a regular expression, as the
// dialog's find); at most max of them. Throws ERegExpr for a pattern that
// does not compile or runs into a matching limit.
std::vector<TPlusSearchMark> FindSearchHits(const TCustomPlusMemo& memo, const TSearchHitsRequest& request,
                                            size_t max = kMaxSearchHits);

// Marks the hits of the search in the editor: found again unless they are
// marked already for the same search and the text was not edited since. The marks of an
// earlier search, in this editor or another, go. A pattern that cannot be
// matched marks nothing.
void MarkSearchHits(TBrnCustomMemo& editor, const TSearchHitsRequest& request);
// The marks of the last search go, whichever editor shows them.
void ClearSearchHits();
