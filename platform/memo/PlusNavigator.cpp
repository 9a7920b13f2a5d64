/*
 * Treats a document as one stream of UTF-16 units in which the line break between two paragraphs
 * counts too. A position is a paragraph, a column and the units gone into the break; that last
 * part is above zero only while the column stands at the paragraph's end. The setters clamp what
 * they are given, and the moves carry the three parts along together. While the position is on the
 * paragraph of a scan context, text and runs come from that context, otherwise from the document
 * and the engine.
 */
#include "platform/memo/PlusNavigator.h"

#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusScanContext.h"

#include <algorithm>

QString PlusUpperText(QStringView text)
{
    QString upper(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = PlusUpper(text[i].unicode());
    return upper;
}

TPlusNavigator::TPlusNavigator(const TPlusDocument& document, TPlusPos pos, TPlusHighlightEngine* engine)
    : m_document(&document), m_engine(engine)
{
    SetPos(pos);
}

TPlusNavigator::TPlusNavigator(const TPlusDocument& document, qsizetype offset, TPlusHighlightEngine* engine)
    : m_document(&document), m_engine(engine)
{
    SetOffset(offset);
}

TPlusNavigator::TPlusNavigator(const TPlusScanContext& context, qsizetype col)
    : m_document(&context.Document()), m_engine(&context.Engine()), m_context(&context), m_par(context.Par())
{
    SetCol(col);
}

qsizetype TPlusNavigator::ParCount() const
{
    return m_document ? m_document->ParagraphCount() : 1;
}

int TPlusNavigator::BreakLength() const
{
    return m_document ? m_document->LineBreakLength() : 1;
}

QStringView TPlusNavigator::ParText() const
{
    if (!m_document)
        return {};
    if (m_context && m_par == m_context->Par())
        return m_context->Text();
    return m_document->ParagraphView(m_par);
}

qsizetype TPlusNavigator::Offset() const
{
    // OffsetOf counts only as far as the column, so the units into the break are added on top.
    return m_document ? m_document->OffsetOf({m_par, m_col}) + m_inBreak : 0;
}

void TPlusNavigator::SetPos(TPlusPos pos)
{
    m_inBreak = 0;
    // The paragraph is settled first, because ParText() in the next line reads m_par to bound the
    // column.
    m_par = std::clamp<qsizetype>(pos.Par, 0, ParCount() - 1);
    m_col = std::clamp<qsizetype>(pos.Col, 0, ParText().size());
}

void TPlusNavigator::SetOffset(qsizetype offset)
{
    if (!m_document)
        return;
    offset = std::clamp<qsizetype>(offset, 0, m_document->TextLength());
    const TPlusPos pos = m_document->PositionOf(offset);
    m_par = pos.Par;
    m_col = pos.Col;
    // With a two-unit break after "ab", offset 3 gives column 2, whose offset is 2, and so 1 unit
    // into the break.
    m_inBreak = int(offset - m_document->OffsetOf(pos));
}

void TPlusNavigator::SetCol(qsizetype col)
{
    m_inBreak = 0;
    m_col = std::clamp<qsizetype>(col, 0, ParText().size());
}

QChar TPlusNavigator::Ch() const
{
    const QStringView text = ParText();
    if (m_col < text.size())
        return text[m_col];
    // Without a document ParCount() is 1 and m_par is 0, so m_document is not null past this test.
    if (m_par + 1 < ParCount())
        return m_document->LineBreakText()[m_inBreak];
    return QChar(0);
}

QChar TPlusNavigator::Peek(qsizetype k) const
{
    TPlusNavigator at = *this;
    if (k >= 0 ? !at.Forward(k) : !at.Backward(-k))
        return QChar(0);
    return at.Ch();
}

bool TPlusNavigator::AtTextEnd() const
{
    return m_par + 1 >= ParCount() && m_col >= ParText().size();
}

bool TPlusNavigator::Forward(qsizetype n)
{
    while (n > 0) {
        const qsizetype length = ParText().size();
        if (m_col < length) {
            const qsizetype step = std::min(n, length - m_col);
            m_col += step;
            n -= step;
        } else if (m_par + 1 < ParCount()) {
            // At the end of "ab" with a two-unit break, one step sets m_inBreak to 1 and the next
            // one enters the following paragraph at column 0.
            if (m_inBreak + 1 < BreakLength()) {
                ++m_inBreak;
            } else {
                ++m_par;
                m_col = 0;
                m_inBreak = 0;
            }
            --n;
        } else {
            return false;
        }
    }
    return true;
}

bool TPlusNavigator::Backward(qsizetype n)
{
    while (n > 0) {
        // Tested before the column: inside a break m_col is the paragraph's length, and stepping
        // it back would skip the break units before the position.
        if (m_inBreak > 0) {
            --m_inBreak;
            --n;
        } else if (m_col > 0) {
            const qsizetype step = std::min(n, m_col);
            m_col -= step;
            n -= step;
        } else if (m_par > 0) {
            --m_par;
            m_col = ParText().size();
            // The last unit of the break; when the break is one unit long this is 0, the
            // paragraph's end itself.
            m_inBreak = BreakLength() - 1;
            --n;
        } else {
            return false;
        }
    }
    return true;
}

void TPlusNavigator::ParStart()
{
    m_col = 0;
    m_inBreak = 0;
}

void TPlusNavigator::ParEnd()
{
    m_col = ParText().size();
    m_inBreak = 0;
}

QString TPlusNavigator::UpperText(qsizetype from, qsizetype to) const
{
    const QStringView text = ParText();
    from = std::clamp<qsizetype>(from, 0, text.size());
    // Clamped from the new start, so a reversed range gives an empty text.
    to = std::clamp<qsizetype>(to, from, text.size());
    return PlusUpperText(text.mid(from, to - from));
}

TPlusRun TPlusNavigator::Run() const
{
    const qsizetype length = ParText().size();
    // At the paragraph's end the last character is asked about; an empty paragraph asks for column
    // 0.
    const qsizetype col = m_col < length ? m_col : std::max<qsizetype>(length - 1, 0);
    if (m_context && m_par == m_context->Par())
        return m_context->RunAt(col);
    if (m_engine)
        return m_engine->RunAtPos({m_par, col});
    return {};
}
