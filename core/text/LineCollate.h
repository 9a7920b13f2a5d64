#pragma once

// Sorting the lines of a document and removing its duplicate lines, in the
// order of a collator the caller passes in (the user's locale in the program,
// a fixed one in tests: QCollator in the C locale falls back to code-point
// order).

#include <QCollator>
#include <QString>
#include <QStringList>

// The comparison of the descending sort: 1 when the entry at index1 sorts
// before the one at index2 in the collator's order without regard to case, 0
// when they are equal so, -1 when it sorts after; a list sorted by it runs
// from the last line down to the first.
int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator);

// Lines in ascending or descending order, both without regard to case (the
// one is the other turned round, but for lines equal without case, which
// keep their order in both).
void SortLinesAscending(QStringList& lines, const QCollator& collator);
void SortLinesDescending(QStringList& lines, const QCollator& collator);
// Removes every line equal (without regard to case) to an earlier line; the
// first of equal lines stays where it was. Returns how many were removed.
qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator);

// The threads a long sort makes its keys and sorts on: by its number of lines
// and the machine's processors, or exactly this many once set (0 goes back
// to that); tests set it, so that the parts are the same on any machine.
void SetLineSortThreads(size_t threads);
