/*
 * Marks the numbers in the stretch of text it is given to refine. Refine looks for a digit or "$"
 * and lets NumberEnd decide whether a whole number starts there; if so it sets a run, otherwise it
 * skips the rest of the word. The setters call Changed() only when a value really differs, those
 * for style and colours by way of SetInfo.
 */
#include "platform/memo/PlusNumberHighlighter.h"

#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusScanContext.h"

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

void TNumberHighlighterU::SetContextNum(int contextNum)
{
    if (contextNum == m_contextNum)
        return;
    m_contextNum = contextNum;
    Changed();
}

void TNumberHighlighterU::SetInfo(const THighlightInfo& info)
{
    if (info == m_info)
        return;
    m_info = info;
    Changed();
}

void TNumberHighlighterU::SetStyle(quint8 style)
{
    THighlightInfo info = m_info;
    info.Style = style;
    // AltFont follows the psAltFont bit, so the two agree after a change of style.
    info.AltFont = style & psAltFont;
    SetInfo(info);
}

void TNumberHighlighterU::SetForeground(TPlusColor color)
{
    THighlightInfo info = m_info;
    info.Foreground = PlusIsNoColor(color) ? pcNoColor : color;
    SetInfo(info);
}

void TNumberHighlighterU::SetBackground(TPlusColor color)
{
    THighlightInfo info = m_info;
    info.Background = PlusIsNoColor(color) ? pcNoColor : color;
    SetInfo(info);
}

void TNumberHighlighterU::SetSeparators(const TPlusCharSet& separators)
{
    if (m_separators.Assign(separators))
        Changed();
}

qsizetype TNumberHighlighterU::NumberEnd(QStringView text, qsizetype at, const TPlusCharBits& separators)
{
    const qsizetype length = text.size();
    // Reading past the end gives QChar(0), which is no digit, so the look-ahead below needs no
    // bounds checks.
    auto ch = [&](qsizetype i) { return i < length ? text[i] : QChar(0); };
    if (at > 0 && !separators.Has(text[at - 1].unicode()))
        return -1;
    qsizetype j = at;
    if (ch(j) == u'$' && IsHexDigit(ch(j + 1))) {
        j += 2;
        while (IsHexDigit(ch(j)))
            ++j;
    } else if (ch(j) == u'0' && (ch(j + 1) == u'x' || ch(j + 1) == u'X') && IsHexDigit(ch(j + 2))) {
        j += 3;
        while (IsHexDigit(ch(j)))
            ++j;
    } else if (IsDigit(ch(j))) {
        // "0x" without a hexadecimal digit comes here too: it stops at the "x" and fails the last
        // test unless "x" is a separator.
        while (IsDigit(ch(j)))
            ++j;
        if (ch(j) == u'.' && IsDigit(ch(j + 1))) {
            j += 2;
            while (IsDigit(ch(j)))
                ++j;
        }
        if (ch(j) == u'e' || ch(j) == u'E') {
            // The exponent is tried with k, and j moves only once a digit is found: "2e-5" ends at
            // 4, while "2e-" leaves j at the "e".
            qsizetype k = j + 1;
            if (ch(k) == u'+' || ch(k) == u'-')
                ++k;
            if (IsDigit(ch(k))) {
                while (IsDigit(ch(k)))
                    ++k;
                j = k;
            }
        }
    } else {
        return -1;
    }
    return j == length || separators.Has(text[j].unicode()) ? j : -1;
}

void TNumberHighlighterU::Refine(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    const TPlusCharBits& separators = m_separators.Bits(context.Ansi());
    const QStringView text = context.Text();
    for (qsizetype i = from; i < to;) {
        const QChar c = text[i];
        if (c != u'$' && !IsDigit(c)) {
            ++i;
            continue;
        }
        const qsizetype end = NumberEnd(text, i, separators);
        // A number that runs on beyond the stretch is not marked, not even in part.
        if (end > i && end <= to) {
            context.SetRun(i, end, m_info, m_contextNum, context.ChainOffset());
            i = end;
            continue;
        }
        // Not a number: go past the rest of its word ("a1.5" holds none).
        ++i;
        // A dot before a digit is skipped although it may be a separator; otherwise the "5" of
        // "a1.5" would follow a separator and be marked as a number.
        while (i < to && (!separators.Has(text[i].unicode()) || (text[i] == u'.' && IsDigit(i + 1 < to ? text[i + 1] : QChar(0)))))
            ++i;
    }
}
