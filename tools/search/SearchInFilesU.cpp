#include "tools/search/SearchInFilesU.h"

#include "core/codec/BrnStreamer.h"
#include "platform/codepage/CodePage.h"
#include "platform/posix/UniqueFd.h"
#include "tools/search/ComplexExpression.h"

#include <QFile>
#include <QMutexLocker>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// --- File masks ------------------------------------------------------------------

QStringList SplitMasks(const QString& masks)
{
    QStringList list;
    QString item;
    bool quoted = false;
    for (const QChar c : masks) {
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == u';' || c.isSpace())) {
            if (!item.isEmpty())
                list.append(item);
            item.clear();
            continue;
        }
        item.append(c);
    }
    if (!item.isEmpty())
        list.append(item);
    return list;
}

bool MatchesMask(QStringView name, QStringView mask)
{
    if (mask == u"*" || mask == u"*.*")
        return true;
    // The usual greedy match with one remembered star: linear for masks
    // with few stars, which is all a file filter holds.
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && mask[m] == name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// --- The folder walk ---------------------------------------------------------------

struct TFileWalker::TLevel {
    QByteArray Path; // with a trailing "/"
    std::vector<QByteArray> Files;
    std::vector<QByteArray> Folders;
    size_t NextFile = 0;
    size_t NextFolder = 0;
};

TFileWalker::TFileWalker(const QString& folder, bool recursive, const std::atomic<bool>* cancel)
    : m_recursive(recursive), m_cancel(cancel)
{
    QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty())
        return;
    if (!path.endsWith('/'))
        path.append('/');
    Enter(path);
}

TFileWalker::~TFileWalker() = default;

bool TFileWalker::Enter(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Every folder once, whatever the links that lead to it.
    if (!m_visited.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)}).second)
        return false;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    auto level = std::make_unique<TLevel>();
    level->Path = path;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            // A link counts as what it leads to; a dangling one is nothing.
            struct stat target {};
            const QByteArray full = path + name;
            if (::stat(full.constData(), &target) != 0)
                continue;
            type = S_ISREG(target.st_mode) ? DT_REG : S_ISDIR(target.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG)
            level->Files.emplace_back(name);
        else if (type == DT_DIR && m_recursive)
            level->Folders.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(level->Files.begin(), level->Files.end());
    std::sort(level->Folders.begin(), level->Folders.end());
    m_stack.push_back(std::move(level));
    return true;
}

std::optional<QString> TFileWalker::Next()
{
    const std::optional<QByteArray> raw = NextRaw();
    return raw ? std::optional<QString>(QFile::decodeName(*raw)) : std::nullopt;
}

std::optional<QByteArray> TFileWalker::NextRaw()
{
    while (!m_stack.empty()) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        TLevel& level = *m_stack.back();
        if (level.NextFile < level.Files.size())
            return level.Path + level.Files[level.NextFile++];
        if (level.NextFolder < level.Folders.size()) {
            const QByteArray sub = level.Path + level.Folders[level.NextFolder++] + '/';
            Enter(sub);
            continue;
        }
        m_stack.pop_back();
    }
    return std::nullopt;
}

// --- The per-file search -------------------------------------------------------------

