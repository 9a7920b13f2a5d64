#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

// The HTML colour names: the 140 keywords of the HTML 4 / CSS named-colour set
// in alphabetical order, "aliceblue" to "yellowgreen". Only "lightgrey" is
// spelled with an e; the later CSS additions are not in it.
struct RColor
{
    const char* Name; // lower case
    uint32_t Value; // $RRGGBB
};

std::span<const RColor> HtmlColors();

// The colour of a name that equals an entry exactly, as the editor keeps
// colours (red in the low byte, $00BBGGRR); 0 when there is no such name.
uint32_t HtmlColorNameToColor(QStringView name);

// "#RRGGBB" or the six hexadecimal digits alone, as a $00BBGGRR colour; any
// other text is looked up, lower-cased, as a colour name (0 when unknown).
uint32_t HtmlToColor(QStringView text);
