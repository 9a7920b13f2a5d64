/*
 * Translates a set of 8-bit codes into a table of UTF-16 units, through the system code page for
 * the ANSI kind and unchanged for the Unicode kind. TPlusSeparators caches one table per kind.
 */
#include "platform/memo/PlusCharBits.h"

#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusMemoCore.h"

TPlusCharBits TPlusCharBits::Separators(const TPlusCharSet& set, TPlusTextKind kind)
{
    TPlusCharBits bits;
    const TCodePage* codePage = kind == TPlusTextKind::Ansi ? &TCodePage::System() : nullptr;
    for (unsigned code = 0; code < 256; ++code)
        if (set.Contains(code))
            bits.Add(codePage ? codePage->ToUnicode((unsigned char)code) : char16_t(code));
    return bits;
}

bool TPlusSeparators::Assign(const TPlusCharSet& set)
{
    if (set == m_set)
        return false;
    // Both tables derive from m_set, so a new set drops them, which ends references Bits gave out
    // earlier.
    m_set = set;
    m_bits[0].reset();
    m_bits[1].reset();
    return true;
}

const TPlusCharBits& TPlusSeparators::Bits(bool ansi)
{
    std::optional<TPlusCharBits>& bits = m_bits[ansi ? 1 : 0];
    if (!bits)
        bits = TPlusCharBits::Separators(m_set, ansi ? TPlusTextKind::Ansi : TPlusTextKind::Unicode);
    return *bits;
}
