#include "libs/encoder/DCPbase64.h"

#include "libs/encoder/DCPcrypt2.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kFill = 64;
constexpr int kSkip = 65;
constexpr int kInvalid = 66;

constexpr std::array<uint8_t, 256> MakeValues()
{
    std::array<uint8_t, 256> values {};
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

std::size_t Base64EncodeBuffer(const void* input, char* output, std::size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(input);
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; i += 3) {
        const std::size_t left = count - i;
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0)
                               | (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        output[written++] = kAlphabet[(group >> 18) & 63];
        output[written++] = kAlphabet[(group >> 12) & 63];
        output[written++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        output[written++] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    return written;
}

QByteArray Base64Encode(QByteArrayView input)
{
    QByteArray output(4 * ((input.size() + 2) / 3), Qt::Uninitialized);
    Base64EncodeBuffer(input.data(), output.data(), std::size_t(input.size()));
    return output;
}

std::size_t Base64DecodeBuffer(const char* input, void* output, std::size_t count)
{
    auto* bytes = static_cast<uint8_t*>(output);
    std::size_t written = 0;
    uint8_t group[4];
    int filled = 0;
    bool ended = false; // a group with fill marks ends the text
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t value = kValues[static_cast<unsigned char>(input[i])];
        if (value == kSkip)
            continue;
        if (value == kInvalid || ended || (value == kFill && filled < 2)
            || (filled == 3 && group[2] == kFill && value != kFill))
            throw EDCP_cipher("Invalid Base64 text");
        group[filled++] = value;
        if (filled < 4)
            continue;
        filled = 0;
        ended = group[3] == kFill;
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

QByteArray Base64Decode(QByteArrayView input)
{
    QByteArray output((input.size() / 4) * 3, Qt::Uninitialized);
    output.resize(qsizetype(Base64DecodeBuffer(input.data(), output.data(), std::size_t(input.size()))));
    return output;
}
