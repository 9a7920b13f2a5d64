#include "tools/search/SearchInFilesU.h"

#include "core/codec/BrnStreamer.h"
#include "platform/codepage/CodePage.h"
#include "platform/posix/UniqueFd.h"
#include "tools/search/ComplexExpression.h"

#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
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

// The pattern in one file form, and how its matches are found.
struct TMatcher {
    QByteArray Pattern;
    bool IgnoreCase = false;
    bool WholeWord = false;
    int Unit = 1; // 2 for UTF-16
    bool BigEndian = false;
    const TFoldTable* Fold = &FoldAscii();
    int Anchor = 0; // the pattern byte candidates are looked for by
    uint8_t AnchorA = 0;
    uint8_t AnchorB = 0;
    uint8_t LastA = 0; // the last byte's two folded forms
    uint8_t LastB = 0;

    void Prepare()
    {
        Anchor = Unit == 2 && BigEndian ? 1 : 0;
        const uint8_t b = uint8_t(Pattern[Anchor]);
        AnchorA = AnchorB = b;
        LastA = LastB = uint8_t(Pattern.back());
        if (!IgnoreCase)
            return;
        if (Unit == 1)
            for (int other = 0; other < 256; ++other)
                if (other != LastA && (*Fold)[other] == (*Fold)[LastA])
                    LastB = uint8_t(other);
        // The only other byte that folds alike: both tables pair letters.
        const bool foldable = Unit == 1 || (uint8_t(Pattern[Anchor ^ 1]) == 0 && IsAsciiLetter(b));
        if (!foldable)
            return;
        for (int other = 0; other < 256; ++other)
            if (other != b && (*Fold)[other] == (*Fold)[b])
                AnchorB = uint8_t(other);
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

    // The first match that starts in [from, last] of a buffer of size bytes
    // whose first byte lies at an even file offset; -1 when none.
    // Whether a place that matches is a hit: whole units, whole words.
    bool Accept(const uint8_t* buffer, int64_t size, int64_t p) const
    {
        const int64_t length = Pattern.size();
        if (Unit == 2 && (p & 1))
            return false;
        return !(WholeWord && ((p >= Unit && WordAt(buffer + p - Unit)) ||
                               (p + length + Unit <= size && WordAt(buffer + p + length))));
    }

    // The first hit that starts in [from, last] of a buffer of size bytes
    // whose first byte lies at an even file offset; -1 when none.
    int64_t Next(const uint8_t* buffer, int64_t size, int64_t from, int64_t last) const
    {
        const int64_t length = Pattern.size();
        last = std::min(last, size - length);
        if (Unit == 1 && length >= 2) {
            // Places where the first and the last byte both agree (folded),
            // sixteen at a time: common letters then rarely reach the full
            // comparison.
            int64_t p = from;
#ifdef __SSE2__
            const int64_t k = length - 1;
            const __m128i f1 = _mm_set1_epi8(char(AnchorA));
            const __m128i f2 = _mm_set1_epi8(char(AnchorB));
            const __m128i l1 = _mm_set1_epi8(char(LastA));
            const __m128i l2 = _mm_set1_epi8(char(LastB));
            for (; p + 15 <= last; p += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + p));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + p + k));
                const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, f1), _mm_cmpeq_epi8(x, f2)),
                                                   _mm_or_si128(_mm_cmpeq_epi8(y, l1), _mm_cmpeq_epi8(y, l2)));
                for (uint32_t mask = uint32_t(_mm_movemask_epi8(both)); mask; mask &= mask - 1) {
                    const int64_t at = p + __builtin_ctz(mask);
                    if (Equal(buffer + at) && Accept(buffer, size, at))
                        return at;
                }
            }
#endif
            for (; p <= last; ++p)
                if ((buffer[p] == AnchorA || buffer[p] == AnchorB) && Equal(buffer + p) && Accept(buffer, size, p))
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

