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
