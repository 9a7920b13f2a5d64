/*
 * Converts between 8-bit code pages and UTF-16 by table lookup. Each page borrows a 256-entry
 * table for decoding and builds the reverse map from it in its constructor. All pages are made
 * together on first use and live until the process ends, so the pointers from Find stay valid.
 * System picks the process-wide page once, passing the environment setting through FromSetting and
 * then Find. The QString and QByteArray overloads allocate the buffer and leave the work to the
 * raw-buffer ones.
 */
#include "CodePage.h"

#include <QtGlobal>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "CodePageTables.inc"

namespace {

constexpr int kDefaultPage = 1252;

const std::vector<std::unique_ptr<TCodePage>>& AllPages()
{
    // A static local is initialized once even when several threads arrive together. The pages are
    // held by pointer because TCodePage cannot be copied.
    static const std::vector<std::unique_ptr<TCodePage>> pages = [] {
        std::vector<std::unique_ptr<TCodePage>> list;
        for (const auto& entry : kCodePages)
            list.push_back(std::make_unique<TCodePage>(entry.Number, entry.Table));
        return list;
    }();
    return pages;
}

// The units 0 to 127, to check that a page maps ASCII to itself.
constexpr std::array<char16_t, 128> kAsciiUnits = [] {
    std::array<char16_t, 128> units{};
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(i);
    return units;
}();

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

// Builds the reverse map as blocks of 256 units, chosen by the high byte and allocated when first
// needed. If byte 0x80 maps to U+20AC, block 0x20 gets 128 in slot 0xAC. The table is kept by
// pointer, so it must outlive the page. Should two bytes map to the same unit, the higher byte
// wins.
TCodePage::TCodePage(int number, const char16_t* toUnicode)
    : m_number(number), m_toUnicode(toUnicode)
{
    for (int b = 0; b < 256; ++b) {
        const char16_t unit = toUnicode[b];
        auto& block = m_fromUnicode[unit >> 8];
        if (!block) {
            block = std::make_unique<Block>();
            // -1 marks a unit without a byte; int16_t holds it beside the values 0 to 255.
            block->fill(-1);
        }
        (*block)[unit & 0xFF] = int16_t(b);
    }
}

const TCodePage* TCodePage::Find(int number)
{
    for (const auto& page : AllPages())
        if (page->Number() == number)
            return page.get();
    return nullptr;
}

const TCodePage* TCodePage::FromSetting(QStringView setting)
{
    QStringView s = setting.trimmed();
    // At most one prefix is removed, in any letter case: "CP1251" leaves "1251", and a bare "1250"
    // passes through unchanged.
    for (QStringView prefix : {QStringView(u"windows-"), QStringView(u"cp")}) {
        if (s.startsWith(prefix, Qt::CaseInsensitive)) {
            s = s.mid(prefix.size());
            break;
        }
    }
    bool ok = false;
    const int number = s.toInt(&ok);
    return ok ? Find(number) : nullptr;
}

QList<int> TCodePage::Supported()
{
    QList<int> numbers;
    for (const auto& page : AllPages())
        numbers.append(page->Number());
    return numbers;
}

const TCodePage& TCodePage::System()
{
    // The variable is read on the first call and the choice is kept, so later changes to the
    // environment have no effect. The page for kDefaultPage must be in the table, since the result
    // is dereferenced unchecked.
    static const TCodePage* const page = [] {
        const QString setting = qEnvironmentVariable("ORVANTA_CODEPAGE");
        if (setting.isEmpty())
            return Find(kDefaultPage);
        if (const TCodePage* chosen = FromSetting(setting))
            return chosen;
        qWarning("ORVANTA_CODEPAGE=\"%s\" names no supported code page; using %d.",
                 qPrintable(setting), kDefaultPage);
        return Find(kDefaultPage);
    }();
    return *page;
}

void TCodePage::Decode(QByteArrayView bytes, char16_t* out) const
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Text is mostly ASCII, which a page maps to itself: such runs are
    // widened 16 bytes at a time, the rest looked up one by one.
    if (n >= 64 && std::equal(m_toUnicode, m_toUnicode + 128, kAsciiUnits.begin())) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // The mask collects the top bit of each byte, so nonzero means at least one byte is
            // 0x80 or above; that whole block is then looked up.
            if (_mm_movemask_epi8(units) != 0) {
                for (qsizetype k = i; k < i + 16; ++k)
                    out[k] = m_toUnicode[in[k]];
                continue;
            }
            // Interleaving with zero bytes puts each byte in the low half of a little-endian unit:
            // 0x41 becomes 0x0041.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(units, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(units, zero));
        }
    }
#endif
    // Takes what the blocks left over, or the entire input when they were skipped: of 70 bytes,
    // the last 6.
    for (; i < n; ++i)
        out[i] = m_toUnicode[in[i]];
}

QString TCodePage::Decode(QByteArrayView bytes) const
{
    QString text(bytes.size(), Qt::Uninitialized);
    Decode(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

qsizetype TCodePage::Encode(QStringView text, char* out, qsizetype& replaced) const
{
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    qsizetype written = 0;
    // Each pass writes one byte and consumes one or two units, so text.size() bytes are always
    // enough. "A" followed by an unmapped surrogate pair is 3 units and gives 2 bytes, with
    // replaced raised by 1. A lone surrogate without a mapping also becomes one '?'.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        const int b = FromUnicode(c);
        if (b >= 0) {
            out[written++] = char(b);
            continue;
        }
        // A surrogate pair is one character and becomes one '?'.
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(in[i + 1]))
            ++i;
        out[written++] = '?';
        ++replaced;
    }
    return written;
}

QByteArray TCodePage::Encode(QStringView text, qsizetype* replaced) const
{
    // Sized for the worst case of one byte per unit, then cut to the length written, which is
    // shorter when pairs were merged.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype count = 0;
    bytes.truncate(Encode(text, bytes.data(), count));
    if (replaced)
        *replaced = count;
    return bytes;
}
