#pragma once
// The colour values the program keeps and stores: a TColor is $00BBGGRR for an
// RGB value, and a value with the high byte $FF names a system colour, which
// the palette of the moment resolves. clNone and clDefault stand for "no
// colour". Header only and free of Qt, so settings code uses the same names.

#include <cstdint>

using TColor = std::int32_t;

constexpr TColor MakeColor(std::uint32_t value)
{
    return TColor(value);
}

constexpr TColor clScrollBar = MakeColor(0xFF000000u);
constexpr TColor clBackground = MakeColor(0xFF000001u);
constexpr TColor clActiveCaption = MakeColor(0xFF000002u);
constexpr TColor clInactiveCaption = MakeColor(0xFF000003u);
constexpr TColor clMenu = MakeColor(0xFF000004u);
constexpr TColor clWindow = MakeColor(0xFF000005u);
constexpr TColor clWindowFrame = MakeColor(0xFF000006u);
constexpr TColor clMenuText = MakeColor(0xFF000007u);
constexpr TColor clWindowText = MakeColor(0xFF000008u);
constexpr TColor clCaptionText = MakeColor(0xFF000009u);
constexpr TColor clActiveBorder = MakeColor(0xFF00000Au);
constexpr TColor clInactiveBorder = MakeColor(0xFF00000Bu);
constexpr TColor clAppWorkSpace = MakeColor(0xFF00000Cu);
constexpr TColor clHighlight = MakeColor(0xFF00000Du);
constexpr TColor clHighlightText = MakeColor(0xFF00000Eu);
constexpr TColor clBtnFace = MakeColor(0xFF00000Fu);
constexpr TColor clBtnShadow = MakeColor(0xFF000010u);
constexpr TColor clGrayText = MakeColor(0xFF000011u);
constexpr TColor clBtnText = MakeColor(0xFF000012u);
constexpr TColor clInactiveCaptionText = MakeColor(0xFF000013u);
constexpr TColor clBtnHighlight = MakeColor(0xFF000014u);
constexpr TColor cl3DDkShadow = MakeColor(0xFF000015u);
constexpr TColor cl3DLight = MakeColor(0xFF000016u);
constexpr TColor clInfoText = MakeColor(0xFF000017u);
constexpr TColor clInfoBk = MakeColor(0xFF000018u);
constexpr TColor clHotLight = MakeColor(0xFF00001Au);
constexpr TColor clGradientActiveCaption = MakeColor(0xFF00001Bu);
constexpr TColor clGradientInactiveCaption = MakeColor(0xFF00001Cu);
constexpr TColor clMenuHighlight = MakeColor(0xFF00001Du);
constexpr TColor clMenuBar = MakeColor(0xFF00001Eu);

constexpr TColor clNone = MakeColor(0x1FFFFFFFu);
constexpr TColor clDefault = MakeColor(0x20000000u);

constexpr TColor clBlack = MakeColor(0x000000u);
constexpr TColor clMaroon = MakeColor(0x000080u);
constexpr TColor clGreen = MakeColor(0x008000u);
constexpr TColor clOlive = MakeColor(0x008080u);
constexpr TColor clNavy = MakeColor(0x800000u);
constexpr TColor clPurple = MakeColor(0x800080u);
constexpr TColor clTeal = MakeColor(0x808000u);
constexpr TColor clGray = MakeColor(0x808080u);
constexpr TColor clSilver = MakeColor(0xC0C0C0u);
constexpr TColor clRed = MakeColor(0x0000FFu);
constexpr TColor clLime = MakeColor(0x00FF00u);
constexpr TColor clYellow = MakeColor(0x00FFFFu);
constexpr TColor clBlue = MakeColor(0xFF0000u);
constexpr TColor clFuchsia = MakeColor(0xFF00FFu);
constexpr TColor clAqua = MakeColor(0xFFFF00u);
constexpr TColor clWhite = MakeColor(0xFFFFFFu);
constexpr TColor clMoneyGreen = MakeColor(0xC0DCC0u);
constexpr TColor clSkyBlue = MakeColor(0xF0CAA6u);
constexpr TColor clCream = MakeColor(0xF0FBFFu);
constexpr TColor clMedGray = MakeColor(0xA4A0A0u);

// A system colour: $FF000000 plus its index, or $80000000 plus its index as
// syntax definitions write it.
constexpr bool IsSystemColor(TColor color)
{
    const std::uint32_t high = std::uint32_t(color) & 0xFF000000u;
    return high == 0xFF000000u || high == 0x80000000u;
}

constexpr std::uint32_t SystemColorIndex(TColor color)
{
    return std::uint32_t(color) & 0xFFFFFFu;
}
