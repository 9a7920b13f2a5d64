#pragma once
// A set of UTF-16 units as 65,536 bits (8 KB): the scanners ask it once per
// character, so a lookup is a shift and a mask.

#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusTypes.h"

#include <array>
#include <cstdint>
#include <optional>

enum class TPlusTextKind;

class TPlusCharBits
{
public:
    bool Has(char16_t c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }
    void Add(char16_t c) { m_bits[c >> 6] |= std::uint64_t(1) << (c & 63); }

    // The separators of a highlighter for a memo of this kind: in the Unicode
    // kind the codes of the set below 256; in the ANSI kind the characters
    // whose code-page byte is in the set.
    static TPlusCharBits Separators(const TPlusCharSet& set, TPlusTextKind kind);

private:
    std::array<std::uint64_t, 1024> m_bits{};
};

// A member's separators, with their bits for each memo kind made when first
// asked for.
class TPlusSeparators
{
public:
    // Codes 0-32 and the ASCII punctuation except "_" unless assigned.
    const TPlusCharSet& Set() const { return m_set; }
    // False when the set is the one there already.
    bool Assign(const TPlusCharSet& set);
    const TPlusCharBits& Bits(bool ansi);

private:
    TPlusCharSet m_set = TPlusCharSet::DefaultDelimiters();
    std::array<std::optional<TPlusCharBits>, 2> m_bits;
};
