#include "core/text/LineCollate.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

namespace {

QCollator WithCase(const QCollator& collator, Qt::CaseSensitivity sensitivity)
{
    QCollator copy(collator);
    copy.setCaseSensitivity(sensitivity);
    // Lines are text, not numbers: "10" sorts before "9" as the list's own
    // sort would have it.
    copy.setNumericMode(false);
    copy.setIgnorePunctuation(false);
    return copy;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Whether the collator's sort keys order exactly as its comparison does.
// That holds for the locale collation; the C locale's fallback compares
// without case but keeps the case in its keys.
bool KeysAgree(const QCollator& collator)
{
    return collator.locale().language() != QLocale::C;
}

std::atomic<size_t> g_sortThreads{0};

// How many threads a job over count items is worth: one for a small job,
// where starting threads would cost more than it saves.
size_t WorkerCount(qsizetype count)
{
    if (const size_t threads = g_sortThreads.load(std::memory_order_relaxed))
        return threads;
    constexpr qsizetype kItemsPerWorker = 50000;
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(size_t(count / kItemsPerWorker), 1, std::min<size_t>(processors, 16));
}

// Runs job(first, last) over [0, count) in parts, one thread each but the
// last part, which runs on the calling thread.
template<typename Job>
void ForEachPart(size_t count, size_t parts, const Job& job)
{
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (size_t part = 0; part + 1 < parts; ++part)
        threads.emplace_back([&, part] { job(count * part / parts, count * (part + 1) / parts); });
    job(count * (parts - 1) / parts, count);
    for (std::thread& thread : threads)
        thread.join();
}

// Sorts order stably by less, in parts on several threads that are then
// merged pairwise; each merge keeps the left part's items in front of equal
// ones of the right, so the whole stays stable.
template<typename T, typename Less>
void ParallelStableSort(std::vector<T>& order, size_t parts, const Less& less)
{
    if (parts <= 1) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    const size_t count = order.size();
    std::vector<size_t> bounds(parts + 1);
    for (size_t part = 0; part <= parts; ++part)
        bounds[part] = count * part / parts;
    std::vector<std::thread> threads;
    for (size_t part = 0; part < parts; ++part)
        threads.emplace_back([&, part] {
            std::stable_sort(order.begin() + ptrdiff_t(bounds[part]), order.begin() + ptrdiff_t(bounds[part + 1]), less);
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<T> buffer(count);
    while (bounds.size() > 2) {
        std::vector<size_t> merged;
        threads.clear();
        for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
            merged.push_back(bounds[i]);
            if (i + 2 < bounds.size()) {
                threads.emplace_back([&, i] {
                    std::merge(order.begin() + ptrdiff_t(bounds[i]), order.begin() + ptrdiff_t(bounds[i + 1]),
                               order.begin() + ptrdiff_t(bounds[i + 1]), order.begin() + ptrdiff_t(bounds[i + 2]),
                               buffer.begin() + ptrdiff_t(bounds[i]), less);
                });
            } else {
                // An odd part out waits for the next round as it is.
                std::copy(order.begin() + ptrdiff_t(bounds[i]), order.begin() + ptrdiff_t(bounds[i + 1]),
                          buffer.begin() + ptrdiff_t(bounds[i]));
            }
        }
        merged.push_back(count);
        for (std::thread& thread : threads)
            thread.join();
        order.swap(buffer);
        bounds = std::move(merged);
    }
}

// One line's collation key, packed: its first eight bytes as a number
// compare most pairs at once; the key itself, terminated by a zero byte as
// every key of the library is, decides the rest.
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
    return Sign(std::strcmp(a.Key + 8, b.Key + 8));
}

// The library's own collator of the same settings as a QCollator: the keys
// it gives order exactly as that collator's comparison does.
struct TIcuCollator {
    UCollator* Collator = nullptr;
    explicit TIcuCollator(const QCollator& collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = collator.locale().bcp47Name().replace('-', '_').toLatin1();
        Collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            Close();
            return;
        }
        ucol_setAttribute(Collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(Collator, UCOL_STRENGTH,
                          collator.caseSensitivity() == Qt::CaseSensitive ? UCOL_DEFAULT_STRENGTH : UCOL_SECONDARY,
                          &status);
        ucol_setAttribute(Collator, UCOL_NUMERIC_COLLATION, collator.numericMode() ? UCOL_ON : UCOL_OFF, &status);
        ucol_setAttribute(Collator, UCOL_ALTERNATE_HANDLING,
                          collator.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status))
            Close();
    }
    ~TIcuCollator() { Close(); }
    TIcuCollator(const TIcuCollator&) = delete;
    TIcuCollator& operator=(const TIcuCollator&) = delete;
    void Close()
    {
        if (Collator)
            ucol_close(Collator);
        Collator = nullptr;
    }
};

// The keys of lines [first, last) one after the other into arena, packed
// into keys; the pointers are set once the arena no longer moves.
void MakeKeys(const QStringList& lines, const QCollator& collator, size_t first, size_t last,
              std::vector<char>& arena, std::vector<TPackedKey>& keys)
{
    const TIcuCollator own(collator);
    std::vector<size_t> offsets(last - first);
    arena.resize(std::max<size_t>(64, (last - first) * 32));
    size_t used = 0;
    for (size_t i = first; i < last; ++i) {
        const QString& line = lines.at(qsizetype(i));
        const auto text = reinterpret_cast<const UChar*>(line.utf16());
        const auto length = int32_t(std::min<qsizetype>(line.size(), std::numeric_limits<int32_t>::max()));
        for (;;) {
            const size_t room = arena.size() - used;
            const int32_t needed = ucol_getSortKey(own.Collator, text, length,
                                                   reinterpret_cast<uint8_t*>(arena.data() + used),
                                                   int32_t(std::min<size_t>(room, std::numeric_limits<int32_t>::max())));
            if (needed > 0 && size_t(needed) <= room) {
                offsets[i - first] = used;
                used += size_t(needed);
                break;
            }
            arena.resize(arena.size() * 2 + size_t(std::max(needed, 0)));
        }
    }
    for (size_t i = first; i < last; ++i) {
        const char* key = arena.data() + offsets[i - first];
        // The bytes up to the key's end; the next key follows at once.
        quint64 prefix = 0;
        for (int b = 0; b < 8; ++b) {
            prefix = (prefix << 8) | quint8(key[b]);
            if (key[b] == 0) {
                prefix <<= 8 * (7 - b);
                break;
            }
        }
        keys[i] = {prefix, key, qsizetype(i)};
    }
}

// The lines' indices in the collator's order, stable, and for each place of
// that order whether its line equals the one before. Where the collation
// library's keys order as the collator does, the keys are made once, on
// several threads for a long list, and sorted as packed numbers; comparing
// them is much faster than collating two strings again for every comparison.
struct TSortedLines {
    std::vector<qsizetype> Order;
    std::vector<bool> SameAsPrevious;
};

TSortedLines SortedOrder(const QStringList& lines, const QCollator& collator, bool descending, bool findEqual)
{
    TSortedLines sorted;
    std::vector<qsizetype>& order = sorted.Order;
    const size_t count = size_t(lines.size());
    const size_t workers = WorkerCount(lines.size());
    if (KeysAgree(collator) && TIcuCollator(collator).Collator) {
        std::vector<TPackedKey> keys(count);
        std::vector<std::vector<char>> arenas(workers);
        std::atomic<size_t> part{0};
        ForEachPart(count, workers, [&](size_t first, size_t last) {
            MakeKeys(lines, collator, first, last, arenas[part++], keys);
        });
        ParallelStableSort(keys, workers, [&](const TPackedKey& a, const TPackedKey& b) {
            const int c = ComparePacked(a, b);
            return descending ? c > 0 : c < 0;
        });
        order.reserve(count);
        for (const TPackedKey& key : keys)
            order.push_back(key.Line);
        if (findEqual) {
            sorted.SameAsPrevious.resize(count, false);
            for (size_t i = 1; i < count; ++i)
                sorted.SameAsPrevious[i] = ComparePacked(keys[i - 1], keys[i]) == 0;
        }
        return sorted;
    }
    order.resize(count);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = collator.compare(lines.at(a), lines.at(b));
        return descending ? c > 0 : c < 0;
    });
    if (findEqual) {
        sorted.SameAsPrevious.resize(count, false);
        for (size_t i = 1; i < count; ++i)
            sorted.SameAsPrevious[i] = collator.compare(lines.at(order[i - 1]), lines.at(order[i])) == 0;
    }
    return sorted;
}

