#pragma once

// Base64 with the standard alphabet and "=" filling, without line breaks.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

// Writes 4 * ((count + 2) / 3) characters and returns that length. Char is
// char (Latin-1 text) or char16_t (UTF-16 text).
template <typename Char>
std::size_t Base64EncodeBuffer(const void* input, Char* output, std::size_t count);
QByteArray Base64Encode(QByteArrayView input);

// Decodes whole groups of four characters; a shorter rest at the end is
// ignored. Blanks, tabs and line breaks are skipped wherever they stand; any
// other character outside the alphabet, a "=" before the third place of a
// group, a "=" in the third place not followed by another, or anything after a
// group that ends with "=" raises EDCP_cipher "Invalid Base64 text" (such text
// is damaged, and decoding it anyway would hide that). output has room for
// (count / 4) * 3 bytes; returns the number of bytes written. Char is char or
// char16_t; a UTF-16 unit beyond ASCII is outside the alphabet.
template <typename Char>
std::size_t Base64DecodeBuffer(const Char* input, void* output, std::size_t count);
QByteArray Base64Decode(QByteArrayView input);
