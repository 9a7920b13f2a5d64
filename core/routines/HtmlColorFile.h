#pragma once

// The HTML colour file of the data folder (Templates/HTMLColors.csv), as the
// main window's colour table and the lookup table both show it: one colour a
// line, a name, a comma and a value.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct THtmlColorRow
{
    bool Empty = true; // a line empty after trimming: an empty row
    QString Name; // the text before the first comma, trimmed, without '"'
    QString Value; // the text after it, trimmed
    uint32_t Color = 0; // HtmlToColor of the value ($00BBGGRR)
};

// One row a line, in order.
QList<THtmlColorRow> ParseHtmlColorLines(const QStringList& lines);

// The file's rows; nullopt when it does not exist or cannot be read.
std::optional<QList<THtmlColorRow>> ReadHtmlColorFile(const QString& fileName);

// The colour's text as settings show colours: the name of a colour constant
// when one matches ("clRed"), else "$" and eight hexadecimal digits.
QString ColorToString(uint32_t color);
