#pragma once
// How a character of the text shows on screen, on paper and in an export.

#include "platform/memo/PlusStaticFormat.h"

// Format codes vanish while static formatting is on (a zero-width space
// keeps the columns), and show as control pictures otherwise; NUL and the
// other control characters always show as theirs.
constexpr char16_t PlusDisplayChar(char16_t c, bool staticFormat)
{
    if (c >= 32)
        return c == 127 ? u'\u2421' : c;
    if (c == u'\t')
        return c;
    if (staticFormat && PlusIsFormatCode(c))
        return u'\u200B';
    return char16_t(0x2400 + c);
}
