#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include <array>

// The rules by which the program turns dates, times and numbers into text
// for the user (the inserted date and time among them). They are one fixed
// set, the program's own, never the machine's locale: separators, patterns
// and the Hebrew names of the months and days, so that a document gets the
// same text on every machine. The process locale is left alone.
struct TFormatSettings
{
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    // Patterns in the letters FormatDateTimeText reads.
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames; // January first
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;
};

// The program's one set.
const TFormatSettings& FormatSettings();

// The date and time in a pattern. Letters, in either case:
//   c       short date, then the long time unless it is exactly midnight
//   d dd    day of the month, without and with a leading zero
//   ddd     short day name          dddd    long day name
//   ddddd   short date              dddddd  long date
//   m mm    month, or the minute right after an hour (h or hh)
//   mmm     short month name        mmmm    long month name
//   yy      two-digit year          yyyy    four-digit year
//   h hh    hour (0-23, or 1-12 with an am/pm part)
//   n nn    minute                  s ss    second
//   z zzz   millisecond             t tt    short and long time
//   am/pm   "am" or "pm", a/p "a" or "p", in the pattern's own case
//   ampm    the settings' morning or afternoon text
//   /  :    the date and the time separator
// Text in single or double quotes, and any other character, is copied.
QString FormatDateTimeText(const QString& pattern, const QDateTime& value,
                           const TFormatSettings& settings = FormatSettings());
