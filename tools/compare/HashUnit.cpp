#include "tools/compare/HashUnit.h"

#include <QString>

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

inline std::uint32_t Step(std::uint32_t crc, std::uint8_t byte)
{
    return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The register over the UTF-8 bytes of the text, without building them: a
// compare hashes every line of two documents. A lone surrogate counts as
// U+FFFD, as the UTF-8 conversion writes it.
std::uint32_t Utf8Crc(QStringView text)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            crc = Step(crc, std::uint8_t(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            crc = Step(crc, std::uint8_t(0xC0 | (c >> 6)));
            crc = Step(crc, std::uint8_t(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            crc = Step(crc, std::uint8_t(0xE0 | (c >> 12)));
            crc = Step(crc, std::uint8_t(0x80 | ((c >> 6) & 0x3F)));
            crc = Step(crc, std::uint8_t(0x80 | (c & 0x3F)));
        } else {
            crc = Step(crc, std::uint8_t(0xF0 | (c >> 18)));
            crc = Step(crc, std::uint8_t(0x80 | ((c >> 12) & 0x3F)));
            crc = Step(crc, std::uint8_t(0x80 | ((c >> 6) & 0x3F)));
            crc = Step(crc, std::uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return ~crc;
}

} // namespace

std::uint32_t BufferCRC32(const void* data, qsizetype length)
{
    if (length <= 0 || !data)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i)
        crc = Step(crc, bytes[i]);
    return ~crc;
}

std::uint32_t LineCRC32(QStringView text, bool ignoreCase, bool ignoreBlanks)
{
    if (text.isEmpty())
        return 0;
    if (!ignoreCase && !ignoreBlanks)
        return Utf8Crc(text);
    QString line = text.toString();
    if (ignoreBlanks)
        line.removeIf([](QChar c) { return c == u'\t' || c == u' '; });
    if (ignoreCase)
        line = line.toLower();
    return line.isEmpty() ? 0 : Utf8Crc(line);
}
