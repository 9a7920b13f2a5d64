#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

// The program's fixed date and time formats. They never follow the locale, so
// that log files, bookmark files and file names read the same on every machine.
namespace OvDateTimeFormat {

inline constexpr const char* ShortDate = "dd/MM/yyyy";
inline constexpr const char* LongTime = "HH:mm:ss";
// A debug-log line: hours, minutes, seconds and milliseconds, 12 characters.
inline constexpr const char* DebugTime = "HH:mm:ss:zzz";
// Dates kept in the bookmark files.
inline constexpr const char* BookmarkDate = "ddMMyyyy";

} // namespace OvDateTimeFormat

// The default date-time text: the short date, a blank and the long time; the
// time is left out when it is exactly midnight.
QString FormatDefaultDateTime(const QDateTime& value);

// The time as a debug-log line starts with it.
QString FormatDebugTime(const QTime& value);

// Any of the formats above (or another pattern) in the C locale.
QString FormatDateTime(const QDateTime& value, const char* pattern);
