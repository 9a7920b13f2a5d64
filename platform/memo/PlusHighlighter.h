#pragma once
// The base of every member of a memo's highlighter chain.
//
// A chain is per memo: the engine's Highlighter is its head and each member's
// SubHighlighter the next one. The head may keep a nesting stack across
// paragraphs (the extended highlighters); the members after it refine one
// paragraph at a time: each looks at the runs the members before it made and
// lays its own runs over the stretches it may enter, which are the runs whose
// kind its OnQueryHilit allows, or every run with Priority on, or the runs of
// kind Scope. Every member numbers the contexts of its runs from its offset in
// the chain, which is the sum of ContextCount() over the members before it.
//
// Members do not own each other and the engine owns none of them; a member
// that is freed leaves every chain and engine it is in by itself.

#include "platform/memo/PlusHighlightTypes.h"

#include <functional>
#include <vector>

class TPlusHighlightEngine;
class TPlusHighlighter;
class TPlusScanContext;

// (sender, scope, var DoHilit): may the member refine a run of kind scope?
using TPlusQueryHilitEvent = std::function<void(TPlusHighlighter* sender, int scope, bool& doHilit)>;

class TPlusHighlighter
{
public:
    TPlusHighlighter();
    virtual ~TPlusHighlighter();
    TPlusHighlighter(const TPlusHighlighter&) = delete;
    TPlusHighlighter& operator=(const TPlusHighlighter&) = delete;

    // The next member of the chain, or nullptr. A chain that loops back ends
    // before the member it would repeat.
    TPlusHighlighter* SubHighlighter() const { return m_sub; }
    void SetSubHighlighter(TPlusHighlighter* sub);

    bool Priority() const { return m_priority; }
    void SetPriority(bool priority);
    int Scope() const { return m_scope; }
    void SetScope(int scope);
    // Asked with DoHilit preset to Priority() || scope == Scope(); may change it.
    TPlusQueryHilitEvent OnQueryHilit;
    bool MayEnter(int scope);

    // How many contexts the member numbers its runs with.
    virtual int ContextCount() const { return 1; }
    // Keeps a nesting stack across paragraphs: only the head of a chain does.
    virtual bool KeepsState() const { return false; }
    // Some of its runs start folds.
    virtual bool HasFolding() const { return false; }

    // Scans columns [from, to) of the paragraph in context. The default
    // refines: it calls Refine() for each stretch of runs the member may enter
    // (nothing in a state-only scan).
    virtual void ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to);
    // The head's paragraph is scanned: runs that end with their paragraph close.
    virtual void EndParagraph(TPlusScanContext& context) {}

    // The memo's mouse and key notifications (TPlusMouseFlag), with the last
    // message for pmhMessage. Members get the presses; listening members the
    // messages that follow (see TPlusHighlightEngine::Listen).
    virtual void MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message) {}

    // Settings of several calls changed in one go: the engines highlight again
    // once, at the outermost EndUpdate.
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    // Every engine whose chain holds the member highlights all again.
    void ReHighlight();

    // The engines whose chains hold the member.
    const std::vector<TPlusHighlightEngine*>& Engines() const { return m_engines; }

protected:
    // Lays the member's runs over [from, to), a stretch it may enter.
    virtual void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) {}
    // Something that decides its runs changed; overrides drop what they
    // derived from the settings, then call this.
    virtual void Changed();

private:
    friend class TPlusHighlightEngine;

    void ChainChanged();

    TPlusHighlighter* m_sub = nullptr;
    std::vector<TPlusHighlighter*> m_referrers; // members whose SubHighlighter is this one
    std::vector<TPlusHighlightEngine*> m_engines; // chains
    std::vector<TPlusHighlightEngine*> m_listening; // engines it listens to
    bool m_priority = false;
    int m_scope = 0;
    int m_updates = 0;
    bool m_pending = false;
    std::vector<std::pair<qsizetype, qsizetype>> m_stretches; // scratch of ScanRange
};
