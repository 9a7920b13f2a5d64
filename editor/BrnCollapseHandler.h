#pragma once
// The editors' fold bar. The bar itself, its signs and its click protocol are
// the memo's (TpmsCollapseHandlerU); the editors' handler adds what the
// editor configures through its part interface (one level column, the bar's
// width and colour from the document class) and keeps a failing paint or
// mouse step from reaching the memo: a line whose bar cannot be drawn stays
// without one, and a failed fold command releases the memo's update lock
// that it may have left held.
//
// TBrnCollapseHandler serves the Unicode editor, TBrnCollapseHandlerAnsi the
// ANSI editor; the ANSI bar starts the stroke that ends a block two pixels
// further right.

#include "editor/EditorParts.h"

#include "platform/memo/PlusCollapseHandler.h"

class TBrnCustomCollapseHandler : public TpmsCustomCollapseHandler, public IBrnCollapseHandler
{
public:
    using TpmsCustomCollapseHandler::SetBarPen;

    // IBrnCollapseHandler.
    IpmCollapseHandlerU& Handler() override { return *this; }
    void SetMaxLevel(int level) override { SetMaxLevels(level); }
    void SetBarPen(int width, TPlusColor color) override;

    void PaintLine(QPainter& painter, qsizetype line, qsizetype paragraph, int lineHeight, int hOffset) override;
    TPlusMouseAnswers MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note) override;
};

class TBrnCollapseHandler : public TBrnCustomCollapseHandler
{
};

class TBrnCollapseHandlerAnsi : public TBrnCustomCollapseHandler
{
protected:
    int EndStrokeOffset() const override { return 3; }
};

// A folding handler set up as an editor of that kind (1 Unicode, 2 ANSI)
// wants it: solid sky-blue bar, white sign pen, hidden text as the hint.
std::unique_ptr<TBrnCustomCollapseHandler> NewEditorCollapseHandler(int memoKind);
