#pragma once

// What the editor display commands share with the rest of the program.

#include <QString>

// The family the editor asks for to show an information file: "Terminal".
// Where no such font is installed the name stands for the system's
// fixed-width family, so the name the program keeps stays "Terminal".
QString TerminalFontFamily();
