#pragma once

#include "core/constants/BrnConstU.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Byte-level search over a buffer of 8-bit characters: the search in files
// runs it over each file's bytes, and the ANSI editor's bracket matching over
// an 8-bit copy of its text. A multi-byte character counts as several bytes.
//
// Buffers and patterns always come with their lengths: nothing here reads up
// to a terminating zero, so a buffer without one is never over-read.

// The lower-case mapping of every byte, for case-insensitive comparison.
using TFoldTable = std::array<uint8_t, 256>;

// Windows-1252: A-Z, the accented capitals $C0-$DE (not $D7) and $8A, $8C,
// $8E, $9F to their small letters. The buffer search folds with it by default,
// whatever the ANSI code page.
const TFoldTable& Fold1252();
// ASCII letters only, for bytes of a multi-byte encoding such as UTF-8.
const TFoldTable& FoldAscii();

// Turns the bytes of a hit's line into text.
using TLineDecoder = QString (*)(QByteArrayView line);
// Through the ANSI code page (the default).
QString DecodeAnsiLine(QByteArrayView line);

// Finds the pattern in the buffer. Forward when start <= end: candidate
// positions start, start + 1, ... end (positions where the whole pattern fits);
// backward when start > end: start, start - 1, ... end.
//
// ignoreCase compares folded bytes; wholeWord skips a match with an ASCII
// letter directly before or after it (digits, "_" and bytes above $7F are not
// word characters). Both apply in either direction.
//
// The hit's Offset is the match's 0-based byte position. Its LineText is the
// line holding the match, without its line break, decoded by decode: trimmed
// of blanks and control characters for a case-insensitive search, untouched
// for a case-sensitive one, and empty for a backward search, whose callers
// want the position only.
//
// Nothing when the pattern or the buffer is empty or begins with a zero byte,
// or when there is no match.
std::optional<TSearchResults> SearchBuffer(std::span<const uint8_t> pattern, std::span<const uint8_t> buffer,
                                           bool ignoreCase, bool wholeWord, int64_t start, int64_t end,
                                           const TFoldTable& fold = Fold1252(),
                                           TLineDecoder decode = &DecodeAnsiLine);

// The same over byte arrays.
std::optional<TSearchResults> SearchBuffer(QByteArrayView pattern, QByteArrayView buffer, bool ignoreCase,
                                           bool wholeWord, int64_t start, int64_t end,
                                           const TFoldTable& fold = Fold1252(),
                                           TLineDecoder decode = &DecodeAnsiLine);

// The text of the line that holds the offset, without its line break: it
// starts after the nearest CR or LF before the offset and ends at the first CR
// or LF from the offset on. Empty for an empty buffer or an offset outside it
// (the end of the buffer belongs to the last line).
QString GetLineAtOffset(std::span<const uint8_t> buffer, int64_t offset, TLineDecoder decode = &DecodeAnsiLine);
QString GetLineAtOffset(QByteArrayView buffer, int64_t offset, TLineDecoder decode = &DecodeAnsiLine);
