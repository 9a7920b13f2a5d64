#pragma once

// A search host for benchmarks: it shows nothing and finds nothing itself.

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
