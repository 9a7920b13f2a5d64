/*
 * Renders dates and times through Qt's C locale, so the user's regional settings do not affect the
 * text.
 */
#include "core/text/DateTimeFormat.h"

#include <QLocale>

QString FormatDateTime(const QDateTime& value, const char* pattern)
{
    return QLocale::c().toString(value, QString::fromLatin1(pattern));
}

QString FormatDefaultDateTime(const QDateTime& value)
{
    const QString date = QLocale::c().toString(value.date(), QString::fromLatin1(OvDateTimeFormat::ShortDate));
    // 5 March 2024 at 09:07 gives "05/03/2024 09:07:00", at midnight just "05/03/2024".
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + QLocale::c().toString(value.time(), QString::fromLatin1(OvDateTimeFormat::LongTime));
}

QString FormatDebugTime(const QTime& value)
{
    return QLocale::c().toString(value, QString::fromLatin1(OvDateTimeFormat::DebugTime));
}
