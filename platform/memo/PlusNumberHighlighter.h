#pragma once
// Numbers as a refining member of a highlighter chain: digit runs bounded by
// separators, with an optional fraction and exponent, and the hexadecimal
// forms "$1F" and "0x1F". Where it may enter decides OnQueryHilit (or
// Priority, or Scope), as for every refining member.

#include "platform/memo/PlusCharBits.h"
#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusHighlighter.h"


class TNumberHighlighterU : public TPlusHighlighter
{
public:
    TNumberHighlighterU() = default;

    // The kind of number runs.
    int ContextNum() const { return m_contextNum; }
    void SetContextNum(int contextNum);
    const THighlightInfo& Info() const { return m_info; }
    void SetInfo(const THighlightInfo& info);
    void SetStyle(quint8 style);
    void SetForeground(TPlusColor color);
    void SetBackground(TPlusColor color);

    // Codes 0-32 and the ASCII punctuation except "_" unless set.
    const TPlusCharSet& Separators() const { return m_separators.Set(); }
    void SetSeparators(const TPlusCharSet& separators);

    // The end of the number starting at column at of text, or -1 when none
    // starts there (separators decide the bounds).
    static qsizetype NumberEnd(QStringView text, qsizetype at, const TPlusCharBits& separators);

protected:
    void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) override;

private:

    int m_contextNum = 0;
    THighlightInfo m_info;
    TPlusSeparators m_separators;
};

using TNumberHighlighter = TNumberHighlighterU;
