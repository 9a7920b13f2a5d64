#include "tools/compare/HashUnit.h"

#include <QString>

#include <algorithm>
#include <array>
#include <utility>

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

namespace {

// The form of a line the options compare: without blanks, in lower case.
QString ComparedForm(QStringView text, bool ignoreCase, bool ignoreBlanks)
{
    QString line = text.toString();
    if (ignoreBlanks)
        line.removeIf([](QChar c) { return c == u'\t' || c == u' '; });
    if (ignoreCase)
        line = line.toLower();
    return line;
}

// Numbers the lines of both sides: an open-addressing table of the first
// line of every number, at most half full, found by the line's hash. A
// line's number is the place of the first line like it (the left side's
// lines first, then the right side's).
class TLineNumbering
{
public:
    TLineNumbering(const QStringList& left, const QStringList& right, bool ignoreCase, bool ignoreBlanks)
        : m_left(left), m_right(right), m_ignoreCase(ignoreCase), m_ignoreBlanks(ignoreBlanks)
    {
        int bits = 4;
        while ((std::size_t(1) << bits) < std::size_t(left.size() + right.size()) * 2)
            ++bits;
        m_shift = 64 - bits;
        m_mask = (std::size_t(1) << bits) - 1;
        m_slots.assign(std::size_t(1) << bits, TSlot{});
    }

    // Turns the hashes of the lines into their numbers, a part at a time,
    // asking carryOn (when given) after each; false, once it says stop. The
    // table is far larger than the caches: the slot of a line some lines
    // ahead is asked for while this one is looked up.
    bool Number(std::vector<std::uint32_t>& values, std::uint32_t first, const std::function<bool()>& carryOn,
                std::size_t partLines)
    {
        constexpr std::size_t kAhead = 16;
        const std::size_t count = values.size();
        for (std::size_t from = 0; from < count;) {
            const std::size_t to = carryOn ? std::min(count, from + partLines) : count;
            for (std::size_t i = from; i < to; ++i) {
                if (i + kAhead < count)
                    __builtin_prefetch(&m_slots[Slot(values[i + kAhead])]);
                values[i] = Lookup(values[i], first + std::uint32_t(i));
            }
            from = to;
            if (carryOn && !carryOn())
                return false;
        }
        return true;
    }

private:
    struct TSlot
    {
        std::uint32_t Hash = 0;
        std::uint32_t Line = 0; // 1 + the line's place; 0: the slot is free
    };

    std::uint32_t Lookup(std::uint32_t hash, std::uint32_t line)
    {
        for (std::size_t slot = Slot(hash);; slot = (slot + 1) & m_mask) {
            TSlot& entry = m_slots[slot];
            if (entry.Line == 0) {
                entry = {hash, line + 1};
                return line;
            }
            if (entry.Hash == hash && SameLine(Text(entry.Line - 1), Text(line), m_ignoreCase, m_ignoreBlanks))
                return entry.Line - 1;
        }
    }
    const QString& Text(std::uint32_t line) const
    {
        const qsizetype leftCount = m_left.size();
        return qsizetype(line) < leftCount ? m_left[line] : m_right[qsizetype(line) - leftCount];
    }
    // Hashes of short lines or of a test's few values sit close together:
    // the multiplication spreads them over the table.
    std::size_t Slot(std::uint32_t hash) const
    {
        return std::size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    const QStringList& m_left;
    const QStringList& m_right;
    std::vector<TSlot> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 60;
    bool m_ignoreCase;
    bool m_ignoreBlanks;
};

} // namespace

std::uint32_t LineCRC32(QStringView text, bool ignoreCase, bool ignoreBlanks)
{
    if (text.isEmpty())
        return 0;
    if (!ignoreCase && !ignoreBlanks)
        return Utf8Crc(text);
    const QString line = ComparedForm(text, ignoreCase, ignoreBlanks);
    return line.isEmpty() ? 0 : Utf8Crc(line);
}

bool SameLine(QStringView a, QStringView b, bool ignoreCase, bool ignoreBlanks)
{
    if (!ignoreCase && !ignoreBlanks)
        return a == b;
    return ComparedForm(a, ignoreCase, ignoreBlanks) == ComparedForm(b, ignoreCase, ignoreBlanks);
}

TNumberedLines NumberLines(const QStringList& left, const QStringList& right, bool ignoreCase, bool ignoreBlanks,
                           const TLineHashFunction& hash, const std::function<bool()>& carryOn, qsizetype partLines)
{
    // Hashed first, numbered then: the numbering looks ahead.
    TNumberedLines numbered;
    const qsizetype part = std::max<qsizetype>(partLines, 1);
    const auto stopped = [&numbered] {
        numbered = TNumberedLines{.Stopped = true};
        return numbered;
    };
    for (const auto& [lines, values] : {std::pair{&left, &numbered.Left}, std::pair{&right, &numbered.Right}}) {
        const qsizetype count = lines->size();
        values->resize(std::size_t(count));
        std::uint32_t* value = values->data();
        const qsizetype partUnits = part * kComparePartUnitsALine;
        for (qsizetype i = 0; i < count;) {
            const qsizetype to = carryOn ? std::min(count, i + part) : count;
            for (qsizetype units = 0; i < to && units < partUnits; ++i) {
                const QString& line = (*lines)[i];
                *value++ = hash ? hash(line) : LineCRC32(line, ignoreCase, ignoreBlanks);
                if (carryOn)
                    units += line.size();
            }
            if (carryOn && !carryOn())
                return stopped();
        }
    }
    TLineNumbering numbering(left, right, ignoreCase, ignoreBlanks);
    if (!numbering.Number(numbered.Left, 0, carryOn, std::size_t(part)) ||
        !numbering.Number(numbered.Right, std::uint32_t(left.size()), carryOn, std::size_t(part)))
        return stopped();
    return numbered;
}
