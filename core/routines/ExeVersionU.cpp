/*
 * Packs four version numbers into 64 bits, major highest, and prints them dotted.
 */
#include "core/routines/ExeVersionU.h"

#include "OvVersion.h"

uint64_t ReadFileVersion()
{
    return (uint64_t(OV_VERSION_MAJOR & 0xFFFF) << 48) | (uint64_t(OV_VERSION_MINOR & 0xFFFF) << 32)
         | (uint64_t(OV_VERSION_PATCH & 0xFFFF) << 16) | uint64_t(OV_VERSION_TWEAK & 0xFFFF);
}

QString FormatFileVersion(uint64_t version)
{
    // For 0x0001000200030004, shifting by 32 leaves 0x00010002 and the mask keeps 2; the whole
    // gives 1.2.3.4.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(version >> 48) & 0xFFFF)
        .arg(unsigned(version >> 32) & 0xFFFF)
        .arg(unsigned(version >> 16) & 0xFFFF)
        .arg(unsigned(version) & 0xFFFF);
}

QString GetExeVersionString() { return FormatFileVersion(ReadFileVersion()); }
