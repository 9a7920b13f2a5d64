#pragma once
// A set of 8-bit character codes: the memo's word delimiters and the
// highlighters' separators.

#include <QStringView>

#include <array>
#include <cstdint>

class TPlusCharSet
{
public:
    constexpr TPlusCharSet() = default;

    bool Contains(unsigned code) const { return code < 256 && (m_bits[code >> 6] >> (code & 63)) & 1; }
    void Include(unsigned code)
    {
        if (code < 256)
            m_bits[code >> 6] |= std::uint64_t(1) << (code & 63);
    }
    void Exclude(unsigned code)
    {
        if (code < 256)
            m_bits[code >> 6] &= ~(std::uint64_t(1) << (code & 63));
    }
    // Every character of text below 256.
    void Include(QStringView text)
    {
        for (QChar c : text)
            Include(c.unicode());
    }

    // Codes 0-32 and the ASCII punctuation except "_".
    static TPlusCharSet DefaultDelimiters()
    {
        TPlusCharSet set;
        for (unsigned code = 0; code <= 32; ++code)
            set.Include(code);
        set.Include(u"!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~");
        return set;
    }

    friend bool operator==(const TPlusCharSet&, const TPlusCharSet&) = default;

private:
    std::array<std::uint64_t, 4> m_bits{};
};