namespace {

constexpr qsizetype kDefaultBlock = qsizetype(1) << 20;
// Reads land on a cache line: the system's copy into a buffer 8 or 16 bytes
// past one (where the heap puts a large block) takes twice as long on some
// processors, and the copy is most of a search's time.
constexpr qsizetype kReadAlign = 64;
// Bytes kept before and after a hit for its line text.
constexpr int64_t kContextBytes = kHitLineContext;
// The UTF-8 test reads this much of a file's start.
constexpr qsizetype kDetectBytes = 16384;

enum TForm { fmUtf8 = 0, fmUtf16LE = 1, fmUtf16BE = 2, fmAnsi = 3, fmUnknown = -1 };

const uint8_t* FindEither(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b)
{
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(char(a));
    const __m128i vb = _mm_set1_epi8(char(b));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return p;
    return end;
}

bool IsAsciiLetter(uint8_t b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

std::atomic<bool> g_wideVectors{true};

// Whether the processor runs AVX2 (asked once) and the search may use it.
bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && g_wideVectors.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// How often a byte turns up in text and code, roughly (more for a higher
// number): spaces and line ends, then letters by their frequency in English,
// capitals less than small letters, then digits and the usual punctuation;
// other bytes are rare.
int ByteCommonness(uint8_t b)
{
    static constexpr char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz"; // most common first
    if (b == ' ')
        return 400;
    if (b == '\n' || b == '\r' || b == '\t')
        return 300;
    if (const char* at = std::strchr(kLetters, b >= 'A' && b <= 'Z' ? b + 32 : b); at && b != 0)
        return (b >= 'A' && b <= 'Z' ? 120 : 260) - int(at - kLetters) * 4;
    if (b >= '0' && b <= '9')
        return 100;
    if (b && std::strchr(".,;:()=_-\"'/*<>{}[]#", b))
        return 90;
    return b < 0x80 ? 30 : 10;
}

// The pattern in one file form, and how its matches are found.
struct TMatcher {
    QByteArray Pattern;
    bool IgnoreCase = false;
    bool WholeWord = false;
    int Unit = 1; // 2 for UTF-16
    bool BigEndian = false;
    const TFoldTable* Fold = &FoldAscii();
    int Anchor = 0; // the byte a pattern of one unit is looked for by
    uint8_t AnchorA = 0;
    uint8_t AnchorB = 0;
    // The two pattern bytes, on different units, that a pattern of two
    // units or more is first looked for by: the rarest in text, and each
    // in its two folded forms.
    int PairAt[2] = {0, 0};
    uint8_t PairA[2] = {0, 0};
    uint8_t PairB[2] = {0, 0};

    // The other byte that folds like b (only letters fold, each with one
    // other in both tables), or b itself. In UTF-16 text only an ASCII
    // letter folds, its other byte zero.
    uint8_t OtherCase(int at) const
    {
        const uint8_t b = uint8_t(Pattern[at]);
        if (!IgnoreCase || (Unit == 2 && !(uint8_t(Pattern[at ^ 1]) == 0 && IsAsciiLetter(b))))
            return b;
        for (int other = 0; other < 256; ++other)
            if (other != b && (*Fold)[other] == (*Fold)[b])
                return uint8_t(other);
        return b;
    }

    void Prepare()
    {
        Anchor = Unit == 2 && BigEndian ? 1 : 0;
        AnchorA = uint8_t(Pattern[Anchor]);
        AnchorB = OtherCase(Anchor);
        // Each unit by the byte that tells it (a UTF-16 unit's low byte),
        // the two rarest kept: "needle" is looked for by its d and l, which
        // stand together far less often than an n five bytes before an e.
        const auto commonness = [&](int at) {
            const uint8_t b = uint8_t(Pattern[at]);
            const uint8_t other = OtherCase(at);
            return ByteCommonness(b) + (other != b ? ByteCommonness(other) : 0);
        };
        int rarest = -1;
        int next = -1;
        for (int at = Anchor; at < Pattern.size(); at += Unit) {
            if (rarest < 0 || commonness(at) < commonness(rarest)) {
                next = rarest;
                rarest = at;
            } else if (next < 0 || commonness(at) < commonness(next)) {
                next = at;
            }
        }
        PairAt[0] = rarest;
        PairAt[1] = next < 0 ? rarest : next;
        for (int i = 0; i < 2; ++i) {
            PairA[i] = uint8_t(Pattern[PairAt[i]]);
            PairB[i] = OtherCase(PairAt[i]);
        }
    }

    // The unit of UTF-16 text at byte position p in host order.
    char16_t UnitAt(const uint8_t* p) const
    {
        return BigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    }

    bool Equal(const uint8_t* at) const
    {
        const auto* pat = reinterpret_cast<const uint8_t*>(Pattern.constData());
        const qsizetype length = Pattern.size();
        if (!IgnoreCase)
            return std::memcmp(at, pat, size_t(length)) == 0;
        if (Unit == 1) {
            for (qsizetype i = 0; i < length; ++i)
                if (at[i] != pat[i] && (*Fold)[at[i]] != (*Fold)[pat[i]])
                    return false;
            return true;
        }
        for (qsizetype i = 0; i < length; i += 2) {
            const char16_t a = UnitAt(at + i);
            const char16_t b = UnitAt(pat + i);
            if (a != b && !(a < 0x80 && b < 0x80 && FoldAscii()[a] == FoldAscii()[b]))
                return false;
        }
        return true;
    }

    bool WordAt(const uint8_t* at) const
    {
        if (Unit == 1)
            return IsAsciiLetter(*at);
        const char16_t unit = UnitAt(at);
        return unit < 0x80 && IsAsciiLetter(uint8_t(unit));
    }

    // Whether a place that matches is a hit: whole units, whole words.
    bool Accept(const uint8_t* buffer, int64_t size, int64_t p) const
    {
        const int64_t length = Pattern.size();
        if (Unit == 2 && (p & 1))
            return false;
        return !(WholeWord && ((p >= Unit && WordAt(buffer + p - Unit)) ||
                               (p + length + Unit <= size && WordAt(buffer + p + length))));
    }

    // The first of the places from p on that the bits of mask stand for
    // which is a hit; -1 when none is.
    int64_t FirstHitOf(const uint8_t* buffer, int64_t size, int64_t p, uint32_t mask) const
    {
        for (; mask; mask &= mask - 1) {
            const int64_t at = p + __builtin_ctz(mask);
            if (Equal(buffer + at) && Accept(buffer, size, at))
                return at;
        }
        return -1;
    }

    // The pair test below, thirty-two places at a time (with AVX2) or
    // sixteen: from p on, p + 31 (or 15) <= last, to the first block of
    // places where both bytes agree somewhere, given as the bits of the mask
    // with p moved to the block; 0 at the end, with p past the last whole
    // block. Nothing is called in the loop, so its bytes stay in registers.
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) uint32_t NextPairBlockAvx2(const uint8_t* buffer, int64_t& p, int64_t last) const
    {
        const uint8_t* const first = buffer + PairAt[0];
        const uint8_t* const second = buffer + PairAt[1];
        const __m256i f1 = _mm256_set1_epi8(char(PairA[0]));
        const __m256i f2 = _mm256_set1_epi8(char(PairB[0]));
        const __m256i s1 = _mm256_set1_epi8(char(PairA[1]));
        const __m256i s2 = _mm256_set1_epi8(char(PairB[1]));
        int64_t at = p;
        uint32_t mask = 0;
        for (; at + 31 <= last; at += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + at));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + at));
            mask = uint32_t(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(x, f1), _mm256_cmpeq_epi8(x, f2)),
                _mm256_or_si256(_mm256_cmpeq_epi8(y, s1), _mm256_cmpeq_epi8(y, s2)))));
            if (mask)
                break;
        }
        p = at;
        return mask;
    }
#endif
#ifdef __SSE2__
    uint32_t NextPairBlockSse2(const uint8_t* buffer, int64_t& p, int64_t last) const
    {
        const uint8_t* const first = buffer + PairAt[0];
        const uint8_t* const second = buffer + PairAt[1];
        const __m128i f1 = _mm_set1_epi8(char(PairA[0]));
        const __m128i f2 = _mm_set1_epi8(char(PairB[0]));
        const __m128i s1 = _mm_set1_epi8(char(PairA[1]));
        const __m128i s2 = _mm_set1_epi8(char(PairB[1]));
        int64_t at = p;
        uint32_t mask = 0;
        for (; at + 15 <= last; at += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + at));
            mask = uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, f1), _mm_cmpeq_epi8(x, f2)),
                                                            _mm_or_si128(_mm_cmpeq_epi8(y, s1), _mm_cmpeq_epi8(y, s2)))));
            if (mask)
                break;
        }
        p = at;
        return mask;
    }
#endif

    // The first hit that starts in [from, last] of a buffer of size bytes
    // whose first byte lies at an even file offset; -1 when none.
    int64_t Next(const uint8_t* buffer, int64_t size, int64_t from, int64_t last) const
    {
        const int64_t length = Pattern.size();
        last = std::min(last, size - length);
        if (length >= 2 * Unit) {
            // Places where the pair of rare bytes both agree (folded), many
            // at a time: common letters then rarely reach the full
            // comparison.
            int64_t p = from;
#if defined(__x86_64__) || defined(__i386__)
            if (HasAvx2())
                for (uint32_t mask; (mask = NextPairBlockAvx2(buffer, p, last)) != 0; p += 32)
                    if (const int64_t at = FirstHitOf(buffer, size, p, mask); at >= 0)
                        return at;
#endif
#ifdef __SSE2__
            for (uint32_t mask; (mask = NextPairBlockSse2(buffer, p, last)) != 0; p += 16)
                if (const int64_t at = FirstHitOf(buffer, size, p, mask); at >= 0)
                    return at;
#endif
            for (; p <= last; ++p)
                if ((buffer[p + PairAt[0]] == PairA[0] || buffer[p + PairAt[0]] == PairB[0]) &&
                    (buffer[p + PairAt[1]] == PairA[1] || buffer[p + PairAt[1]] == PairB[1]) && Equal(buffer + p) &&
                    Accept(buffer, size, p))
                    return p;
            return -1;
        }
        while (from <= last) {
            int64_t p;
            if (!IgnoreCase && Unit == 1) {
                const void* hit = ::memmem(buffer + from, size_t(last - from + length), Pattern.constData(), size_t(length));
                if (!hit)
                    return -1;
                p = static_cast<const uint8_t*>(hit) - buffer;
            } else {
                const uint8_t* scan = buffer + from + Anchor;
                const uint8_t* end = buffer + last + Anchor + 1;
                const uint8_t* hit = AnchorA == AnchorB
                                         ? static_cast<const uint8_t*>(std::memchr(scan, AnchorA, size_t(end - scan)))
                                         : FindEither(scan, end, AnchorA, AnchorB);
                if (!hit || hit >= end)
                    return -1;
                p = hit - buffer - Anchor;
                if (!Equal(buffer + p)) {
                    from = p + 1;
                    continue;
                }
            }
            if (!Accept(buffer, size, p)) {
                from = p + 1;
                continue;
            }
            return p;
        }
        return -1;
    }
};

