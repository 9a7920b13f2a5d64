#pragma once

// A plain memo that paints with a highlighter it does not own: the form's
// keyword editor lends its chain to the template viewer, the completion list
// and the template dialog, so one definition colours all of them at once.

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemo.h"

class TSharedHilitMemo : public TPlusMemoU
{
public:
    explicit TSharedHilitMemo(QWidget* parent = nullptr) : TPlusMemoU(parent), m_engine(*this)
    {
        m_engine.SetStyleSink(this);
        SetStyleSource(&m_engine);
    }
    ~TSharedHilitMemo() override
    {
        // The lender's highlighter may outlive this memo: it must forget the engine.
        SetStyleSource(nullptr);
        m_engine.SetStyleSink(nullptr);
        m_engine.SetHighlighter(nullptr);
    }

    // The head of a chain owned elsewhere, or nullptr for plain text.
    void ShareHighlighter(TPlusHighlighter* head)
    {
        m_engine.SetHighlighter(head);
        m_engine.ReHighlightAll();
        viewport()->update();
    }
    TPlusHighlighter* SharedHighlighter() const { return m_engine.Highlighter(); }

private:
    TPlusHighlightEngine m_engine;
};
