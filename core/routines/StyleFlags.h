#pragma once

#include <cstdint>

// Header only: the syntax-definition library packs its styles with these
// without linking the rest of the core services.

// Style flags, packed the way the highlighter framework takes them.

// The extended font-style set: bold $01, italic $02, underline $04, the fourth
// flag $10, the alternate font $20.
inline uint8_t MakeFontStyles(bool bold, bool italic, bool underline, bool fourth, bool altFont)
{
    return uint8_t((bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (underline ? 0x04 : 0) | (fourth ? 0x10 : 0) |
                   (altFont ? 0x20 : 0));
}

// The style set of keyword and start-stop lists: $01, $02, $04, $08, $10.
inline uint8_t MakeKeywordStyles(bool first, bool second, bool third, bool fourth, bool fifth)
{
    return uint8_t((first ? 0x01 : 0) | (second ? 0x02 : 0) | (third ? 0x04 : 0) | (fourth ? 0x08 : 0) |
                   (fifth ? 0x10 : 0));
}
inline uint8_t MakeKeywordStylesAnsi(bool first, bool second, bool third, bool fourth, bool fifth)
{
    return MakeKeywordStyles(first, second, third, fourth, fifth);
}

// The start-stop options: the first flag $01, the second $03 (it includes the
// first), the third $04.
inline uint8_t MakeStartStopOptions(bool parStop, bool delStop, bool collapsible)
{
    return uint8_t((parStop ? 0x01 : 0) | (delStop ? 0x03 : 0) | (collapsible ? 0x04 : 0));
}
inline uint8_t MakeStartStopOptionsAnsi(bool parStop, bool delStop, bool collapsible)
{
    return MakeStartStopOptions(parStop, delStop, collapsible);
}