bool IsBreakAt(const uint8_t* p, int unit, bool bigEndian)
{
    if (unit == 1)
        return *p == '\r' || *p == '\n';
    const char16_t u = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    return u == u'\r' || u == u'\n';
}

QString DecodeWindow(const uint8_t* bytes, qsizetype length, int form)
{
    const QByteArrayView view(reinterpret_cast<const char*>(bytes), length);
    switch (form) {
    case fmUtf16LE:
    case fmUtf16BE: {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2 * 2));
        const bool swap = (form == fmUtf16BE) == (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
        if (swap)
            TBrnStreamer::SwapByteOrder(text);
        return text;
    }
    case fmAnsi:
        return TCodePage::System().Decode(view);
    default:
        return QString::fromUtf8(view);
    }
}

QString Trimmed(const QString& line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && line[first].unicode() <= u' ')
        ++first;
    while (last > first && line[last - 1].unicode() <= u' ')
        --last;
    return line.mid(first, last - first);
}

bool IsAsciiSpan(const uint8_t* p, int64_t size)
{
    int64_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= size; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))))
            return false;
#endif
    for (; i < size; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

// Whether the code page reads the bytes 0-127 as ASCII, as UTF-8 does.
bool CodePageKeepsAscii()
{
    static const bool keeps = [] {
        QByteArray bytes(128, Qt::Uninitialized);
        for (int b = 0; b < 128; ++b)
            bytes[b] = char(b);
        return TCodePage::System().Decode(bytes) == QString::fromLatin1(bytes);
    }();
    return keeps;
}

// The text about a hit at p (length bytes) on its line; buffer holds the
// file's bytes from file offset base on. The form of 8-bit text may still be
// unknown (fmUnknown): the UTF-8 test of the file's start is costly, and a
// line of ASCII reads the same in UTF-8 and in the code page, so only a line
// with other bytes asks resolve for the form (and keeps it in form).
template <class TResolve>
QString GetHitLine(const uint8_t* buffer, int64_t size, int64_t base, int64_t p, int64_t length, int& form,
                   TResolve&& resolve)
{
    const int unit = form == fmUtf16LE || form == fmUtf16BE ? 2 : 1;
    const bool big = form == fmUtf16BE;
    int64_t first = p;
    const int64_t backLimit = std::max<int64_t>(0, p - kContextBytes);
    while (first - unit >= backLimit && !IsBreakAt(buffer + first - unit, unit, big))
        first -= unit;
    const bool cutBefore =
        !((first == 0 && base == 0) || (first >= unit && IsBreakAt(buffer + first - unit, unit, big)));
    int64_t last = p + length;
    const int64_t forwardLimit = std::min(size, p + length + kContextBytes);
    while (last + unit <= forwardLimit && !IsBreakAt(buffer + last, unit, big))
        last += unit;
    const bool cutAfter = last < size && !IsBreakAt(buffer + last, unit, big);
    if (form == fmUnknown && (!CodePageKeepsAscii() || !IsAsciiSpan(buffer + first, last - first)))
        form = resolve();
    if (form == fmUtf8) {
        // Never half a character at a cut end.
        if (cutBefore)
            while (first < p && (buffer[first] & 0xC0) == 0x80)
                ++first;
        if (cutAfter)
            while (last > p + length && (buffer[last] & 0xC0) == 0x80)
                --last;
    }
    if (base == 0 && first == 0) // the byte-order mark is no text
        first = unit == 2 ? 2 : size >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    QString line = Trimmed(DecodeWindow(buffer + first, last - first, form == fmUnknown ? fmUtf8 : form));
    if (cutBefore)
        line.prepend(QChar(0x2026));
    if (cutAfter)
        line.append(QChar(0x2026));
    return line;
}

// The same where the form is known.
QString GetHitLine(const uint8_t* buffer, int64_t size, int64_t base, int64_t p, int64_t length, int form)
{
    return GetHitLine(buffer, size, base, p, length, form, [form] { return form; });
}

// The units equal to lf in the whole blocks of kWidth bytes from i on, added
// to count, with i moved past them; false as soon as a block holds a unit
// equal to cr. Written in the compiler's own vectors, so that each caller
// below gets them as wide as its processor has them.
template <class T, int kWidth>
[[gnu::always_inline]] inline bool CountUnitsIn(const uint8_t* bytes, int64_t size, T lf, T cr, int64_t& count,
                                                int64_t& i)
{
    typedef T TVec __attribute__((vector_size(kWidth)));
    constexpr int kLanes = int(sizeof(TVec) / sizeof(T));
    while (i + kWidth <= size) {
        // Counted per lane, at most 255 rounds before the lanes are summed.
        TVec lanes{};
        TVec crs{};
        const int64_t end = std::min(size - (kWidth - 1), i + 255 * kWidth);
        for (; i < end; i += kWidth) {
            TVec x;
            std::memcpy(&x, bytes + i, sizeof x);
            lanes -= (TVec)(x == lf); // a lane that holds one is all ones: minus one
            crs |= (TVec)(x == cr);
        }
        for (int k = 0; k < kLanes; ++k) {
            if (crs[k])
                return false;
            count += lanes[k];
        }
    }
    return true;
}

bool CountByteUnits(const uint8_t* bytes, int64_t size, int64_t& count, int64_t& i)
{
    return CountUnitsIn<uint8_t, 16>(bytes, size, '\n', '\r', count, i);
}

bool CountWideUnits(const uint8_t* bytes, int64_t size, uint16_t lf, uint16_t cr, int64_t& count, int64_t& i)
{
    return CountUnitsIn<uint16_t, 16>(bytes, size, lf, cr, count, i);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) bool CountByteUnitsAvx2(const uint8_t* bytes, int64_t size, int64_t& count, int64_t& i)
{
    return CountUnitsIn<uint8_t, 32>(bytes, size, '\n', '\r', count, i);
}

__attribute__((target("avx2"))) bool CountWideUnitsAvx2(const uint8_t* bytes, int64_t size, uint16_t lf, uint16_t cr,
                                                        int64_t& count, int64_t& i)
{
    return CountUnitsIn<uint16_t, 32>(bytes, size, lf, cr, count, i);
}
#else
bool CountByteUnitsAvx2(const uint8_t* bytes, int64_t size, int64_t& count, int64_t& i)
{
    return CountByteUnits(bytes, size, count, i);
}

bool CountWideUnitsAvx2(const uint8_t* bytes, int64_t size, uint16_t lf, uint16_t cr, int64_t& count, int64_t& i)
{
    return CountWideUnits(bytes, size, lf, cr, count, i);
}
#endif

// The lines of a file's hits, counted only as far as the last hit: a file
// without a hit costs nothing. A CR LF pair, a lone LF and a lone CR each end
// a line, as the editor reads them.
class THitLines
{
public:
    THitLines(int fd, int unit, bool bigEndian) : m_fd(fd), m_unit(unit), m_big(bigEndian) {}

    // The 1-based line of the hit at file offset at; buffer holds the file
    // from offset base on (have bytes). The bytes that left the buffer since
    // the last hit are read again from the file.
    int64_t LineOf(const uint8_t* buffer, qsizetype have, int64_t base, int64_t at)
    {
        if (at < m_countedTo) // hits out of order: count from the start again
            *this = THitLines(m_fd, m_unit, m_big);
        if (m_countedTo < base && !CountFromFile(base))
            return 0;
        Count(buffer + (m_countedTo - base), at - m_countedTo);
        const bool lfAtHit = at - base + m_unit <= have && UnitAt(buffer + (at - base)) == u'\n';
        return m_breaks + (m_pendingCR && !lfAtHit ? 1 : 0) + 1;
    }

private:
    char16_t UnitAt(const uint8_t* p) const
    {
        if (m_unit == 1)
            return *p;
        return m_big ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    }

    void Count(const uint8_t* bytes, int64_t size)
    {
        size -= size % m_unit;
        int64_t lineFeeds = 0;
        if (!m_pendingCR && CountLineFeeds(bytes, size, lineFeeds)) {
            m_breaks += lineFeeds;
        } else {
            for (int64_t i = 0; i < size; i += m_unit) {
                const char16_t u = UnitAt(bytes + i);
                if (u == u'\n') {
                    ++m_breaks; // CR LF counts once, at its LF
                    m_pendingCR = false;
                } else {
                    if (m_pendingCR)
                        ++m_breaks;
                    m_pendingCR = u == u'\r';
                }
            }
        }
        m_countedTo += size;
    }

    // The LFs among whole units, when no CR is among them (which the unit
    // by unit count below has to pair); false when one is. The text of a
    // file with hits is counted nearly whole, so this goes many bytes at a
    // time.
    bool CountLineFeeds(const uint8_t* bytes, int64_t size, int64_t& count) const
    {
        int64_t i = 0;
        count = 0;
        bool clear;
        if (m_unit == 2) {
            // A unit as the lanes hold it in the host's order.
            const bool swapped = m_big != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
            const uint16_t lf = swapped ? 0x0A00 : 0x000A;
            const uint16_t cr = swapped ? 0x0D00 : 0x000D;
            clear = HasAvx2() ? CountWideUnitsAvx2(bytes, size, lf, cr, count, i)
                              : CountWideUnits(bytes, size, lf, cr, count, i);
        } else {
            clear = HasAvx2() ? CountByteUnitsAvx2(bytes, size, count, i) : CountByteUnits(bytes, size, count, i);
        }
        if (!clear)
            return false;
        for (; i + m_unit <= size; i += m_unit) {
            const char16_t u = UnitAt(bytes + i);
            if (u == u'\r')
                return false;
            count += u == u'\n' ? 1 : 0;
        }
        return true;
    }

    bool CountFromFile(int64_t to)
    {
        alignas(kReadAlign) uint8_t chunk[1 << 16];
        while (m_countedTo < to) {
            const ssize_t n =
                ::pread(m_fd, chunk, size_t(std::min<int64_t>(sizeof chunk, to - m_countedTo)), off_t(m_countedTo));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < m_unit)
                return false;
            Count(chunk, n);
        }
        return true;
    }

    int m_fd;
    int m_unit;
    bool m_big;
    int64_t m_countedTo = 0;
    int64_t m_breaks = 0;
    bool m_pendingCR = false; // the last unit counted was a CR: an LF may follow
};

