#pragma once
// Colours as the program keeps them (ColorValues.h) and as Qt paints them.

#include "platform/ui/ColorValues.h"

#include <QColor>
#include <QPalette>

// The colour to paint with: RGB values as they are, system colours from the
// palette (the application's when none is given). clNone, clDefault, -1 and
// unknown system colours give an invalid QColor: paint nothing.
QColor ColorToQColor(TColor color);
QColor ColorToQColor(TColor color, const QPalette& palette);

// The RGB value of a colour: system colours resolved; others as given.
TColor ColorToRGB(TColor color);

// $00BBGGRR of a QColor (alpha dropped); clNone for an invalid one.
TColor QColorToColor(const QColor& color);

// Black or white, whichever stands out more from the background (relative
// luminance as the web's contrast rules weigh it): a name written in white
// on "azure" or "ivory" cannot be read.
QColor ReadableTextColour(const QColor& background);