void ApplyOrder(QStringList& lines, const std::vector<qsizetype>& order)
{
    QStringList sorted;
    sorted.reserve(lines.size());
    for (qsizetype index : order)
        sorted.append(std::move(lines[index]));
    lines = std::move(sorted);
}

} // namespace

void SetLineSortThreads(size_t threads)
{
    g_sortThreads.store(threads, std::memory_order_relaxed);
}

int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator)
{
    return -Sign(WithCase(collator, Qt::CaseInsensitive).compare(list.at(index1), list.at(index2)));
}

void SortLinesAscending(QStringList& lines, const QCollator& collator)
{
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseInsensitive), false, false).Order);
}

void SortLinesDescending(QStringList& lines, const QCollator& collator)
{
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseInsensitive), true, false).Order);
}

qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator)
{
    const QCollator noCase = WithCase(collator, Qt::CaseInsensitive);
    const qsizetype count = lines.size();
    // Equal lines end up side by side in a stable sort of their indices, the
    // first of them in front: every later one of a run goes. A search for
    // each line's first occurrence would take quadratic time.
    const TSortedLines sorted = SortedOrder(lines, noCase, false, true);
    const std::vector<qsizetype>& order = sorted.Order;
    std::vector<bool> drop(size_t(count), false);
    qsizetype removed = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        // Equality is transitive within a run of the sorted order, so each
        // line is compared with its neighbour only.
        if (sorted.SameAsPrevious[i]) {
            drop[size_t(order[i])] = true;
            ++removed;
        }
    }
    if (removed == 0)
        return 0;
    QStringList kept;
    kept.reserve(count - removed);
    for (qsizetype i = 0; i < count; ++i)
        if (!drop[size_t(i)])
            kept.append(std::move(lines[i]));
    lines = std::move(kept);
    return removed;
}