int FormOfMark(const uint8_t* bytes, qsizetype size)
{
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return fmUtf16LE;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return fmUtf16BE;
    return fmUnknown;
}

bool IsAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

std::optional<QByteArray> EncodeForm(const QString& text, int form)
{
    switch (form) {
    case fmUtf16LE:
    case fmUtf16BE: {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            bytes[2 * i + (form == fmUtf16BE ? 1 : 0)] = char(u & 0xFF);
            bytes[2 * i + (form == fmUtf16BE ? 0 : 1)] = char(u >> 8);
        }
        return bytes;
    }
    case fmAnsi: {
        qsizetype replaced = 0;
        QByteArray bytes = TCodePage::System().Encode(text, &replaced);
        if (replaced > 0)
            return std::nullopt;
        return bytes;
    }
    default:
        return text.toUtf8();
    }
}

// Reads as much as asked unless the file ends; -1 on an error.
qsizetype ReadFull(int fd, uint8_t* into, qsizetype wanted)
{
    qsizetype got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, into + got, size_t(wanted - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Opens a regular file for reading, and gives its size; anything else (a
// FIFO would block the search, a device never end) is refused.
int OpenRegular(const QByteArray& path, int64_t& size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = info.st_size;
    // Reading ahead matters to a file read in several blocks; for the many
    // small ones of a tree the call would cost more than it gives.
    if (size > kDefaultBlock)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

} // namespace

struct TFileSearcher::TImpl {
    TSearchJob Job;
    const std::atomic<bool>* Cancel = nullptr;
    qsizetype BlockSize = kDefaultBlock;
    std::vector<uint8_t> Buffer;
    std::unique_ptr<TComplexExpression> Expression;
    std::function<void(std::vector<TSearchResults>&)> Sink;
    bool PatternAscii = true;
    // The pattern in each form, made once per run.
    std::optional<QByteArray> Forms[4];
    bool FormsMade[4] = {false, false, false, false};

    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }

    const std::optional<QByteArray>& PatternIn(int form)
    {
        if (!FormsMade[form]) {
            Forms[form] = EncodeForm(Job.SearchText, form);
            FormsMade[form] = true;
        }
        return Forms[form];
    }

    // The matcher of each form, prepared once per run.
    std::optional<TMatcher> Matchers[4];

    const TMatcher& MatcherFor(int form, const QByteArray& pattern)
    {
        std::optional<TMatcher>& matcher = Matchers[form];
        if (!matcher) {
            matcher.emplace();
            matcher->Pattern = pattern;
            matcher->IgnoreCase = !Job.CaseSensitive;
            matcher->WholeWord = Job.WholeWord;
            matcher->Unit = form == fmUtf16LE || form == fmUtf16BE ? 2 : 1;
            matcher->BigEndian = form == fmUtf16BE;
            matcher->Fold = form == fmAnsi ? &Fold1252() : &FoldAscii();
            matcher->Prepare();
        }
        return *matcher;
    }

    TSearchResults MakeHit(const TSearchSource& source, int64_t offset, QString line, int64_t lineNumber) const
    {
        TSearchResults hit;
        hit.SearchText = Job.SearchText;
        hit.FileName = source.Name;
        hit.LineText = std::move(line);
        hit.Line = lineNumber;
        hit.Scope = uint8_t(Job.Scope);
        hit.SetOffset(offset);
        return hit;
    }

    // The form of a file without a mark, from the UTF-8 test of its start.
    // The test sees a few bytes past its window when the file has them, so
    // that a character cut by the window's end counts as text going on, as
    // the editor's own detection has it.
    static int DetectForm(int fd, const uint8_t* start, qsizetype have, bool whole)
    {
        if (have >= kDetectBytes + 3 || whole)
            return TBrnStreamer::IsUTF8Stream(QByteArrayView(start, std::min(have, kDetectBytes + 3))) ? fmUtf8 : fmAnsi;
        QByteArray head(kDetectBytes + 3, Qt::Uninitialized);
        const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
        if (n < 0)
            return fmAnsi;
        head.truncate(n);
        return TBrnStreamer::IsUTF8Stream(head) ? fmUtf8 : fmAnsi;
    }

    bool SearchFile(const TSearchSource& source, int fd, int64_t size, std::vector<TSearchResults>& hits);
    bool SearchFileWildcard(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits);
};

TFileSearcher::TFileSearcher(const TSearchJob& job, const std::atomic<bool>* cancel) : m_impl(std::make_unique<TImpl>())
{
    m_impl->Job = job;
    m_impl->Job.Files.clear();
    // Every hit holds the text: a copy of its own for each searcher, so that
    // searchers on several threads do not all count references on one.
    m_impl->Job.SearchText = QString(job.SearchText.constData(), job.SearchText.size());
    m_impl->Cancel = cancel;
    m_impl->PatternAscii = IsAscii(job.SearchText);
    if (job.Complex)
        m_impl->Expression = std::make_unique<TComplexExpression>(job.SearchText);
}

TFileSearcher::~TFileSearcher() = default;

void TFileSearcher::SetBlockSink(std::function<void(std::vector<TSearchResults>&)> sink)
{
    m_impl->Sink = std::move(sink);
}

void TFileSearcher::SetBlockSize(qsizetype size)
{
    m_impl->BlockSize = size > 0 ? std::max<qsizetype>(size & ~qsizetype(1), 64) : kDefaultBlock;
}

bool TFileSearcher::Search(const TSearchSource& source, std::vector<TSearchResults>& hits)
{
    if (m_impl->Job.SearchText.isEmpty() || m_impl->Cancelled())
        return false;
    if (m_impl->Expression && !m_impl->Expression->Valid())
        return false;
    int64_t size = 0;
    const TFd fd(OpenRegular(source.RawPath.isEmpty() ? QFile::encodeName(source.Path) : source.RawPath, size));
    if (fd.Get() < 0)
        return false;
    return m_impl->Expression ? m_impl->SearchFileWildcard(source, fd.Get(), hits)
                              : m_impl->SearchFile(source, fd.Get(), size, hits);
}

bool TFileSearcher::TImpl::SearchFile(const TSearchSource& source, int fd, int64_t size, std::vector<TSearchResults>& hits)
{
    // The buffer holds the file from offset base on: the context kept from
    // the block before, then the new block. Matches are reported once they
    // start before the limit, which leaves room for the pattern and the
    // line's context after them; the rest waits for the next block.
    // A block always leaves more than the context and the pattern's room
    // behind, so every turn reports something and the kept part stays small.
    const qsizetype patternRoom = 4 * Job.SearchText.size() + 4;
    const qsizetype block = std::max<qsizetype>(BlockSize, 4 * (kContextBytes + patternRoom));
    const qsizetype capacity = 2 * block + 2 * kContextBytes + patternRoom + 16;
    if (qsizetype(Buffer.size()) < capacity + 2 * kReadAlign)
        Buffer.resize(size_t(capacity + 2 * kReadAlign));
    uint8_t* const storage = Buffer.data() + (-reinterpret_cast<uintptr_t>(Buffer.data()) & (kReadAlign - 1));
    uint8_t* buffer = storage;
    // A file is read as far as the size it had when it was opened, without
    // one more read to find its end; a file that gives no size (the
    // system's own) until a read finds nothing.
    int64_t read = 0;
    bool eof = false;
    const auto readBlock = [&](uint8_t* into) {
        const qsizetype wanted = size > 0 ? qsizetype(std::min<int64_t>(block, size - read)) : block;
        const qsizetype got = wanted > 0 ? ReadFull(fd, into, wanted) : 0;
        if (got >= 0) {
            read += got;
            eof = got < wanted || wanted < block || (size > 0 && read >= size);
        }
        return got;
    };
    int64_t base = 0;
    qsizetype have = readBlock(buffer);
    if (have < 0)
        return false;

    int form = FormOfMark(buffer, have);
    if (form == fmUnknown && !PatternAscii)
        form = DetectForm(fd, buffer, have, eof);
    // An ASCII pattern has the same bytes in UTF-8 and ANSI text: which of
    // the two the file is matters only for the text of a hit's line.
    const int patternForm = form == fmUnknown ? fmUtf8 : form;
    const std::optional<QByteArray>& pattern = PatternIn(patternForm);
    if (!pattern || pattern->isEmpty())
        return true; // the code page cannot hold the text: it cannot occur
    const TMatcher& matcher = MatcherFor(patternForm, *pattern);
    const int64_t length = matcher.Pattern.size();
    const int64_t tail = length + kContextBytes + matcher.Unit;
    THitLines lines(fd, matcher.Unit, matcher.BigEndian);

    int64_t done = 0; // every match that starts before this file offset is reported
    while (true) {
        if (Cancelled())
            return false;
        const int64_t limit = eof ? base + have : base + have - tail; // first start left for later
        if (limit > done) {
            int64_t from = done - base;
            while (true) {
                const int64_t p = matcher.Next(buffer, have, from, limit - base - 1);
                if (p < 0)
                    break;
                const auto detect = [&] { return DetectForm(fd, buffer, base == 0 ? have : 0, eof && base == 0); };
                hits.push_back(MakeHit(source, base + p, GetHitLine(buffer, have, base, p, length, form, detect),
                                       lines.LineOf(buffer, have, base, base + p)));
                from = p + 1;
                if (Cancelled())
                    return false;
            }
            done = limit;
        }
        if (eof)
            return true; // the caller takes the last hits with the rest
        if (Sink && !hits.empty())
            Sink(hits);
        // Keep the context before the unreported part, read the next block
        // after it. Offsets stay even, so UTF-16 units stay whole.
        const int64_t keepFrom = std::max<int64_t>(base, (done - kContextBytes) & ~int64_t(1));
        const qsizetype kept = qsizetype(base + have - keepFrom);
        // The kept bytes go where the next block starts on a cache line.
        uint8_t* const moved = storage + (-kept & (kReadAlign - 1));
        std::memmove(moved, buffer + (keepFrom - base), size_t(kept));
        buffer = moved;
        base = keepFrom;
        const qsizetype got = readBlock(buffer + kept);
        if (got < 0)
            return false;
        have = kept + got;
    }
}

namespace {

// A file's bytes for a complex expression: UTF-8 and ANSI text as they are
// (a UTF-8 mark left out), read from the file in turn.
class TFileText : public TComplexExpression::ISource
{
public:
    TFileText(int fd, int64_t skip) : m_fd(fd), m_skip(skip) { Rewind(); }
    qsizetype Read(uint8_t* into, qsizetype room) override { return ReadFull(m_fd, into, room); }
    bool Rewind() override { return ::lseek(m_fd, m_skip, SEEK_SET) == m_skip; }
    int64_t FileOffset(int64_t pos, const uint8_t*, int64_t) override { return pos + m_skip; }

private:
    int m_fd;
    int64_t m_skip;
};

// A UTF-16 file's text as UTF-8, made as it is read. A place of the UTF-8
// text maps back to its unit in the file from the nearest of the marks
// taken every so often, counting the characters between.
class TUtf16Text : public TComplexExpression::ISource
{
public:
    TUtf16Text(int fd, bool bigEndian) : m_fd(fd), m_big(bigEndian) { Rewind(); }

    qsizetype Read(uint8_t* into, qsizetype room) override
    {
        qsizetype out = 0;
        while (out == 0 || out + 8 <= room) {
            if (m_at == m_have) {
                const qsizetype got = ReadFull(m_fd, m_raw.data(), qsizetype(m_raw.size()));
                if (got < 0)
                    return -1;
                m_at = 0;
                m_have = got & ~qsizetype(1);
                if (m_have == 0)
                    break;
            }
            if (out + 4 > room)
                break;
            const char16_t unit = m_big ? char16_t(m_raw[size_t(m_at)] << 8 | m_raw[size_t(m_at) + 1])
                                        : char16_t(m_raw[size_t(m_at) + 1] << 8 | m_raw[size_t(m_at)]);
            m_at += 2;
            if (m_high) {
                if (QChar::isLowSurrogate(unit)) {
                    out += Put(into + out, QChar::surrogateToUcs4(m_high, unit), 2);
                    m_high = 0;
                    continue;
                }
                out += Put(into + out, 0xFFFD, 1);
                m_high = 0;
                // The unit waits for the next read if it might not fit.
                if (out + 3 > room) {
                    m_at -= 2;
                    break;
                }
            }
            if (QChar::isHighSurrogate(unit))
                m_high = unit;
            else
                out += Put(into + out, QChar::isLowSurrogate(unit) ? 0xFFFD : unit, 1);
        }
        return out;
    }

    bool Rewind() override
    {
        m_at = m_have = 0;
        m_high = 0;
        m_text = 0;
        m_units = 1; // the mark
        m_marks.assign(1, {0, m_units});
        return ::lseek(m_fd, 2, SEEK_SET) == 2;
    }

    int64_t FileOffset(int64_t pos, const uint8_t* window, int64_t windowStart) override
    {
        // Counted from the mark before the place when the window still
        // holds the text after that mark, else back from the mark after it
        // (or from the end of the text made so far, which the window holds).
        const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), pos,
                                            [](int64_t p, const TMark& m) { return p < m.Text; });
        const TMark& before = *std::prev(after);
        const auto unitsIn = [&](int64_t from, int64_t to) {
            int64_t units = 0;
            for (int64_t at = from; at < to; ++at) {
                const uint8_t b = window[at - windowStart];
                if ((b & 0xC0) != 0x80)
                    units += b >= 0xF0 ? 2 : 1;
            }
            return units;
        };
        if (before.Text >= windowStart)
            return 2 * (before.Units + unitsIn(before.Text, pos));
        const TMark next = after != m_marks.end() ? *after : TMark{m_text, m_units};
        return 2 * (next.Units - unitsIn(pos, next.Text));
    }

private:
    struct TMark {
        int64_t Text; // a place of the UTF-8 text where a character starts
        int64_t Units; // the file's units before it
    };

    qsizetype Put(uint8_t* into, char32_t c, int units)
    {
        qsizetype n;
        if (c < 0x80) {
            into[0] = uint8_t(c);
            n = 1;
        } else if (c < 0x800) {
            into[0] = uint8_t(0xC0 | c >> 6);
            into[1] = uint8_t(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            into[0] = uint8_t(0xE0 | c >> 12);
            into[1] = uint8_t(0x80 | (c >> 6 & 0x3F));
            into[2] = uint8_t(0x80 | (c & 0x3F));
            n = 3;
        } else {
            into[0] = uint8_t(0xF0 | c >> 18);
            into[1] = uint8_t(0x80 | (c >> 12 & 0x3F));
            into[2] = uint8_t(0x80 | (c >> 6 & 0x3F));
            into[3] = uint8_t(0x80 | (c & 0x3F));
            n = 4;
        }
        if (m_text - m_marks.back().Text >= kMarkEvery)
            m_marks.push_back({m_text, m_units});
        m_text += n;
        m_units += units;
        return n;
    }

    static constexpr int64_t kMarkEvery = 256;
    int m_fd;
    bool m_big;
    std::vector<uint8_t> m_raw = std::vector<uint8_t>(size_t(1) << 16);
    qsizetype m_at = 0;
    qsizetype m_have = 0;
    char16_t m_high = 0;
    int64_t m_text = 0;
    int64_t m_units = 1;
    std::vector<TMark> m_marks;
};

} // namespace

bool TFileSearcher::TImpl::SearchFileWildcard(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits)
{
    // The file is read in windows, never whole, whatever its size; the
    // expression may read it twice (an AND is decided on a first pass).
    uint8_t head[kDetectBytes + 3];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0)
        return false;
    int form = FormOfMark(head, got);
    if (form == fmUnknown)
        form = TBrnStreamer::IsUTF8Stream(QByteArrayView(head, std::min<qsizetype>(got, kDetectBytes))) ? fmUtf8 : fmAnsi;
    const TFoldTable& fold = form == fmAnsi ? Fold1252() : FoldAscii();
    const TComplexExpression::TEncoder encode = [form](const QString& text) -> std::optional<QByteArray> {
        return EncodeForm(text, form == fmAnsi ? fmAnsi : fmUtf8);
    };
    std::unique_ptr<TComplexExpression::ISource> text;
    if (form == fmUtf16LE || form == fmUtf16BE)
        text = std::make_unique<TUtf16Text>(fd, form == fmUtf16BE);
    else
        // A UTF-8 mark is no text: its bytes would count as a word's.
        text = std::make_unique<TFileText>(fd, form == fmUtf8 && got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0);
    const int unit = form == fmUtf16LE || form == fmUtf16BE ? 2 : 1;
    // A hit's line comes from the bytes about it, read again (the window it
    // was found in may be gone by the time a NEAR has decided it): a piece
    // of the file at a time, which holds the lines of the hits after it.
    constexpr qsizetype kPiece = qsizetype(64) << 10;
    std::vector<uint8_t> piece(static_cast<size_t>(kPiece));
    int64_t pieceFrom = 0;
    qsizetype pieceSize = -1;
    THitLines lines(fd, unit, form == fmUtf16BE);
    const bool done = Expression->MatchStream(
        *text, encode, fold,
        [&](int64_t position) {
            const int64_t context = kContextBytes + 4;
            const bool held = pieceSize >= 0 && (pieceFrom == 0 || position - context >= pieceFrom) &&
                              (pieceSize < kPiece || position + unit + context <= pieceFrom + pieceSize);
            if (!held) {
                pieceFrom = std::max<int64_t>(0, (position - context) & ~int64_t(1));
                const ssize_t n = ::pread(fd, piece.data(), piece.size(), pieceFrom);
                pieceSize = n < 0 ? -1 : qsizetype(n);
                if (pieceSize <= position - pieceFrom)
                    return;
            }
            hits.push_back(MakeHit(source, position,
                                   GetHitLine(piece.data(), pieceSize, pieceFrom, position - pieceFrom, unit, form),
                                   lines.LineOf(piece.data(), pieceSize, pieceFrom, position)));
            if (Sink && hits.size() >= 4096)
                Sink(hits);
        },
        Cancel, BlockSize);
    return done && !Cancelled();
}

