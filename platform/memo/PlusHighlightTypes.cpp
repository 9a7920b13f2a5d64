/*
 * Turns the cursor numbers and colours of highlighter entries into the form a THighlightInfo
 * keeps, the cursor by a table lookup.
 */
#include "platform/memo/PlusHighlightTypes.h"

#include <array>

int PlusCursorFromVcl(int vclCursor)
{
    // The editor classes' cursor numbers 0, -1 .. -22, as Qt shapes.
    static constexpr std::array<int, 23> kShapes = {
        -1, // 0 default: the text cursor
        Qt::BlankCursor, Qt::ArrowCursor, Qt::CrossCursor, Qt::IBeamCursor, Qt::SizeAllCursor,
        Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,
        Qt::WaitCursor, Qt::DragMoveCursor, Qt::ForbiddenCursor, Qt::SplitHCursor, Qt::SplitVCursor,
        Qt::DragCopyCursor, Qt::BusyCursor, Qt::ForbiddenCursor, Qt::BusyCursor, Qt::WhatsThisCursor,
        Qt::PointingHandCursor, Qt::SizeAllCursor,
    };
    if (vclCursor > 0 || vclCursor < -22 || vclCursor == 0)
        return 0;
    // The negated number is the index, and the added 1 keeps ArrowCursor, which Qt numbers 0,
    // apart from the 0 that means default. So -21 picks PointingHandCursor (13) and gives 14.
    return kShapes[size_t(-vclCursor)] + 1;
}

THighlightInfo PlusHighlightInfo(quint8 style, TPlusColor background, TPlusColor foreground, int vclCursor)
{
    THighlightInfo info;
    info.Style = style;
    info.AltFont = style & psAltFont;
    info.Background = PlusIsNoColor(background) ? pcNoColor : background;
    info.Foreground = PlusIsNoColor(foreground) ? pcNoColor : foreground;
    info.Cursor = PlusCursorFromVcl(vclCursor);
    return info;
}
