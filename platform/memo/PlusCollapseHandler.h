#pragma once
// The fold bar: drawn by the memo in its left margin beside every visible
// line (while word wrap is off), it shows a sign where collapsible blocks
// start, a line through their insides and a mark where they end. The mouse
// arms a command over a sign (the cursor shows which) and a press runs it:
// the block collapses or expands through the memo's highlight engine, and the
// memo ignores the press, so the caret stays. Over a folded line the memo's
// hint can show the hidden text.
//
// Fold levels come from the highlight engine that is the memo's style source
// (see TPlusHighlightEngine::FoldInfo). One handler may serve several memos,
// attached through Attach or taken in by the memo's AddCollapseHandler; each
// keeps its own armed command.
//
// TpmsCollapseHandlerU (Unicode memo) and TpmsCollapseHandler (ANSI memo) are
// this one class.

#include "platform/memo/PlusHighlightTypes.h"
#include "platform/memo/PlusMemoLink.h"
#include "platform/memo/PlusViewTypes.h"
#include "platform/ui/Colors.h"

#include <QCursor>
#include <QString>

#include <memory>
#include <vector>

class TCustomPlusMemo;
class TPlusHighlightEngine;

class TpmsCustomCollapseHandler : public IpmCollapseHandlerU
{
public:
    TpmsCustomCollapseHandler();
    ~TpmsCustomCollapseHandler() override;
    TpmsCustomCollapseHandler(const TpmsCustomCollapseHandler&) = delete;
    TpmsCustomCollapseHandler& operator=(const TpmsCustomCollapseHandler&) = delete;

    // On: the memo is added (once) and draws the bar; off: removed.
    void Attach(TCustomPlusMemo* memo, bool on);
    bool IsAttached(const TCustomPlusMemo* memo) const;

    // The bar's colour; its width is the size of a sign and of a level column
    // (at most a line high). Sky blue, 1 pixel unless set.
    const TPlusPen& BarPen() const { return m_barPen; }
    void SetBarPen(const TPlusPen& pen);
    // A pen setting kept for the owner: changing it repaints; the bar's
    // strokes use pens of their own.
    const TPlusPen& CollapseSignPen() const { return m_signPen; }
    void SetCollapseSignPen(const TPlusPen& pen);
    // Show the text a folded line hides as the memo's hint.
    bool HintCollapsedText() const { return m_hintCollapsedText; }
    void SetHintCollapsedText(bool value) { m_hintCollapsedText = value; }
    // How many level columns react to the mouse.
    int MaxLevels() const { return m_maxLevels; }
    void SetMaxLevels(int levels);
    // Paragraphs a hint shows at most; an ellipsis follows when more are hidden.
    int HintMaxParagraphs = 40;

    // The command the mouse armed in a memo: L collapses the block of level L
    // starting on the line under the mouse, -L expands it, 0 none.
    int CommandPending(const TCustomPlusMemo* memo) const;
    // The last press in the memo ran a command.
    bool Handled(const TCustomPlusMemo* memo) const;
    // The hint the handler last gave the memo: the hidden text, "" for none.
    QString Hint(const TCustomPlusMemo* memo) const;

    // IpmCollapseHandlerU.
    void PaintLine(QPainter& painter, qsizetype line, qsizetype paragraph, int lineHeight, int hOffset) override;
    QString HiddenText(TCustomPlusMemo& memo, const TPlusAnchor& anchor) override;
    TPlusMouseAnswers MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note) override;

    // The cursors over a sign of an expanded and of a collapsed block.
    static const QCursor& CollapseCursor();
    static const QCursor& ExpandCursor();

protected:
    // The memo's fold data: its style source when that is a highlight engine.
    virtual TPlusHighlightEngine* Engine(TCustomPlusMemo& memo) const;
    // Where the stroke that marks a block's end starts, from X.
    virtual int EndStrokeOffset() const { return 1; }
    // The memo a painter paints (its viewport is the painter's device), when
    // the memo has the handler in its list.
    TCustomPlusMemo* MemoOf(const QPainter& painter);

private:
    struct TState;

    TState* StateOf(const TCustomPlusMemo* memo) const;
    TState* StateFor(TCustomPlusMemo& memo);
    bool Lists(const TCustomPlusMemo& memo) const;
    void RepaintAll();
    TPlusMouseAnswers HitTest(TCustomPlusMemo& memo, TState& state, const TPlusMouseNote& note);
    void RunCommand(TCustomPlusMemo& memo, TState& state, const TPlusMouseNote& note);
    void ShowHint(TCustomPlusMemo& memo, TState& state, qsizetype par);

    std::vector<std::unique_ptr<TState>> m_memos;
    TPlusPen m_barPen{clSkyBlue, psSolid, 1};
    TPlusPen m_signPen;
    bool m_hintCollapsedText = false;
    int m_maxLevels = 4;
};

class TpmsCollapseHandlerU : public TpmsCustomCollapseHandler
{
};

class TpmsCollapseHandler : public TpmsCustomCollapseHandler
{
};
