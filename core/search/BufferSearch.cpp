/*
 * Searches raw bytes for a pattern, then cuts out and decodes the line around a hit. SearchBuffer
 * first limits the start and end positions to those where the whole pattern fits, then tests
 * candidates with one check shared by both directions. Positions stay byte offsets throughout;
 * text appears only when the decoder gets a line's bytes. Case is folded through 256-entry tables
 * built at compile time, and the byte-array overloads only forward to the span ones.
 */
#include "core/search/BufferSearch.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr TFoldTable MakeFoldAscii()
{
    TFoldTable table{};
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(i >= 0x41 && i <= 0x5A ? i + 0x20 : i);
    return table;
}

constexpr TFoldTable MakeFold1252()
{
    TFoldTable table = MakeFoldAscii();
    // In this range a capital lies 0x20 below its small letter, so 0xC0 maps to 0xE0. 0xD7 is the
    // multiplication sign and must not fold to 0xF7, the division sign. The four pairs after the
    // loop lie at other distances and are set one by one.
    for (int i = 0xC0; i <= 0xDE; ++i)
        if (i != 0xD7)
            table[i] = uint8_t(i + 0x20);
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

constexpr TFoldTable kFold1252 = MakeFold1252();
constexpr TFoldTable kFoldAscii = MakeFoldAscii();

bool IsWordByte(uint8_t b)
{
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A);
}

bool IsLineBreak(uint8_t b)
{
    return b == '\r' || b == '\n';
}

// The bounds [first, last) of the line that holds the offset.
std::pair<int64_t, int64_t> LineBounds(std::span<const uint8_t> buffer, int64_t offset)
{
    // This scan reads only the byte before first, so an offset equal to the buffer's size is fine.
    // On the LF of a CRLF pair both scans stop at once and give an empty range.
    int64_t first = offset;
    while (first > 0 && !IsLineBreak(buffer[size_t(first - 1)]))
        --first;
    int64_t last = offset;
    const int64_t size = int64_t(buffer.size());
    while (last < size && !IsLineBreak(buffer[size_t(last)]))
        ++last;
    return {first, last};
}

QByteArrayView Slice(std::span<const uint8_t> buffer, int64_t first, int64_t last)
{
    return QByteArrayView(reinterpret_cast<const char*>(buffer.data()) + first, qsizetype(last - first));
}

// Blanks and control characters, as a line's trimming takes them.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

QString TrimLine(const QString& line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && IsTrimmed(line[first]))
        ++first;
    while (last > first && IsTrimmed(line[last - 1]))
        --last;
    return line.mid(first, last - first);
}

std::span<const uint8_t> ByteSpan(QByteArrayView view)
{
    return {reinterpret_cast<const uint8_t*>(view.data()), size_t(view.size())};
}

} // namespace

const TFoldTable& Fold1252()
{
    return kFold1252;
}

const TFoldTable& FoldAscii()
{
    return kFoldAscii;
}

QString DecodeAnsiLine(QByteArrayView line)
{
    return TCodePage::System().Decode(line);
}

std::optional<TSearchResults> SearchBuffer(std::span<const uint8_t> pattern, std::span<const uint8_t> buffer,
                                           bool ignoreCase, bool wholeWord, int64_t start, int64_t end,
                                           const TFoldTable& fold, TLineDecoder decode)
{
    if (pattern.empty() || buffer.empty() || pattern[0] == 0 || buffer[0] == 0)
        return std::nullopt;
    const int64_t patternLength = int64_t(pattern.size());
    const int64_t bufferLength = int64_t(buffer.size());
    // The last position where the whole pattern fits: 10 bytes and a pattern of 3 give 7. It is
    // negative when the pattern is longer than the buffer.
    const int64_t lastFit = bufferLength - patternLength;
    if (lastFit < 0)
        return std::nullopt;

    const bool forward = start <= end;
    int64_t from = start;
    int64_t to = end;
    if (forward) {
        // A forward start past the last fit leaves no candidates, while an end past it is merely
        // cut back; backward the roles swap. With a last fit of 7, a search from 9 to 0 runs from
        // 7 down to 0.
        if (lastFit < from)
            return std::nullopt;
        from = std::max<int64_t>(from, 0);
        to = std::min(to, lastFit);
    } else {
        if (lastFit < to)
            return std::nullopt;
        from = std::min(from, lastFit);
        to = std::max<int64_t>(to, 0);
    }
    // Clamping can empty the range: forward from -5 to -2 becomes 0 to -2.
    if (forward ? from > to : from < to)
        return std::nullopt;

    const uint8_t* bytes = buffer.data();
    const uint8_t* pat = pattern.data();
    const uint8_t first = ignoreCase ? fold[pat[0]] : pat[0];
    auto matchesAt = [&](int64_t p) {
        const uint8_t* at = bytes + p;
        if (ignoreCase) {
            if (fold[at[0]] != first)
                return false;
            for (int64_t i = 1; i < patternLength; ++i)
                if (fold[at[i]] != fold[pat[i]])
                    return false;
        } else {
            if (at[0] != first || std::memcmp(at + 1, pat + 1, size_t(patternLength - 1)) != 0)
                return false;
        }
        if (wholeWord) {
            // The position is tested before the neighbouring byte is read, so nothing outside the
            // buffer is touched; a buffer edge counts as a word boundary.
            if (p > 0 && IsWordByte(at[-1]))
                return false;
            if (p + patternLength < bufferLength && IsWordByte(at[patternLength]))
                return false;
        }
        return true;
    };

    int64_t hit = -1;
    if (forward) {
        for (int64_t p = from; p <= to; ++p) {
            // A folded search cannot jump this way, since one folded value can stand for two raw
            // bytes. The length given to memchr ends the scan at the last candidate, so a jump
            // never lands where the pattern would not fit.
            if (!ignoreCase) {
                // Jump to the next place where the first byte agrees.
                const void* next = std::memchr(bytes + p, first, size_t(to - p + 1));
                if (!next)
                    break;
                p = static_cast<const uint8_t*>(next) - bytes;
            }
            if (matchesAt(p)) {
                hit = p;
                break;
            }
        }
    } else {
        for (int64_t p = from; p >= to; --p)
            if (matchesAt(p)) {
                hit = p;
                break;
            }
    }
    if (hit < 0)
        return std::nullopt;

    TSearchResults result;
    result.SetOffset(hit);
    if (forward) {
        const auto [lineFirst, lineLast] = LineBounds(buffer, hit);
        const QString line = decode(Slice(buffer, lineFirst, lineLast));
        result.LineText = ignoreCase ? TrimLine(line) : line;
    }
    return result;
}

std::optional<TSearchResults> SearchBuffer(QByteArrayView pattern, QByteArrayView buffer, bool ignoreCase,
                                           bool wholeWord, int64_t start, int64_t end, const TFoldTable& fold,
                                           TLineDecoder decode)
{
    return SearchBuffer(ByteSpan(pattern), ByteSpan(buffer), ignoreCase, wholeWord, start, end, fold, decode);
}

QString GetLineAtOffset(std::span<const uint8_t> buffer, int64_t offset, TLineDecoder decode)
{
    // An offset equal to the size is allowed: for "ab", LF, "cd" the offset 5 gives "cd".
    if (buffer.empty() || offset < 0 || offset > int64_t(buffer.size()))
        return {};
    const auto [first, last] = LineBounds(buffer, offset);
    return decode(Slice(buffer, first, last));
}

QString GetLineAtOffset(QByteArrayView buffer, int64_t offset, TLineDecoder decode)
{
    return GetLineAtOffset(ByteSpan(buffer), offset, decode);
}
