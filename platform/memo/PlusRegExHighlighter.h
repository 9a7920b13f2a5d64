#pragma once
// The extended highlighter with regular expressions (PCRE2, 16-bit, on the
// paragraph's text as it lies in the buffer): every keyword is a pattern,
// and with RegExStartStop the start and stop keys are patterns too. The
// other rules are the extended highlighter's: scopes, levels, position
// options and hooks; woMatchCase decides case, woWholeWordsOnly wants
// separators around a match. Empty matches count as none.
//
// Patterns are compiled when first used after a change, with JIT where it is
// available, and run under the match, depth and heap limits of
// kPlusRegExLimits, so that a pattern that backtracks without end cannot
// hang painting. A pattern that does not compile or runs into a limit fails
// the scan with EPlusScanError (the engine hands it to its owner) once, and
// is left out from then on, until the entries change.

#include "platform/memo/PlusExtHighlighter.h"

#include <memory>
#include <vector>

struct TPlusRegExLimits {
    quint32 MatchLimit; // calls of the matcher per match
    quint32 DepthLimit; // backtracking depth (the interpreter)
    quint32 HeapLimitKiB; // backtracking memory (the interpreter)
    qsizetype JitStackStart; // the JIT's stack, bytes
    qsizetype JitStackMax;
};

inline constexpr TPlusRegExLimits kPlusRegExLimits{1000000, 10000, 20 * 1024, 32 * 1024, 1024 * 1024};

class TRegExHighlighterU : public TCustomExtHighlighterU
{
public:
    TRegExHighlighterU();
    ~TRegExHighlighterU() override;

    bool RegExStartStop() const { return m_regExStartStop; }
    void SetRegExStartStop(bool on);

    bool FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    bool FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    void MatchKeywords(TPlusScanContext& context, qsizetype from, qsizetype to) override;

protected:
    void Changed() override;

private:
    struct TPattern;
    struct TFound {
        qsizetype Start = -1;
        qsizetype End = -1;
    };
    enum TList { rlKeyword, rlStart, rlStop };

    TPattern& Pattern(TList list, qsizetype index, const QString& text, bool matchCase);
    // The first non-empty match starting in [from, to) and ending by end;
    // Start -1 when there is none.
    TFound Next(TPattern& pattern, QStringView text, qsizetype from, qsizetype to, qsizetype end);

    bool m_regExStartStop = false;
    struct TMatchContext;
    std::unique_ptr<TMatchContext> m_match;
    std::vector<std::unique_ptr<TPattern>> m_patterns[3];
};

using TRegExHighlighter = TRegExHighlighterU;
