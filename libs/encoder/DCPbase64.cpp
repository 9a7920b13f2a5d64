/*
 * Turns bytes into Base64 text and back. The two buffer templates do the work on memory the caller
 * has sized; the QByteArray functions allocate that memory, and the decoding one then trims it to
 * the length returned. Decoding looks each character up in a table built at compile time, takes
 * clean groups of four in a fast loop and leaves blanks, fill marks and errors to a slower step
 * that handles one character at a time.
 */
#include "libs/encoder/DCPbase64.h"

#include "libs/encoder/DCPcrypt2.h"

#include <array>
#include <type_traits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The three marks lie just above the alphabet's values 0 to 63 and all have bit 6 set, which the
// fast decoding loop relies on.
constexpr int kFill = 64;
constexpr int kSkip = 65;
constexpr int kInvalid = 66;

constexpr std::array<uint8_t, 256> MakeValues()
{
    std::array<uint8_t, 256> values {};
    // Everything starts as invalid; the alphabet, the fill mark and the blanks then overwrite
    // their own entries.
    values.fill(kInvalid);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = uint8_t(i);
    values['='] = kFill;
    for (char blank : {' ', '\t', '\r', '\n'})
        values[static_cast<unsigned char>(blank)] = kSkip;
    return values;
}

constexpr std::array<uint8_t, 256> kValues = MakeValues();

} // namespace

template <typename Char>
std::size_t Base64EncodeBuffer(const void* input, Char* output, std::size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(input);
    std::size_t written = 0;
    std::size_t i = 0;
    // Three bytes form 24 bits, cut into four 6-bit indexes from the top: "Man" is 0x4D616E,
    // giving 19, 22, 5, 46 and so "TWFu".
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]);
        output[written] = Char(kAlphabet[(group >> 18) & 63]);
        output[written + 1] = Char(kAlphabet[(group >> 12) & 63]);
        output[written + 2] = Char(kAlphabet[(group >> 6) & 63]);
        output[written + 3] = Char(kAlphabet[group & 63]);
        written += 4;
    }
    // One or two bytes remain; the missing bits count as zero and "=" fills the group: "M" becomes
    // "TQ==", "Ma" becomes "TWE=".
    if (const std::size_t left = count - i) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0);
        output[written++] = Char(kAlphabet[(group >> 18) & 63]);
        output[written++] = Char(kAlphabet[(group >> 12) & 63]);
        output[written++] = left > 1 ? Char(kAlphabet[(group >> 6) & 63]) : Char('=');
        output[written++] = Char('=');
    }
    return written;
}

// The template bodies are visible only here, so a further character type needs its own
// instantiation.
template std::size_t Base64EncodeBuffer<char>(const void*, char*, std::size_t);
template std::size_t Base64EncodeBuffer<char16_t>(const void*, char16_t*, std::size_t);

QByteArray Base64Encode(QByteArrayView input)
{
    // Rounds up to whole groups: 4 bytes make 2 groups, 8 characters.
    QByteArray output(4 * ((input.size() + 2) / 3), Qt::Uninitialized);
    Base64EncodeBuffer(input.data(), output.data(), std::size_t(input.size()));
    return output;
}

template <typename Char>
std::size_t Base64DecodeBuffer(const Char* input, void* output, std::size_t count)
{
    auto value = [](Char c) -> uint8_t {
        // Plain char may be signed; without the cast a byte from 0x80 up would become a negative
        // index.
        const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
        return unit < 256 ? kValues[unit] : uint8_t(kInvalid);
    };
    auto* bytes = static_cast<uint8_t*>(output);
    std::size_t written = 0;
    uint8_t group[4];
    int filled = 0;
    bool ended = false; // a group with fill marks ends the text
    for (std::size_t i = 0; i < count; ++i) {
        // Whole groups of four alphabet characters, the bulk of any text.
        while (filled == 0 && !ended && i + 4 <= count) {
            const uint8_t a = value(input[i]);
            const uint8_t b = value(input[i + 1]);
            const uint8_t c = value(input[i + 2]);
            const uint8_t d = value(input[i + 3]);
            // The OR reaches 64 exactly when at least one value is a mark. Nothing is consumed
            // then, and the slower step takes over at the same i.
            if ((a | b | c | d) >= 64)
                break;
            const uint32_t bits = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
            bytes[written] = uint8_t(bits >> 16);
            bytes[written + 1] = uint8_t(bits >> 8);
            bytes[written + 2] = uint8_t(bits);
            written += 3;
            i += 4;
        }
        // The fast loop advances i itself and may have used up the input.
        if (i >= count)
            break;
        const uint8_t v = value(input[i]);
        if (v == kSkip)
            continue;
        // filled is the place within the group, so a fill mark is accepted only at index 2 or 3,
        // and one at index 2 must be followed by another.
        if (v == kInvalid || ended || (v == kFill && filled < 2) || (filled == 3 && group[2] == kFill && v != kFill))
            throw EDCP_cipher("Invalid Base64 text");
        group[filled++] = v;
        if (filled < 4)
            continue;
        filled = 0;
        ended = group[3] == kFill;
        // Fill marks add zero bits here; the checks below then stop before the bytes they stand
        // for, so "TQ==" yields one byte and "TWE=" two.
        const uint32_t bits = uint32_t(group[0]) << 18 | uint32_t(group[1]) << 12
                              | uint32_t(group[2] == kFill ? 0 : group[2]) << 6
                              | uint32_t(group[3] == kFill ? 0 : group[3]);
        bytes[written++] = uint8_t(bits >> 16);
        if (group[2] == kFill)
            continue;
        bytes[written++] = uint8_t(bits >> 8);
        if (group[3] == kFill)
            continue;
        bytes[written++] = uint8_t(bits);
    }
    return written;
}

template std::size_t Base64DecodeBuffer<char>(const char*, void*, std::size_t);
template std::size_t Base64DecodeBuffer<char16_t>(const char16_t*, void*, std::size_t);

QByteArray Base64Decode(QByteArrayView input)
{
    // Four characters yield at most three bytes, so this is enough room; blanks and fill marks
    // leave some unused, which the resize cuts off.
    QByteArray output((input.size() / 4) * 3, Qt::Uninitialized);
    output.resize(qsizetype(Base64DecodeBuffer(input.data(), output.data(), std::size_t(input.size()))));
    return output;
}
