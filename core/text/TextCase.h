#pragma once

// Changing the letter case of a text, by the rules of a locale.

#include <QByteArray>
#include <QString>
#include <QStringView>

enum class TCaseChange { Upper, Lower, Invert, Capitalize };

// The text with its case changed by the full case mappings of the locale (an
// ICU locale id, "" the root locale): in context, so that a Greek capital
// sigma at a word's end lowers to the final form, and one character may
// become several ("ß" in upper case is "SS"), so the length may change.
// Invert lowers what is upper case and raises what is lower case. Capitalize
// raises the first character and every character after white space (a
// blank, a tab, a line break) to its title case and lowers the rest, so that
// every line of a text starts with a capital.
QString ChangeTextCase(QStringView text, TCaseChange change, const QByteArray& locale);

// The same, but for the unaccented Latin letters a to z and A to Z only, one
// for one: every other character stays as it is.
QString ChangeAsciiCase(QStringView text, TCaseChange change);
