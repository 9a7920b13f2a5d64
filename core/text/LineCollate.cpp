#include "core/text/LineCollate.h"

#include <algorithm>
#include <numeric>
#include <optional>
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

// A collator of the same settings as the given one, made afresh: a collator
// is not to be shared between threads, and a copy shares its state.
QCollator FreshCopy(const QCollator& collator)
{
    QCollator copy(collator.locale());
    copy.setCaseSensitivity(collator.caseSensitivity());
    copy.setNumericMode(collator.numericMode());
    copy.setIgnorePunctuation(collator.ignorePunctuation());
    return copy;
}

// How many threads a job over count items is worth: one for a small job,
// where starting threads would cost more than it saves.
size_t WorkerCount(qsizetype count)
{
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
template<typename Less>
void ParallelStableSort(std::vector<qsizetype>& order, size_t parts, const Less& less)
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

    std::vector<qsizetype> buffer(count);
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

// The lines' indices in the collator's order, stable, and, where the sort
// keys order as the collator does, those keys: comparing precomputed keys
// is much faster than collating two strings again for every comparison.
// Both the keys and the sort are made on several threads for a long list.
struct TSortedLines {
    std::vector<qsizetype> Order;
    std::vector<QCollatorSortKey> Keys; // by line index; empty without agreeing keys
};

TSortedLines SortedOrder(const QStringList& lines, const QCollator& collator, bool descending)
{
    TSortedLines sorted;
    std::vector<qsizetype>& order = sorted.Order;
    order.resize(size_t(lines.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const size_t workers = WorkerCount(lines.size());
    if (KeysAgree(collator)) {
        // QCollatorSortKey has no empty state: the slots are filled in place.
        std::vector<std::optional<QCollatorSortKey>> keys(size_t(lines.size()));
        ForEachPart(size_t(lines.size()), workers, [&](size_t first, size_t last) {
            const QCollator own = FreshCopy(collator);
            for (size_t i = first; i < last; ++i)
                keys[i].emplace(own.sortKey(lines.at(qsizetype(i))));
        });
        sorted.Keys.reserve(keys.size());
        for (std::optional<QCollatorSortKey>& key : keys)
            sorted.Keys.push_back(std::move(*key));
        const std::vector<QCollatorSortKey>& ready = sorted.Keys;
        ParallelStableSort(order, workers, [&](qsizetype a, qsizetype b) {
            const int c = ready[size_t(a)].compare(ready[size_t(b)]);
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int c = collator.compare(lines.at(a), lines.at(b));
            return descending ? c > 0 : c < 0;
        });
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

int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator)
{
    return -Sign(collator.compare(list.at(index1), list.at(index2)));
}

void SortLinesAscending(QStringList& lines, const QCollator& collator)
{
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseInsensitive), false).Order);
}

void SortLinesDescending(QStringList& lines, const QCollator& collator)
{
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseSensitive), true).Order);
}

qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator)
{
    const QCollator noCase = WithCase(collator, Qt::CaseInsensitive);
    const qsizetype count = lines.size();
    // Equal lines end up side by side in a stable sort of their indices, the
    // first of them in front: every later one of a run goes. A search for
    // each line's first occurrence would take quadratic time.
    const TSortedLines sorted = SortedOrder(lines, noCase, false);
    const std::vector<qsizetype>& order = sorted.Order;
    const auto same = [&](qsizetype a, qsizetype b) {
        return sorted.Keys.empty() ? noCase.compare(lines.at(a), lines.at(b)) == 0
                                   : sorted.Keys[size_t(a)].compare(sorted.Keys[size_t(b)]) == 0;
    };
    std::vector<bool> drop(size_t(count), false);
    qsizetype removed = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        // Equality is transitive within a run of the sorted order, so each
        // line is compared with its neighbour only.
        if (same(order[i - 1], order[i])) {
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