// The text about a hit at p (length bytes) on its line; buffer holds the
// file's bytes from file offset base on.
QString GetHitLine(const uint8_t* buffer, int64_t size, int64_t base, int64_t p, int64_t length, int form)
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
    QString line = Trimmed(DecodeWindow(buffer + first, last - first, form));
    if (cutBefore)
        line.prepend(QChar(0x2026));
    if (cutAfter)
        line.append(QChar(0x2026));
    return line;
}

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
        if (m_unit == 1 && !m_pendingCR && !std::memchr(bytes, '\r', size_t(size))) {
            m_breaks += std::count(bytes, bytes + size, uint8_t('\n'));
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

    bool CountFromFile(int64_t to)
    {
        uint8_t chunk[1 << 16];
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

// Opens a regular file for reading; anything else (a FIFO would block the
// search, a device never end) is refused.
int OpenRegular(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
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

    bool SearchFile(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits);
    bool SearchFileWildcard(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits);
};

TFileSearcher::TFileSearcher(const TSearchJob& job, const std::atomic<bool>* cancel) : m_impl(std::make_unique<TImpl>())
{
    m_impl->Job = job;
    m_impl->Job.Files.clear();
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
    const TFd fd(OpenRegular(source.RawPath.isEmpty() ? QFile::encodeName(source.Path) : source.RawPath));
    if (fd.Get() < 0)
        return false;
    return m_impl->Expression ? m_impl->SearchFileWildcard(source, fd.Get(), hits)
                              : m_impl->SearchFile(source, fd.Get(), hits);
}

bool TFileSearcher::TImpl::SearchFile(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits)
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
    if (qsizetype(Buffer.size()) < capacity)
        Buffer.resize(size_t(capacity));
    uint8_t* buffer = Buffer.data();
    int64_t base = 0;
    qsizetype have = ReadFull(fd, buffer, block);
    if (have < 0)
        return false;
    bool eof = have < block;

    int form = FormOfMark(buffer, have);
    if (form == fmUnknown && !PatternAscii)
        form = DetectForm(fd, buffer, have, eof);
    // An ASCII pattern has the same bytes in UTF-8 and ANSI text: which of
    // the two the file is matters only for the text of a hit's line.
    const int patternForm = form == fmUnknown ? fmUtf8 : form;
    const std::optional<QByteArray>& pattern = PatternIn(patternForm);
    if (!pattern || pattern->isEmpty())
        return true; // the code page cannot hold the text: it cannot occur
    TMatcher matcher;
    matcher.Pattern = *pattern;
    matcher.IgnoreCase = !Job.CaseSensitive;
    matcher.WholeWord = Job.WholeWord;
    matcher.Unit = patternForm == fmUtf16LE || patternForm == fmUtf16BE ? 2 : 1;
    matcher.BigEndian = patternForm == fmUtf16BE;
    matcher.Fold = patternForm == fmAnsi ? &Fold1252() : &FoldAscii();
    matcher.Prepare();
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
                if (form == fmUnknown)
                    form = DetectForm(fd, buffer, base == 0 ? have : 0, eof && base == 0);
                hits.push_back(MakeHit(source, base + p, GetHitLine(buffer, have, base, p, length, form),
                                       lines.LineOf(buffer, have, base, base + p)));
                from = p + 1;
                if (Cancelled())
                    return false;
            }
            done = limit;
        }
        if (Sink && !hits.empty())
            Sink(hits);
        if (eof)
            return true;
        // Keep the context before the unreported part, read the next block
        // after it. Offsets stay even, so UTF-16 units stay whole.
        const int64_t keepFrom = std::max<int64_t>(base, (done - kContextBytes) & ~int64_t(1));
        const qsizetype kept = qsizetype(base + have - keepFrom);
        std::memmove(buffer, buffer + (keepFrom - base), size_t(kept));
        base = keepFrom;
        const qsizetype got = ReadFull(fd, buffer + kept, block);
        if (got < 0)
            return false;
        have = kept + got;
        eof = got < block;
    }
}

