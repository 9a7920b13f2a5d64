#pragma once
// The inline format codes of the memo's text. With StaticFormat on, each of
// these characters toggles its style from where it stands on, across
// paragraph breaks; the style bits are those of the highlighter runs.

#include <QStringView>

#include <cstdint>

constexpr char16_t pfcItalic = 1;
constexpr char16_t pfcBold = 2;
constexpr char16_t pfcHighlight = 3;
constexpr char16_t pfcAltFont = 4;
constexpr char16_t pfcUnderline = 21;

// The style bit a code toggles ($01 bold, $02 italic, $04 underline, $10
// highlight, $20 alternative font); 0 for any other character.
constexpr std::uint8_t PlusFormatBit(char16_t c)
{
    switch (c) {
    case pfcBold:
        return 0x01;
    case pfcItalic:
        return 0x02;
    case pfcUnderline:
        return 0x04;
    case pfcHighlight:
        return 0x10;
    case pfcAltFont:
        return 0x20;
    default:
        return 0;
    }
}

constexpr bool PlusIsFormatCode(char16_t c)
{
    return PlusFormatBit(c) != 0;
}

// The code of a format as the editors number them: 0 bold, 1 italic,
// 2 underline, 3 highlight, 4 alternative font; 0 for another number.
constexpr char16_t PlusFormatCode(int format)
{
    constexpr char16_t codes[] = {pfcBold, pfcItalic, pfcUnderline, pfcHighlight, pfcAltFont};
    return format >= 0 && format < 5 ? codes[format] : 0;
}

// The style bits toggled an odd number of times in text: the XOR of the bits
// of its codes. Text is mostly printable, so four units at a time are ruled
// out with one test and only groups holding a control character are looked at.
std::uint8_t PlusCodeParity(const char16_t* text, qsizetype length);

inline std::uint8_t PlusCodeParity(QStringView text)
{
    return PlusCodeParity(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}
