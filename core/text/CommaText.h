#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Comma text: a list of strings as one line, the form in which settings and
// data files keep their lists (document classes, class members, completion
// triggers, search histories).
//
// Written: the items joined by ","; an item holding a blank, a control
// character, "," or '"' is put in double quotes with inner quotes doubled; a
// list of one empty item is written "" so that it differs from an empty list.
//
// Read: outside quotes, blanks and control characters separate items as ","
// does (blanks after a "," only end it); ",," gives an empty item and a
// trailing "," one more; a quoted item keeps its blanks and commas, "" inside
// it is one quote, and a quote that is never closed runs to the end.

QString ToCommaText(const QStringList& items);
QStringList FromCommaText(QStringView text);
