/*
 * Converts between character and visual columns by walking the paragraph from its start, since a
 * tab's width depends on where it begins. Both directions share Advance, so they agree on tabs and
 * surrogate pairs.
 */
#include "platform/memo/PlusColumns.h"

#include <algorithm>

namespace {

// The visual column after character i, which starts at visual.
qsizetype Advance(QStringView paragraph, qsizetype i, qsizetype visual, int tabStops)
{
    if (paragraph[i] == u'\t')
        return (visual / tabStops + 1) * tabStops;
    if (paragraph[i].isLowSurrogate() && i > 0 && paragraph[i - 1].isHighSurrogate())
        return visual;
    return visual + 1;
}

} // namespace

qsizetype PlusVisualColumn(QStringView paragraph, qsizetype col, int tabStops)
{
    tabStops = std::max(tabStops, 1);
    qsizetype visual = 0;
    const qsizetype end = std::min(col, paragraph.size());
    for (qsizetype i = 0; i < end; ++i)
        visual = Advance(paragraph, i, visual, tabStops);
    return visual + std::max<qsizetype>(col - paragraph.size(), 0);
}

qsizetype PlusColumnAtVisual(QStringView paragraph, qsizetype visual, int tabStops)
{
    tabStops = std::max(tabStops, 1);
    qsizetype at = 0;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const bool pairTail = paragraph[i].isLowSurrogate() && i > 0 && paragraph[i - 1].isHighSurrogate();
        // A pair's second half already sits one column further, so without this test the result
        // could split the pair.
        if (at >= visual && !pairTail)
            return i;
        at = Advance(paragraph, i, at, tabStops);
    }
    return paragraph.size() + std::max<qsizetype>(visual - at, 0);
}
