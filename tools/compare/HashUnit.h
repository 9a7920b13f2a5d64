#pragma once
// Line hashes for the document compare: every line is reduced to the CRC-32
// that zlib, ISO 3309 and IEEE 802.3 define. A hash only tells lines apart:
// two different lines can share one (about 200 pairs between two files of a
// million different lines each), so the lines whose hashes agree are
// compared by their text before they count as the same (NumberLines).

#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

// The CRC-32 of the bytes; 0 for no bytes.
std::uint32_t BufferCRC32(const void* data, qsizetype length);

// The CRC-32 of a line's UTF-8 form. The compare keeps lines in Unicode: two
// lines that differ only in characters an 8-bit code page cannot hold still
// hash differently. ignoreBlanks drops every tab and space first, ignoreCase
// then compares the lower-case form. An empty line gives 0.
std::uint32_t LineCRC32(QStringView text, bool ignoreCase, bool ignoreBlanks);

// Whether two lines are the same under the options LineCRC32 takes: the
// forms it hashes are equal.
bool SameLine(QStringView a, QStringView b, bool ignoreCase, bool ignoreBlanks);

// A line's hash for NumberLines. Lines that are the same under the options
// must hash alike; different lines may.
using TLineHashFunction = std::function<std::uint32_t(QStringView)>;

// The text a part of the compare's work takes on, at most, for each line it
// may hold: long lines make parts of fewer lines.
inline constexpr qsizetype kComparePartUnitsALine = 64;

struct TNumberedLines
{
    std::vector<std::uint32_t> Left;
    std::vector<std::uint32_t> Right;
    bool Stopped = false;
};
// The lines of both sides numbered so that two lines get one number exactly
// when they are the same under the options (SameLine): the difference search
// compares the numbers. Lines are told apart by their hashes, and those whose
// hashes agree by their text. Without a hash function, LineCRC32 with the
// options.
// Given carryOn, the lines are hashed and numbered partLines at a time (and
// hashed no more than kComparePartUnitsALine units a line of the part), and
// carryOn is asked after each part (the compare lets the events run there):
// false stops the numbering, which then comes back Stopped.
TNumberedLines NumberLines(const QStringList& left, const QStringList& right, bool ignoreCase, bool ignoreBlanks,
                           const TLineHashFunction& hash = {}, const std::function<bool()>& carryOn = {},
                           qsizetype partLines = 4096);
