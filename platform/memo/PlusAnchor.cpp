/*
 * Ties each anchor to its document: construction validates a position and then enters the anchor
 * in the document's m_anchors list, and destruction takes it out again. Later moves through SetPos
 * and SetOffset pass the same range checks before m_pos changes. Once m_document is null, the
 * setters do nothing, Offset gives 0 and the destructor has no list to leave.
 */
#include "platform/memo/PlusAnchor.h"

#include "platform/memo/PlusDocument.h"

#include <algorithm>
#include <atomic>

namespace {

// One count for every document, whichever thread each one lives in.
quint64 NewSerial()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TPlusAnchor::TPlusAnchor(TPlusDocument& document, TPlusPos pos, bool moveOnInsert)
    : m_serial(NewSerial()), m_document(&document), m_moveOnInsert(moveOnInsert)
{
    // Must come before the registration: if it throws, the destructor never runs, and a listed
    // anchor would leave a dangling pointer behind.
    SetPos(pos);
    m_document->m_anchors.push_back(this);
}

TPlusAnchor::TPlusAnchor(TPlusDocument& document, qsizetype offset, bool moveOnInsert)
    : m_serial(NewSerial()), m_document(&document), m_moveOnInsert(moveOnInsert)
{
    SetOffset(offset);
    m_document->m_anchors.push_back(this);
}

TPlusAnchor::~TPlusAnchor()
{
    if (m_document) {
        auto& anchors = m_document->m_anchors;
        anchors.erase(std::remove(anchors.begin(), anchors.end(), this), anchors.end());
    }
}

void TPlusAnchor::SetPos(TPlusPos pos)
{
    if (!m_document)
        return;
    m_document->CheckPos(pos);
    m_pos = pos;
}

void TPlusAnchor::SetOffset(qsizetype offset)
{
    if (!m_document)
        return;
    // An offset equal to the length is valid: it is the end of the text.
    if (offset < 0 || offset > m_document->TextLength())
        throw EPlusRangeError(QStringLiteral("offset %1 outside the text (length %2)")
                                  .arg(offset)
                                  .arg(m_document->TextLength())
                                  .toStdString());
    m_pos = m_document->PositionOf(offset);
}

qsizetype TPlusAnchor::Offset() const
{
    return m_document ? m_document->OffsetOf(m_pos) : 0;
}

qsizetype TPlusAnchor::Line() const
{
    if (m_document && m_document->DisplayLineOf)
        return m_document->DisplayLineOf(m_pos);
    return m_pos.Par;
}