void SetSearchWideVectors(bool allowed)
{
    g_wideVectors.store(allowed);
}

// --- The run ---------------------------------------------------------------------------

namespace {

QString NamePart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// The files of a run one at a time, in order, until the end or a cancel: the
// document list, or the tree walked once a mask, a file under two masks
// taken under the first.
class TRunFiles
{
public:
    TRunFiles(const TSearchJob& job, const std::atomic<bool>* cancel) : m_job(job), m_cancel(cancel)
    {
        m_masks = job.Masks;
        if (m_masks.isEmpty())
            m_masks.append(QStringLiteral("*"));
    }

    std::optional<TSearchSource> Next()
    {
        if (m_cancel && m_cancel->load())
            return std::nullopt;
        if (m_job.Scope == 0 || m_job.Scope == 1) {
            if (m_listed < m_job.Files.size())
                return m_job.Files[m_listed++];
            return std::nullopt;
        }
        if (m_job.Scope != 3 || m_job.Folder.isEmpty())
            return std::nullopt;
        while (m_mask < m_masks.size()) {
            if (!m_walker) {
                if (m_mask > 0 && m_masks.first(m_mask).contains(m_masks[m_mask])) {
                    ++m_mask;
                    continue;
                }
                m_walker = std::make_unique<TFileWalker>(m_job.Folder, m_job.Recursive, m_cancel);
            }
            while (const std::optional<QByteArray> raw = m_walker->NextRaw()) {
                const QString path = QFile::decodeName(*raw);
                const QString name = NamePart(path);
                if (!MatchesMask(name, m_masks[m_mask]))
                    continue;
                bool earlier = false;
                for (qsizetype j = 0; j < m_mask && !earlier; ++j)
                    earlier = MatchesMask(name, m_masks[j]);
                if (!earlier)
                    return TSearchSource{path, path, *raw};
            }
            m_walker.reset();
            ++m_mask;
        }
        return std::nullopt;
    }

private:
    const TSearchJob& m_job;
    const std::atomic<bool>* m_cancel;
    QStringList m_masks;
    size_t m_listed = 0;
    qsizetype m_mask = 0;
    std::unique_ptr<TFileWalker> m_walker;
};

} // namespace

