#pragma once

#include <QString>

#include <cstdint>

// The file version of this build: four 16-bit parts packed into 64 bits, the
// major part in the highest bits. There is no version resource on Linux; the
// version is compiled in from the project version.
uint64_t ReadFileVersion();
// "a.b.c.d", each part in full decimal.
QString FormatFileVersion(uint64_t version);
// The running build's version as text; "0.0.0.0" when the build names none.
QString GetExeVersionString();
