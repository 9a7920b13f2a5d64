#pragma once

// What the editor display commands read from elsewhere.

#include <QString>

// The font the font selector shows: the font name and size commands give
// the editor this font. The selector registers itself while it exists.
class IFontSelectorChoice
{
public:
    virtual ~IFontSelectorChoice() = default;
    virtual QString FontName() const = 0;
    virtual int FontSize() const = 0;
};

// The font selector while there is one, else nullptr.
extern IFontSelectorChoice* FontSelectorChoice;

// The family the editor asks for to show an information file: "Terminal".
// Where no such font is installed the name stands for the system's
// fixed-width family, so the name the program keeps stays "Terminal".
QString TerminalFontFamily();
