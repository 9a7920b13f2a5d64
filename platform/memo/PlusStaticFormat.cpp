#include "platform/memo/PlusStaticFormat.h"

#include <cstring>

std::uint8_t PlusCodeParity(const char16_t* text, qsizetype length)
{
    std::uint8_t parity = 0;
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        // A lane below 0x20 borrows into its top bit; a borrow may flag the
        // lane above it too, which only costs a closer look.
        if (((word - 0x0020002000200020ull) & ~word & 0x8000800080008000ull) == 0)
            continue;
        for (qsizetype k = i; k < i + 4; ++k)
            parity ^= PlusFormatBit(text[k]);
    }
    for (; i < length; ++i)
        parity ^= PlusFormatBit(text[i]);
    return parity;
}
