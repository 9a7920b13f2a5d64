/*
 * Keeps the links between chain members and engines in step and does the default refining scan. A
 * changed link makes the engines walk their chains again, while a changed setting goes through
 * Changed(), which highlights at once or waits for the outermost EndUpdate(). Loops over engines
 * and referrers run on copies, since the calls they make may alter those lists. ScanRange()
 * gathers the runs already in the context into stretches and hands each one to Refine().
 */
#include "platform/memo/PlusHighlighter.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusScanContext.h"

#include <algorithm>
#include <array>

TPlusHighlighter::TPlusHighlighter() = default;

TPlusHighlighter::~TPlusHighlighter()
{
    // Nothing may reach this member any more: the members before it lose
    // their link, the engines walk their chains again.
    for (TPlusHighlighter* referrer : std::vector<TPlusHighlighter*>(m_referrers)) {
        // Cut before ChainChanged(), so that the engines' new walk through the referrer no longer
        // reaches this member.
        referrer->m_sub = nullptr;
        referrer->ChainChanged();
    }
    if (m_sub)
        std::erase(m_sub->m_referrers, this);
    m_sub = nullptr;
    for (TPlusHighlightEngine* engine : std::vector<TPlusHighlightEngine*>(m_listening))
        engine->Unlisten(this);
    for (TPlusHighlightEngine* engine : std::vector<TPlusHighlightEngine*>(m_engines))
        engine->MemberGone(this);
}

void TPlusHighlighter::SetSubHighlighter(TPlusHighlighter* sub)
{
    if (sub == m_sub)
        return;
    if (m_sub)
        std::erase(m_sub->m_referrers, this);
    m_sub = sub;
    if (m_sub)
        m_sub->m_referrers.push_back(this);
    ChainChanged();
}

void TPlusHighlighter::ChainChanged()
{
    for (TPlusHighlightEngine* engine : std::vector<TPlusHighlightEngine*>(m_engines))
        engine->ChainChanged();
}

void TPlusHighlighter::SetPriority(bool priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    Changed();
}

void TPlusHighlighter::SetScope(int scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    Changed();
}

bool TPlusHighlighter::MayEnter(int scope)
{
    bool doHilit = m_priority || scope == m_scope;
    if (OnQueryHilit)
        OnQueryHilit(this, scope, doHilit);
    return doHilit;
}

void TPlusHighlighter::EndUpdate()
{
    // BeginUpdate twice, a changed scope, then EndUpdate twice highlights once, at the second
    // EndUpdate. Without a pending change nothing is highlighted, and a surplus call leaves the
    // count at 0.
    if (m_updates > 0 && --m_updates == 0 && m_pending) {
        m_pending = false;
        ReHighlight();
    }
}

void TPlusHighlighter::Changed()
{
    if (m_updates > 0)
        m_pending = true;
    else
        ReHighlight();
}

void TPlusHighlighter::ReHighlight()
{
    for (TPlusHighlightEngine* engine : std::vector<TPlusHighlightEngine*>(m_engines))
        engine->ReHighlightAll();
}

void TPlusHighlighter::ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    if (!context.NeedRuns() || from >= to)
        return;
    // The stretches first: refining changes the runs being walked. Adjacent
    // runs the member may enter make one stretch, so that a word or a link
    // across a keyword inside a comment is seen whole.
    struct TAnswer {
        int Kind;
        bool May;
    };
    // Answers are kept per kind for this call, so the handler is not asked again for each run.
    // Kinds found after the first 16 are not kept and are asked every time.
    std::array<TAnswer, 16> answers;
    size_t answered = 0;
    auto mayEnter = [&](int kind) {
        for (size_t i = 0; i < answered; ++i)
            if (answers[i].Kind == kind)
                return answers[i].May;
        const bool may = MayEnter(kind);
        if (answered < answers.size())
            answers[answered++] = {kind, may};
        return may;
    };
    std::vector<std::pair<qsizetype, qsizetype>>& stretches = m_stretches;
    stretches.clear();
    const std::vector<TPlusRun>& runs = context.Runs();
    for (size_t i = 0; i < runs.size(); ++i) {
        const qsizetype start = std::max(runs[i].Start, from);
        // A run ends where the next starts, the last one at the paragraph's end, both clipped to
        // the range. With runs at 0, 5 and 9 and the range [3, 10), the pieces are [3, 5), [5, 9)
        // and [9, 10). If all may be entered they merge into [3, 10); if the middle one may not,
        // two stretches remain.
        const qsizetype end = std::min(i + 1 < runs.size() ? runs[i + 1].Start : context.Length(), to);
        if (start >= end || !mayEnter(runs[i].Kind))
            continue;
        if (!stretches.empty() && stretches.back().second == start)
            stretches.back().second = end;
        else
            stretches.emplace_back(start, end);
    }
    for (size_t k = 0; k < stretches.size(); ++k) {
        const auto [start, end] = stretches[k];
        Refine(context, start, end);
    }
}