int SearchThreadCount(const TSearchJob& job)
{
    const int wanted = job.Threads > 0 ? job.Threads : QThread::idealThreadCount();
    return std::clamp(wanted, 1, kMaxSearchThreads);
}

namespace {

// One file of a run on the pool, from the walk to the hand-over of its hits.
struct TFileTask {
    TSearchSource Source;
    std::vector<TSearchResults> Hits; // found, not yet handed over
    bool First = true; // the next hits handed over are the file's first
    std::atomic<bool> Done{false};
};

// Searches the files of a run on several threads. Each thread takes the next
// file of the walk, searches it, and hands hits over in the walk's order:
// the file at the head goes out as it is read (a large file's hits leave
// early, as with one thread), files done behind it go out at their turn, by
// whichever thread finds them ready. Hand-overs never overlap. Threads may
// run far ahead of the head (one held up by the system must not hold up the
// others), but not past a bound of files, and hits kept before their turn
// have a bound of their own: memory stays bounded whatever the tree.
class TSearchPool
{
public:
    using TPublish = std::function<void(std::vector<TSearchResults>&, bool& first)>;
    using TFileCall = std::function<void(const TSearchSource&)>;

    TSearchPool(const TSearchJob& job, const std::atomic<bool>* stop, qsizetype blockSize, TPublish publish,
                TFileCall started, TFileCall handedOver)
        : m_job(job), m_files(job, stop), m_stop(stop), m_blockSize(blockSize), m_publish(std::move(publish)),
          m_started(std::move(started)), m_handedOver(std::move(handedOver))
    {
    }

