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

} // namespace

int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator)
{
    return -Sign(collator.compare(list.at(index1), list.at(index2)));
}

void SortLinesAscending(QStringList& lines, const QCollator& collator)
{
    const QCollator noCase = WithCase(collator, Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(),
                     [&noCase](const QString& a, const QString& b) { return noCase.compare(a, b) < 0; });
}

void SortLinesDescending(QStringList& lines, const QCollator& collator)
{
    const QCollator withCase = WithCase(collator, Qt::CaseSensitive);
    std::stable_sort(lines.begin(), lines.end(),
                     [&withCase](const QString& a, const QString& b) { return withCase.compare(a, b) > 0; });
}

qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator)
{
    const QCollator noCase = WithCase(collator, Qt::CaseInsensitive);
    const qsizetype count = lines.size();
    // Equal lines end up side by side in a stable sort of their indices, the
    // first of them in front: every later one of a run goes. A search for
    // each line's first occurrence would take quadratic time.
    std::vector<qsizetype> order;
    order.resize(size_t(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return noCase.compare(lines.at(a), lines.at(b)) < 0;
    });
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
