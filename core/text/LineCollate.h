#pragma once

// Sorting the lines of a document and removing its duplicate lines, in the
// collation of a locale (the user's in the program, a fixed one in tests),
// without regard to case in both directions.
//
// The work goes in parts of lines on several threads: each line's collation
// key is made once, the keys are sorted part by part and the parts merged.
// A long run reports how far it got and can be stopped between steps; the
// lines themselves are only read (views into a text that does not change
// meanwhile), never copied.

#include <QByteArray>
#include <QByteArrayView>
#include <QCollator>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <optional>
#include <span>
#include <vector>

// The collation locale of the user: LC_ALL, else LC_COLLATE, else LANG, as
// an ICU locale id. Its letter-case locale: LC_ALL, else LC_CTYPE, else LANG.
QByteArray UserCollationLocale();
QByteArray UserCaseLocale();
// A POSIX locale name ("de_DE.UTF-8", "sr_RS@latin") as an ICU locale id
// ("de_DE", "sr_RS"). The C and POSIX locales, and none at all, give the
// root locale (""): the common order of every language, where "É" sorts
// with "e", not after "z" as its code would have it.
QByteArray IcuLocaleId(QByteArrayView posixName);

// How far a long run has got, and the request to stop it, shared between the
// thread that waits and the workers. Done grows towards Total; the caller
// sets Total before the run (the per-line weights below tell how much).
struct TLineWork {
    std::atomic<qint64> Done{0};
    std::atomic<qint64> Total{0};
    std::atomic<bool> Cancel{false};

    void Add(qint64 units) { Done.fetch_add(units, std::memory_order_relaxed); }
    bool Cancelled() const { return Cancel.load(std::memory_order_relaxed); }
};

struct TCollateOptions {
    QByteArray Locale; // an ICU locale id; "" the root locale
    // Lines per part; 0: a size that keeps every thread busy and a stop
    // request answered quickly.
    qsizetype PartLines = 0;
    // Threads at most; 0: one per processor (16 at most).
    int Threads = 0;
    TLineWork* Work = nullptr; // optional
    // Out: the bytes the collation keys took, for measurements.
    qint64* KeyBytes = nullptr;
};

// The work a run adds to TLineWork::Done for each line it is given.
constexpr qint64 kCollateWorkPerLine = 8;

// The lines' indices in ascending (or descending) order of the locale's
// collation without regard to case; lines that compare equal keep their
// order, in both directions. Nothing when the run was stopped.
std::optional<std::vector<qsizetype>> CollatedOrder(std::span<const QStringView> lines, bool descending,
                                                    const TCollateOptions& options);
// The indices, in ascending order, of the lines that stay when every line
// equal (without regard to case) to an earlier one goes. Nothing when the
// run was stopped.
std::optional<std::vector<qsizetype>> DistinctLines(std::span<const QStringView> lines,
                                                    const TCollateOptions& options);

// The same on a list, in the order of a collator's locale (its case and
// other settings aside; the C locale collates as the root locale).

// The comparison of the descending sort: 1 when the entry at index1 sorts
// before the one at index2 without regard to case, 0 when they are equal so,
// -1 when it sorts after; a list sorted by it runs from the last line down to
// the first.
int CompareLinesDescending(const QStringList& list, qsizetype index1, qsizetype index2, const QCollator& collator);
void SortLinesAscending(QStringList& lines, const QCollator& collator);
void SortLinesDescending(QStringList& lines, const QCollator& collator);
// Removes every line equal (without regard to case) to an earlier line; the
// first of equal lines stays where it was. Returns how many were removed.
qsizetype RemoveDuplicateLines(QStringList& lines, const QCollator& collator);