    // The whole run: the calling thread is one of the threads.
    void Run()
    {
        const int threads = SearchThreadCount(m_job);
        std::vector<std::thread> others;
        for (int i = 1; i < threads; ++i)
            others.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : others)
            thread.join();
        std::unique_lock lock(m_mutex);
        HandOverReady(lock);
    }

private:
    // Files under way at most, and hits kept before their turn at most (a
    // thread that would keep more waits for its turn); files a thread takes
    // from the walk at once.
    size_t AheadFiles() const { return std::max<size_t>(m_job.Pool.AheadFiles, 1); }
    size_t KeptHits() const { return m_job.Pool.KeptHits; }
    size_t BatchFiles() const { return std::max<size_t>(m_job.Pool.BatchFiles, 1); }

    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // Waits for the head to move; a cancel is seen within a few
    // milliseconds even when nothing wakes the waiter.
    void Wait(std::unique_lock<std::mutex>& lock) { m_turn.wait_for(lock, std::chrono::milliseconds(2)); }

    bool AtHead(const TFileTask& task) const { return !m_window.empty() && m_window.front().get() == &task; }

    // Hands over the files at the head that are done, unless another
    // thread is handing over: all that are ready at once, so that threads
    // meet at the lock once for them.
    void HandOverReady(std::unique_lock<std::mutex>& lock)
    {
        std::vector<std::shared_ptr<TFileTask>> ready;
        while (!m_handing && !Stopped()) {
            ready.clear();
            for (const std::shared_ptr<TFileTask>& task : m_window) {
                if (!task->Done.load(std::memory_order_acquire))
                    break;
                ready.push_back(task);
                m_kept -= task->Hits.size();
            }
            if (ready.empty())
                return;
            // They stay at the head while their hits go out, so that no
            // thread hands over a later file's meanwhile.
            m_handing = true;
            lock.unlock();
            for (const std::shared_ptr<TFileTask>& task : ready) {
                if (Stopped())
                    break;
                m_publish(task->Hits, task->First);
                task->Hits = {};
                if (m_handedOver)
                    m_handedOver(task->Source);
            }
            lock.lock();
            m_handing = false;
            m_window.erase(m_window.begin(), m_window.begin() + qsizetype(ready.size()));
            m_turn.notify_all();
        }
    }

