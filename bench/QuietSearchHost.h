#pragma once

// A search host for benchmarks: it shows nothing and finds nothing itself;
// and the options of a Replace All over the whole text.

#include "tools/search/BrnSearchManager.h"

class TQuietHost : public ISearchHost
{
public:
    void SetStatusText(const QString&) override {}
    void FocusEditor(TBrnCustomMemo*) override {}
    int Find(TBrnCustomMemo*, const TSearchRequest&) override { return 0; }
    TSearchPage CurrentPage() override { return {}; }
    std::vector<TSearchPage> AllPages() override { return {}; }
};

// A Replace All of every hit in the whole text, case matched, from the caret.
inline TReplaceOptions WholeTextReplace(const QString& find, const QString& replace, bool forward)
{
    TReplaceOptions options;
    options.FindText = find;
    options.ReplaceText = replace;
    options.MatchCase = true;
    options.Forward = forward;
    options.EntireScope = true;
    return options;
}
