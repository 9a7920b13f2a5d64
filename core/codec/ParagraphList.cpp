/*
 * Splits UTF-16 text at its line breaks into one break-free string plus the offsets where
 * paragraphs begin. A load runs BeginText, then AppendText per piece, then EndText; SetText takes
 * the same path with a single piece. Until EndText adds the closing offset, Count() is one short,
 * so the list must not be read in mid-load.
 */
#include "core/codec/ParagraphList.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The index of the first CR or LF at or after from, or size.
qsizetype NextBreak(const char16_t* p, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(13);
    const __m128i lf = _mm_set1_epi16(10);
    // Loads eight units only while eight remain, so no read passes the end; the plain loop below
    // takes the rest.
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
        // The mask holds two bits per unit: a break in unit 3 sets bits 6 and 7, and 6 / 2 gives
        // 3.
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (p[i] == 13 || p[i] == 10)
            return i;
    return size;
}

} // namespace

TParagraphList::TParagraphList()
{
    Clear();
}

TParagraphList::TParagraphList(const QStringList& paragraphs, int lineBreakKind) : m_lineBreak(lineBreakKind)
{
    m_starts.push_back(0);
    for (const QString& p : paragraphs) {
        m_text.append(p);
        m_starts.push_back(m_text.size());
    }
    // {"ab", "c"} gives the offsets 0, 2, 3; an empty list needs this second 0 to count as one
    // empty paragraph.
    if (paragraphs.isEmpty())
        m_starts.push_back(0);
}

void TParagraphList::Clear()
{
    m_text.clear();
    m_starts.assign({0, 0});
    m_pendingCR = false;
}

QStringList TParagraphList::ToStringList() const
{
    QStringList list;
    list.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        list.append(At(i).toString());
    return list;
}

void TParagraphList::SetText(QStringView text)
{
    BeginText(text.size());
    AppendText(text);
    EndText(true);
}

QString TParagraphList::Text() const
{
    return TBrnStreamer::JoinLines(*this);
}

void TParagraphList::BeginText(qsizetype sizeHint)
{
    m_text.clear();
    m_text.reserve(sizeHint);
    m_starts.assign({0});
    m_pendingCR = false;
}

void TParagraphList::AppendText(QStringView piece)
{
    const char16_t* p = piece.utf16();
    const qsizetype size = piece.size();
    qsizetype i = 0;
    // The CR already closed its paragraph, so its LF is skipped here. An empty piece leaves the
    // flag set for the next one.
    if (m_pendingCR && size > 0) {
        m_pendingCR = false;
        if (p[0] == u'\n')
            i = 1;
    }
    qsizetype runStart = i;
    for (; i < size; ++i) {
        i = NextBreak(p, i, size);
        if (i == size)
            break;
        const char16_t c = p[i];
        m_text.append(QStringView(p + runStart, i - runStart));
        m_starts.push_back(m_text.size());
        if (c == 13) {
            if (i + 1 < size) {
                if (p[i + 1] == u'\n')
                    ++i;
            } else {
                m_pendingCR = true;
            }
        }
        runStart = i + 1;
    }
    m_text.append(QStringView(p + runStart, size - runStart));
}

void TParagraphList::EndText(bool complete)
{
    if (!complete) {
        Clear();
        return;
    }
    // Closes the last paragraph, even an empty one: "a\r\n" ends with the offsets 0, 1, 1.
    m_starts.push_back(m_text.size());
    // Text of many-byte characters fills far less than the size hint reserved.
    if (m_text.capacity() > m_text.size() + m_text.size() / 4 + 64)
        m_text.squeeze();
}

void TParagraphList::ForEachParagraph(const std::function<bool(qsizetype, QStringView)>& visit) const
{
    for (qsizetype i = 0; i < Count(); ++i)
        if (!visit(i, At(i)))
            return;
}