    void Work()
    {
        TFileSearcher searcher(m_job, m_stop);
        if (m_blockSize > 0)
            searcher.SetBlockSize(m_blockSize);
        std::shared_ptr<TFileTask> task;
        searcher.SetBlockSink([this, &task](std::vector<TSearchResults>& found) { Found(*task, found); });
        std::vector<std::shared_ptr<TFileTask>> batch;
        while (true) {
            batch.clear();
            {
                // A few files at a time: the threads meet at the lock once
                // for them all. Files join the window in the walk's order.
                std::unique_lock lock(m_mutex);
                HandOverReady(lock);
                while ((m_window.size() >= AheadFiles() || m_kept > KeptHits()) && !Stopped()) {
                    Wait(lock);
                    HandOverReady(lock);
                }
                while (batch.size() < BatchFiles() && !m_walked && !Stopped()) {
                    std::optional<TSearchSource> source = m_files.Next();
                    if (!source) {
                        m_walked = true;
                        break;
                    }
                    batch.push_back(std::make_shared<TFileTask>());
                    batch.back()->Source = std::move(*source);
                    m_window.push_back(batch.back());
                    if (m_started)
                        m_started(batch.back()->Source);
                }
                if (batch.empty())
                    return;
            }
            for (const std::shared_ptr<TFileTask>& next : batch) {
                task = next;
                std::vector<TSearchResults> found;
                // A file too large for memory is left out like one that
                // cannot be read; the run goes on with the next.
                try {
                    searcher.Search(task->Source, found);
                } catch (const std::bad_alloc&) {
                    found.clear();
                }
                // The file's last hits need no lock: nobody reads a task's
                // hits before it is done.
                m_kept += found.size();
                if (task->Hits.empty())
                    task->Hits.swap(found);
                else
                    std::move(found.begin(), found.end(), std::back_inserter(task->Hits));
                task->Done.store(true, std::memory_order_release);
                // Handed over now when the lock is free; else by the next
                // thread to take it, or at the end.
                std::unique_lock lock(m_mutex, std::try_to_lock);
                if (lock.owns_lock())
                    HandOverReady(lock);
            }
            task.reset();
        }
    }

    // Hits of a file still being read: handed over at its turn, kept before.
    void Found(TFileTask& task, std::vector<TSearchResults>& found)
    {
        if (found.empty())
            return;
        std::unique_lock lock(m_mutex);
        for (TSearchResults& hit : found)
            task.Hits.push_back(std::move(hit));
        m_kept += found.size();
        found.clear();
        while ((!AtHead(task) || m_handing) && m_kept > KeptHits() && !Stopped()) {
            Wait(lock);
            HandOverReady(lock);
        }
        if (!AtHead(task) || m_handing || Stopped())
            return;
        std::vector<TSearchResults> out;
        out.swap(task.Hits);
        m_kept -= out.size();
        m_handing = true;
        lock.unlock();
        m_publish(out, task.First);
        lock.lock();
        m_handing = false;
        m_turn.notify_all();
    }

    const TSearchJob& m_job;
    TRunFiles m_files; // read under the lock
    const std::atomic<bool>* m_stop;
    qsizetype m_blockSize;
    TPublish m_publish;
    TFileCall m_started;
    TFileCall m_handedOver;
    std::atomic<size_t> m_kept{0}; // hits in the tasks of the window
    std::mutex m_mutex;
    std::condition_variable m_turn; // the head moved, or a hand-over ended
    std::deque<std::shared_ptr<TFileTask>> m_window; // taken, not handed over, in walk order
    bool m_handing = false; // a thread is handing hits over
    bool m_walked = false;
};

// The whole run on the pool; handedOver follows each file's last hits, in
// the walk's order.
void RunOnPool(const TSearchJob& job, const std::atomic<bool>* stop, qsizetype blockSize,
               const TSearchPool::TPublish& publish, const TSearchPool::TFileCall& started,
               const TSearchPool::TFileCall& handedOver)
{
    TSearchPool(job, stop, blockSize, publish, started, handedOver).Run();
}

} // namespace

TRunThread::TRunThread(TSearchJob job, QObject* parent) : QThread(parent), m_job(std::move(job)) {}

TRunThread::~TRunThread()
{
    Cancel();
    wait();
}

std::vector<TSearchResults> TRunThread::TakeHits()
{
    QMutexLocker lock(&m_lock);
    std::vector<TSearchResults> taken;
    taken.swap(m_pending);
    return taken;
}

TSearchProgress TRunThread::Progress() const
{
    QMutexLocker lock(&m_lock);
    return m_progress;
}

void TRunThread::run()
{
    RunOnPool(
        m_job, &m_stop, m_blockSize, [this](std::vector<TSearchResults>& chunk, bool& first) { Publish(chunk, first); },
        [this](const TSearchSource& source) {
            QMutexLocker lock(&m_lock);
            m_progress.CurrentFile = source.Name;
        },
        [this](const TSearchSource&) {
            {
                QMutexLocker lock(&m_lock);
                ++m_progress.Files;
            }
            if (m_job.AfterFile)
                m_job.AfterFile();
        });
}

// Hands a file's hits found so far to the user-interface thread; the first
// of the file is marked so.
void TRunThread::Publish(std::vector<TSearchResults>& chunk, bool& first)
{
    if (chunk.empty())
        return;
    if (first) {
        chunk.front().FirstOfFile = 1;
        first = false;
    }
    QMutexLocker lock(&m_lock);
    if (m_limit > 0 && m_progress.Count + qsizetype(chunk.size()) > m_limit) {
        // More than the run keeps: the rest is dropped, and the worker stops
        // at its next look at the flag.
        chunk.resize(size_t(std::max(0, m_limit - m_progress.Count)));
        m_limitReached.store(true);
        m_stop.store(true);
    }
    m_progress.Count += int(chunk.size());
    for (TSearchResults& hit : chunk)
        m_pending.push_back(std::move(hit));
    chunk.clear();
}

std::vector<TSearchResults> RunSearch(const TSearchJob& job, const std::atomic<bool>* cancel, qsizetype blockSize)
{
    std::vector<TSearchResults> all;
    RunOnPool(
        job, cancel, blockSize,
        [&all](std::vector<TSearchResults>& chunk, bool& first) {
            if (!chunk.empty() && first) {
                chunk.front().FirstOfFile = 1;
                first = false;
            }
            for (TSearchResults& hit : chunk)
                all.push_back(std::move(hit));
            chunk.clear();
        },
        {}, {});
    return all;
}
