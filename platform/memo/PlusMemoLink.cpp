/*
 * Binds a link to a memo through an anchor at its document's start.
 */
#include "platform/memo/PlusMemoLink.h"

#include "platform/memo/PlusMemo.h"

void TPlusMemoLink::Set(TCustomPlusMemo* memo)
{
    m_anchor.reset();
    m_memo = memo;
    if (memo)
        m_anchor = std::make_unique<TPlusAnchor>(memo->Document(), TPlusPos{0, 0});
}