bool TFileSearcher::TImpl::SearchFileWildcard(const TSearchSource& source, int fd, std::vector<TSearchResults>& hits)
{
    // The expression is true or false over the whole file (NOT, NEAR), so
    // the whole file is read; the read stops at a cancel.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > kComplexFileLimit)
        return false;
    QByteArray bytes;
    while (true) {
        if (Cancelled())
            return false;
        const qsizetype at = bytes.size();
        bytes.resize(at + BlockSize);
        const qsizetype got = ReadFull(fd, reinterpret_cast<uint8_t*>(bytes.data()) + at, BlockSize);
        if (got < 0)
            return false;
        bytes.truncate(at + got);
        if (got < BlockSize)
            break;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    int form = FormOfMark(data, bytes.size());
    if (form == fmUnknown)
        form = TBrnStreamer::IsUTF8Stream(QByteArrayView(bytes).first(std::min(bytes.size(), kDetectBytes))) ? fmUtf8
                                                                                                            : fmAnsi;
    const TFoldTable& fold = form == fmAnsi ? Fold1252() : FoldAscii();
    const TComplexExpression::TEncoder encode = [form](const QString& text) -> std::optional<QByteArray> {
        return EncodeForm(text, form == fmAnsi ? fmAnsi : fmUtf8);
    };
    std::vector<int64_t> positions;
    if (form == fmUtf16LE || form == fmUtf16BE) {
        // UTF-16 text is matched as UTF-8; positions map back to bytes.
        QString text = DecodeWindow(data + 2, bytes.size() - 2, form);
        const QByteArray utf8 = text.toUtf8();
        positions = Expression->Match(utf8, encode, fold, Cancel);
        int64_t units = 0;
        qsizetype at = 0;
        for (int64_t& position : positions) {
            for (; at < position && at < utf8.size(); ++at) {
                const uint8_t b = uint8_t(utf8[at]);
                if ((b & 0xC0) != 0x80)
                    units += b >= 0xF0 ? 2 : 1;
            }
            position = 2 + 2 * units;
        }
    } else {
        // A UTF-8 mark is no text: its bytes would count as a word's.
        const qsizetype mark = form == fmUtf8 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        positions = Expression->Match(QByteArrayView(bytes).sliced(mark), encode, fold, Cancel);
        for (int64_t& position : positions)
            position += mark;
    }
    if (Cancelled())
        return false;
    const int unit = form == fmUtf16LE || form == fmUtf16BE ? 2 : 1;
    THitLines lines(fd, unit, form == fmUtf16BE);
    for (const int64_t position : positions)
        hits.push_back(MakeHit(source, position, GetHitLine(data, bytes.size(), 0, position, unit, form),
                               lines.LineOf(data, bytes.size(), 0, position)));
    return true;
}

// --- The run ---------------------------------------------------------------------------

namespace {

QString NamePart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Feeds every file of the run to search, in order, until the end or a cancel.
void WalkRun(const TSearchJob& job, const std::atomic<bool>* cancel,
             const std::function<void(const TSearchSource&)>& search)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (job.Scope == 0 || job.Scope == 1) {
        for (const TSearchSource& source : job.Files) {
            if (cancelled())
                return;
            search(source);
        }
        return;
    }
    if (job.Scope != 3 || job.Folder.isEmpty())
        return;
    QStringList masks = job.Masks;
    if (masks.isEmpty())
        masks.append(QStringLiteral("*"));
    // A file under two masks is searched once, under the first.
    for (qsizetype k = 0; k < masks.size(); ++k) {
        if (k > 0 && masks.first(k).contains(masks[k]))
            continue;
        TFileWalker walker(job.Folder, job.Recursive, cancel);
        while (const std::optional<QByteArray> raw = walker.NextRaw()) {
            const QString path = QFile::decodeName(*raw);
            const QString name = NamePart(path);
            if (!MatchesMask(name, masks[k]))
                continue;
            bool earlier = false;
            for (qsizetype j = 0; j < k && !earlier; ++j)
                earlier = MatchesMask(name, masks[j]);
            if (earlier)
                continue;
            search({path, path, *raw});
            if (cancelled())
                return;
        }
    }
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
    TFileSearcher searcher(m_job, &m_stop);
    if (m_blockSize > 0)
        searcher.SetBlockSize(m_blockSize);
    bool first = true;
    searcher.SetBlockSink([this, &first](std::vector<TSearchResults>& chunk) { Publish(chunk, first); });
    std::vector<TSearchResults> found;
    WalkRun(m_job, &m_stop, [&](const TSearchSource& source) {
        {
            QMutexLocker lock(&m_lock);
            m_progress.CurrentFile = source.Name;
        }
        first = true;
        found.clear();
        // A file too large for memory is left out like one that cannot be
        // read; the run goes on with the next.
        try {
            searcher.Search(source, found);
        } catch (const std::bad_alloc&) {
            found.clear();
        }
        Publish(found, first);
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
    TFileSearcher searcher(job, cancel);
    if (blockSize > 0)
        searcher.SetBlockSize(blockSize);
    std::vector<TSearchResults> all;
    std::vector<TSearchResults> found;
    bool first = true;
    const auto publish = [&all, &first](std::vector<TSearchResults>& chunk) {
        if (!chunk.empty() && first) {
            chunk.front().FirstOfFile = 1;
            first = false;
        }
        for (TSearchResults& hit : chunk)
            all.push_back(std::move(hit));
        chunk.clear();
    };
    searcher.SetBlockSink(publish);
    WalkRun(job, cancel, [&](const TSearchSource& source) {
        first = true;
        found.clear();
        searcher.Search(source, found);
        publish(found);
    });
    return all;
}
