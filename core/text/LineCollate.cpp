#include "core/text/LineCollate.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace {

int CollateSign(int value)
{
    return (value > 0) - (value < 0);
}

// The first of the environment variables that is set and not empty.
QByteArray FirstSetVariable(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The library's collator for a locale, ignoring case but not accents (the
// secondary strength): its keys order exactly as its comparison does.
class TLineCollator
{
public:
    explicit TLineCollator(const QByteArray& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open(locale.constData(), &status);
        if (U_SUCCESS(status)) {
            ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
            ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
            // Lines are text, not numbers: "10" sorts before "9", and
            // punctuation counts as a character like any other.
            ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
            ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        }
        if (U_FAILURE(status)) {
            Close();
            throw std::runtime_error(std::string("no collation for the locale \"") + locale.constData() +
                                     "\": " + u_errorName(status));
        }
    }
    ~TLineCollator() { Close(); }
    TLineCollator(const TLineCollator&) = delete;
    TLineCollator& operator=(const TLineCollator&) = delete;

    UCollator* Get() const { return m_collator; }

    int Compare(QStringView a, QStringView b) const
    {
        return ucol_strcoll(m_collator, reinterpret_cast<const UChar*>(a.utf16()), Length(a),
                            reinterpret_cast<const UChar*>(b.utf16()), Length(b));
    }

    static int32_t Length(QStringView text)
    {
        return int32_t(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
    }

private:
    void Close()
    {
        if (m_collator)
            ucol_close(m_collator);
        m_collator = nullptr;
    }

    UCollator* m_collator = nullptr;
};

// Runs job(part, worker) for every part, on up to `threads` threads (the
// calling one among them, as worker 0) that take the parts in turn; parts
// not yet taken are skipped once the work is cancelled. The first exception
// a job throws is thrown here once every thread has stopped.
template <typename Job>
void RunLineParts(size_t parts, size_t threads, const TLineWork* work, const Job& job)
{
    threads = std::clamp<size_t>(threads, 1, std::max<size_t>(parts, 1));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    const auto run = [&](size_t worker) {
        try {
            for (size_t part; !failed.load() && (part = next.fetch_add(1)) < parts;) {
                if (work && work->Cancelled())
                    return;
                job(part, worker);
            }
        } catch (...) {
            // Only the first failing thread gets here past the exchange.
            if (!failed.exchange(true))
                error = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t worker = 1; worker < threads; ++worker)
        pool.emplace_back(run, worker);
    run(0);
    for (std::thread& thread : pool)
        thread.join();
    if (error)
        std::rethrow_exception(error);
}

// One line's collation key, packed: its first eight bytes as a number
// compare most pairs at once; the key itself, terminated by a zero byte as
// every key of the library is (and holding no other), decides the rest.
struct TPackedKey {
    quint64 Prefix = 0;
    const char* Key = nullptr;
    qsizetype Line = 0;
};

int ComparePacked(const TPackedKey& a, const TPackedKey& b)
{
    if (a.Prefix != b.Prefix)
        return a.Prefix < b.Prefix ? -1 : 1;
    // Equal prefixes that hold a key's end hold both ends: equal keys.
    if ((a.Prefix & 0xFF) == 0)
        return 0;
    return CollateSign(std::strcmp(a.Key + 8, b.Key + 8));
}

// The keys of one part, written one after the other into chunks that never
// move, so that a key's address holds from the moment it is written. A
// chunk's unused end is the only room given away.
class TKeyArena
{
public:
    static constexpr size_t kChunk = size_t(256) << 10;

    // Writes the key of text and returns where it starts.
    const char* Add(const UCollator* collator, QStringView text)
    {
        const auto units = reinterpret_cast<const UChar*>(text.utf16());
        const int32_t length = TLineCollator::Length(text);
        for (;;) {
            const size_t room = m_size - m_used;
            const int32_t needed = ucol_getSortKey(collator, units, length,
                                                   reinterpret_cast<uint8_t*>(m_chunk + m_used),
                                                   int32_t(std::min<size_t>(room, size_t(INT32_MAX))));
            if (needed <= 0)
                throw std::runtime_error("a collation key could not be made");
            if (size_t(needed) <= room) {
                const char* key = m_chunk + m_used;
                m_used += size_t(needed);
                return key;
            }
            NewChunk(std::max(kChunk, size_t(needed)));
        }
    }

    qint64 Bytes() const { return m_bytes; }

private:
    void NewChunk(size_t size)
    {
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_chunk = m_chunks.back().get();
        m_size = size;
        m_used = 0;
        m_bytes += qint64(size);
    }

    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_chunk = nullptr;
    size_t m_size = 0;
    size_t m_used = 0;
    qint64 m_bytes = 0;
};

quint64 KeyPrefix(const char* key)
{
    quint64 prefix = 0;
    for (int b = 0; b < 8; ++b) {
        prefix = (prefix << 8) | quint8(key[b]);
        if (key[b] == 0)
            return prefix << 8 * (7 - b);
    }
    return prefix;
}

// How the lines of a run are cut: [Bounds[i], Bounds[i + 1]) is part i.
struct TPartPlan {
    std::vector<size_t> Bounds;
    size_t Threads = 1;

    size_t Parts() const { return Bounds.size() - 1; }
};

TPartPlan PlanLineParts(size_t count, const TCollateOptions& options)
{
    TPartPlan plan;
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    plan.Threads = options.Threads > 0 ? size_t(options.Threads) : std::min<size_t>(processors, 16);
    size_t partLines = size_t(options.PartLines);
    if (partLines == 0) {
        // A few parts per thread balance the load; at least so many lines
        // that starting on a part costs little beside it.
        constexpr size_t kMinPartLines = 16384;
        partLines = std::max(kMinPartLines, (count + plan.Threads * 4 - 1) / (plan.Threads * 4));
    }
    for (size_t first = 0; first < count; first += partLines)
        plan.Bounds.push_back(first);
    plan.Bounds.push_back(count);
    if (plan.Bounds.size() == 1)
        plan.Bounds.push_back(0); // one empty part
    return plan;
}

// Up to so many lines of equal keys are each held against the earlier ones;
// a longer run is sorted by the lines' text without case.
constexpr size_t kFewEqualKeys = 8;

// Clears keep for every line of a run of equal keys (in the lines' order)
// that is the same text as an earlier line of it in another case. Equal
// keys are not equal lines: the collation passes over control and format
// characters and holds compatibility forms ("ﬁ", "ａ") and canonical
// equivalents alike, and a line only ever goes for its very own text.
void DropLaterEqualLines(std::span<const TPackedKey> run, std::span<const QStringView> lines,
                         std::vector<quint8>& keep, std::vector<qsizetype>& scratch)
{
    const auto same = [&](qsizetype a, qsizetype b) {
        const QStringView first = lines[size_t(a)];
        const QStringView second = lines[size_t(b)];
        return first == second || first.compare(second, Qt::CaseInsensitive) == 0;
    };
    if (run.size() <= kFewEqualKeys) {
        // Equal lines need not be neighbours ("a", "ａ", "A"): each line is
        // held against every earlier one that stays.
        for (size_t i = 1; i < run.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (keep[size_t(run[j].Line)] && same(run[j].Line, run[i].Line)) {
                    keep[size_t(run[i].Line)] = 0;
                    break;
                }
        return;
    }
    // Ordered by their text without case, and within that by their place,
    // equal lines come together, the first of them in front.
    scratch.clear();
    for (const TPackedKey& key : run)
        scratch.push_back(key.Line);
    std::stable_sort(scratch.begin(), scratch.end(), [&](qsizetype a, qsizetype b) {
        return lines[size_t(a)].compare(lines[size_t(b)], Qt::CaseInsensitive) < 0;
    });
    for (size_t i = 1; i < scratch.size(); ++i)
        if (same(scratch[i - 1], scratch[i]))
            keep[size_t(scratch[i])] = 0;
}

// The progress weights of a line: its key, its part's sort, the merges.
constexpr qint64 kKeyWork = 4;
constexpr qint64 kPartSortWork = 2;
constexpr qint64 kMergeWork = kCollateWorkPerLine - kKeyWork - kPartSortWork;

// The packed keys of the lines in a stable order, ascending or descending;
// nothing when the run was stopped. arenas keeps the keys' bytes.
std::optional<std::vector<TPackedKey>> SortedKeys(std::span<const QStringView> lines, bool descending,
                                                  const TCollateOptions& options,
                                                  std::vector<TKeyArena>& arenas)
{
    TLineWork* work = options.Work;
    const auto cancelled = [work] { return work && work->Cancelled(); };
    const auto add = [work](qint64 units) {
        if (work)
            work->Add(units);
    };
    const size_t count = lines.size();
    const TPartPlan plan = PlanLineParts(count, options);
    const size_t parts = plan.Parts();

    // The keys, each part with an arena of its own and each thread with a
    // collator of its own (a collator is not to be shared between threads).
    std::vector<TPackedKey> keys(count);
    arenas.resize(parts);
    std::vector<std::unique_ptr<TLineCollator>> collators(std::min(plan.Threads, parts));
    RunLineParts(parts, plan.Threads, work, [&](size_t part, size_t worker) {
        if (!collators[worker])
            collators[worker] = std::make_unique<TLineCollator>(options.Locale);
        const UCollator* collator = collators[worker]->Get();
        TKeyArena& arena = arenas[part];
        constexpr size_t kReportEvery = 1024;
        for (size_t i = plan.Bounds[part]; i < plan.Bounds[part + 1]; ++i) {
            if ((i - plan.Bounds[part]) % kReportEvery == kReportEvery - 1) {
                add(qint64(kReportEvery) * kKeyWork);
                if (cancelled())
                    return;
            }
            const char* key = arena.Add(collator, lines[i]);
            keys[i] = {KeyPrefix(key), key, qsizetype(i)};
        }
        add(qint64((plan.Bounds[part + 1] - plan.Bounds[part]) % kReportEvery) * kKeyWork);
    });
    if (cancelled())
        return std::nullopt;
    if (options.KeyBytes) {
        qint64 bytes = qint64(keys.capacity() * sizeof(TPackedKey));
        for (const TKeyArena& arena : arenas)
            bytes += arena.Bytes();
        *options.KeyBytes = bytes;
    }

    const auto less = [descending](const TPackedKey& a, const TPackedKey& b) {
        const int c = ComparePacked(a, b);
        return descending ? c > 0 : c < 0;
    };
    RunLineParts(parts, plan.Threads, work, [&](size_t part, size_t) {
        std::stable_sort(keys.begin() + ptrdiff_t(plan.Bounds[part]), keys.begin() + ptrdiff_t(plan.Bounds[part + 1]),
                         less);
        add(qint64(plan.Bounds[part + 1] - plan.Bounds[part]) * kPartSortWork);
    });
    if (cancelled())
        return std::nullopt;

    // The sorted parts merged pairwise, round after round. Each merge keeps
    // the left part's items in front of equal ones of the right, so the
    // whole stays as stable as one sort of it.
    std::vector<size_t> bounds = plan.Bounds;
    size_t rounds = 0;
    for (size_t n = parts; n > 1; n = (n + 1) / 2)
        ++rounds;
    qint64 mergeDone = 0;
    std::vector<TPackedKey> buffer;
    if (rounds > 0)
        buffer.resize(count);
    for (size_t round = 0; round < rounds; ++round) {
        const size_t pairs = (bounds.size() - 1) / 2;
        const bool oddOut = (bounds.size() - 1) % 2 == 1;
        RunLineParts(pairs + (oddOut ? 1 : 0), plan.Threads, work, [&](size_t pair, size_t) {
            const auto from = [&](size_t b) { return keys.begin() + ptrdiff_t(bounds[b]); };
            const auto to = buffer.begin() + ptrdiff_t(bounds[2 * pair]);
            if (pair < pairs)
                std::merge(from(2 * pair), from(2 * pair + 1), from(2 * pair + 1), from(2 * pair + 2), to, less);
            else // the odd part out waits for the next round as it is
                std::copy(from(2 * pair), from(2 * pair + 1), to);
        });
        if (cancelled())
            return std::nullopt;
        keys.swap(buffer);
        std::vector<size_t> merged;
        for (size_t b = 0; b + 1 < bounds.size(); b += 2)
            merged.push_back(bounds[b]);
        merged.push_back(count);
        bounds = std::move(merged);
        const qint64 due = qint64(count) * kMergeWork * qint64(round + 1) / qint64(rounds);
        add(due - mergeDone);
        mergeDone = due;
    }
    add(qint64(count) * kMergeWork - mergeDone);
    return keys;
}

std::vector<QStringView> ListViews(const QStringList& lines)
{
    return {lines.cbegin(), lines.cend()};
}

QByteArray CollatorLocale(const QCollator& collator)
{
    return IcuLocaleId(collator.locale().name().toLatin1());
}

void ApplyLineOrder(QStringList& lines, const std::vector<qsizetype>& order)
{
    QStringList sorted;
    sorted.reserve(qsizetype(order.size()));
    for (qsizetype index : order)
        sorted.append(std::move(lines[index]));
    lines = std::move(sorted);
}

} // namespace

QByteArray IcuLocaleId(QByteArrayView posixName)
{
    QByteArray id = posixName.toByteArray();
    // The code set and the modifier mean nothing to the collation library.
    for (char stop : {'.', '@'}) {
        const qsizetype at = id.indexOf(stop);
        if (at >= 0)
            id.truncate(at);
    }
    id.replace('-', '_');
    if (id == "C" || id == "POSIX")
        id.clear();
    return id;
}

QByteArray UserCollationLocale()
{
    return IcuLocaleId(FirstSetVariable({"LC_ALL", "LC_COLLATE", "LANG"}));
}

QByteArray UserCaseLocale()
{
    return IcuLocaleId(FirstSetVariable({"LC_ALL", "LC_CTYPE", "LANG"}));
}

std::optional<std::vector<qsizetype>> CollatedOrder(std::span<const QStringView> lines, bool descending,
                                                    const TCollateOptions& options)
{
    std::vector<TKeyArena> arenas;
    const std::optional<std::vector<TPackedKey>> keys = SortedKeys(lines, descending, options, arenas);
    if (!keys)
        return std::nullopt;
    std::vector<qsizetype> order;
    order.reserve(keys->size());
    for (const TPackedKey& key : *keys)
        order.push_back(key.Line);
    return order;
}

std::optional<std::vector<qsizetype>> DistinctLines(std::span<const QStringView> lines,
                                                    const TCollateOptions& options)
{
    std::vector<TKeyArena> arenas;
    const std::optional<std::vector<TPackedKey>> keys = SortedKeys(lines, false, options, arenas);
    if (!keys)
        return std::nullopt;
    // Lines equal without case have equal keys and so stand in one run of
    // the stable order, in their own order; each run is looked into on its
    // own, on several threads (its lines' texts are read in no order, and
    // the time goes in waiting for them). A part takes the runs that start
    // in it.
    const std::vector<TPackedKey>& sorted = *keys;
    const TPartPlan plan = PlanLineParts(sorted.size(), options);
    std::vector<quint8> keep(lines.size(), 1);
    RunLineParts(plan.Parts(), plan.Threads, options.Work, [&](size_t part, size_t) {
        const size_t bound = plan.Bounds[part + 1];
        size_t start = plan.Bounds[part];
        while (start > 0 && start < bound && ComparePacked(sorted[start - 1], sorted[start]) == 0)
            ++start;
        std::vector<qsizetype> scratch;
        while (start < bound) {
            size_t end = start + 1;
            while (end < sorted.size() && ComparePacked(sorted[start], sorted[end]) == 0)
                ++end;
            if (end - start > 1)
                DropLaterEqualLines(std::span(sorted).subspan(start, end - start), lines, keep, scratch);
            start = end;
        }
    });
    if (options.Work && options.Work->Cancelled())
        return std::nullopt;
    std::vector<qsizetype> kept;
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i])
            kept.push_back(qsizetype(i));
    return kept;
}

int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator)
{
    const TLineCollator own(CollatorLocale(collator));
    return -CollateSign(own.Compare(list.at(index1), list.at(index2)));
}

void SortLinesAscending(QStringList& lines, const QCollator& collator)
{
    const std::vector<QStringView> views = ListViews(lines);
    ApplyLineOrder(lines, *CollatedOrder(views, false, {.Locale = CollatorLocale(collator)}));
}

void SortLinesDescending(QStringList& lines, const QCollator& collator)
{
    const std::vector<QStringView> views = ListViews(lines);
    ApplyLineOrder(lines, *CollatedOrder(views, true, {.Locale = CollatorLocale(collator)}));
}

qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator)
{
    const std::vector<QStringView> views = ListViews(lines);
    const std::vector<qsizetype> kept = *DistinctLines(views, {.Locale = CollatorLocale(collator)});
    const qsizetype removed = lines.size() - qsizetype(kept.size());
    if (removed > 0)
        ApplyLineOrder(lines, kept);
    return removed;
}
