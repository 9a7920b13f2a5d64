/*
 * Prepares the editors' fold bar and passes painting and mouse steps on to the base handler,
 * putting the painter or the memo's update count back when such a step throws.
 */
#include "editor/BrnCollapseHandler.h"

#include "editor/PartLog.h"

#include "platform/memo/PlusMemo.h"

#include <QPainter>

void TBrnCustomCollapseHandler::SetBarPen(int width, TPlusColor color)
{
    // Starting from the current pen keeps its style, such as the solid one set in
    // NewEditorCollapseHandler.
    TPlusPen pen = BarPen();
    pen.Width = width;
    pen.Color = color;
    SetBarPen(pen);
}

void TBrnCustomCollapseHandler::PaintLine(QPainter& painter, qsizetype line, qsizetype paragraph, int lineHeight,
                                          int hOffset)
{
    painter.save();
    try {
        TpmsCustomCollapseHandler::PaintLine(painter, line, paragraph, lineHeight, hOffset);
    } catch (const std::exception&) {
        // The line stays without its bar; the next paint tries again.
    }
    painter.restore();
}

TPlusMouseAnswers TBrnCustomCollapseHandler::MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note)
{
    const int updates = memo.UpdateCount();
    try {
        return TpmsCustomCollapseHandler::MouseNotify(memo, note);
    } catch (const std::exception& error) {
        // Only locks taken since entry are released: with 1 on entry and 3 after the failure, two
        // calls restore 1 and the caller's lock stays.
        while (memo.UpdateCount() > updates)
            memo.EndUpdate();
        LogPartError(QStringLiteral("TBrnCollapseHandler"), QStringLiteral("MouseNotify"), error);
    }
    return {};
}

std::unique_ptr<TBrnCustomCollapseHandler> NewEditorCollapseHandler(int memoKind)
{
    std::unique_ptr<TBrnCustomCollapseHandler> handler;
    // Any kind other than 2 gets the Unicode handler.
    if (memoKind == 2)
        handler = std::make_unique<TBrnCollapseHandlerAnsi>();
    else
        handler = std::make_unique<TBrnCollapseHandler>();
    TPlusPen bar = handler->BarPen();
    bar.Style = psSolid;
    handler->SetBarPen(bar);
    handler->SetCollapseSignPen({clWhite, psSolid, 1});
    handler->SetHintCollapsedText(true);
    return handler;
}
