#include "core/text/LineCollate.h"

#include <algorithm>
#include <numeric>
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

// The order of the lines' indices under the collator, stable: comparing
// precomputed sort keys is much faster than collating two strings again for
// every comparison.
std::vector<qsizetype> SortedOrder(const QStringList& lines, const QCollator& collator, bool descending)
{
    std::vector<qsizetype> order;
    order.resize(size_t(lines.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (KeysAgree(collator)) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(lines.size()));
        for (const QString& line : lines)
            keys.push_back(collator.sortKey(line));
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int c = collator.compare(lines.at(a), lines.at(b));
            return descending ? c > 0 : c < 0;
        });
    }
    return order;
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
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseInsensitive), false));
}

void SortLinesDescending(QStringList& lines, const QCollator& collator)
{
    ApplyOrder(lines, SortedOrder(lines, WithCase(collator, Qt::CaseSensitive), true));
}

qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator)
{
    const QCollator noCase = WithCase(collator, Qt::CaseInsensitive);
    const qsizetype count = lines.size();
    // Equal lines end up side by side in a stable sort of their indices, the
    // first of them in front: every later one of a run goes. A search for
    // each line's first occurrence would take quadratic time.
    const std::vector<qsizetype> order = SortedOrder(lines, noCase, false);
    std::vector<bool> drop(size_t(count), false);
    qsizetype removed = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        // Equality is transitive within a run of the sorted order, so each
        // line is compared with its neighbour only.
        if (noCase.compare(lines.at(order[i - 1]), lines.at(order[i])) == 0) {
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
