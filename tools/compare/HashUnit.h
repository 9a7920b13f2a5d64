#pragma once
// Line hashes for the document compare: every line is reduced to the CRC-32
// that zlib, ISO 3309 and IEEE 802.3 define, and only the hashes are compared.

#include <QStringView>

#include <cstdint>

// The CRC-32 of the bytes; 0 for no bytes.
std::uint32_t BufferCRC32(const void* data, qsizetype length);

// The CRC-32 of a line's UTF-8 form. The compare keeps lines in Unicode: two
// lines that differ only in characters an 8-bit code page cannot hold still
// hash differently. ignoreBlanks drops every tab and space first, ignoreCase
// then compares the lower-case form. An empty line gives 0.
std::uint32_t LineCRC32(QStringView text, bool ignoreCase, bool ignoreBlanks);
