// The program's fixed date, time and number formats, whatever the machine's
// locale.

#include "core/text/FormatSettings.h"

#include <gtest/gtest.h>

#include <QLocale>

// Pins down the fixed format settings and the text that date patterns produce from them. The first
// test reads the separators, patterns and Hebrew names straight from the settings; the second
// formats one moment through a table of patterns under a German default locale. Name lists start
// at 0 with January and Sunday.
TEST(FormatSettings, TheFixedSetOfSeparatorsPatternsAndNames)
{
    const TFormatSettings& s = FormatSettings();
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.TimeSeparator, u':');
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    EXPECT_EQ(s.ShortDateFormat, u"dd/mm/yyyy");
    EXPECT_EQ(s.LongTimeFormat, u"hh:nn:ss");
    EXPECT_EQ(s.LongMonthNames[0], u"ינואר");
    EXPECT_EQ(s.ShortMonthNames[11], u"דצמ");
    EXPECT_EQ(s.LongDayNames[0], u"יום ראשון");
    EXPECT_EQ(s.ShortDayNames[6], u"שבת");
    for (const QString& name : s.ShortMonthNames)
        EXPECT_FALSE(name.isEmpty());
    for (const QString& name : s.LongDayNames)
        EXPECT_FALSE(name.isEmpty());
}

TEST(FormatSettings, OneMomentThroughEachPattern)
{
    // A Sunday afternoon; the machine's locale plays no part.
    const QLocale previous;
    // German would write dots between the date parts and its own day names, so any use of the
    // default locale shows up in the rows below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 45 milliseconds tell the two forms apart: "zzz" pads to 045, "z" gives 45.
    const QDateTime moment(QDate(2024, 1, 7), QTime(14, 7, 9, 45));
    struct TRow
    {
        const char* Pattern;
        QString Text;
    };
    const TRow rows[] = {
        {"dd/mm/yyyy", QStringLiteral("07/01/2024")},
        {"d/m/yy", QStringLiteral("7/1/24")},
        {"ddddd", QStringLiteral("07/01/2024")},
        {"dddddd", QStringLiteral("יום ראשון 07 ינואר 2024")},
        // The inserted long date, with its trailing blank.
        {"ddd, mmm d, yyyy ", QStringLiteral("יום א, ינו 7, 2024 ")},
        {"dddd mmmm", QStringLiteral("יום ראשון ינואר")},
        {"hh:nn:ss", QStringLiteral("14:07:09")},
        {"t", QStringLiteral("14:07")},
        {"tt", QStringLiteral("14:07:09")},
        // m right after an hour is the minute, even past a separator.
        {"h:mm", QStringLiteral("14:07")},
        {"hh mmm", QStringLiteral("14 ינו")},
        {"hh:nn:ss.zzz", QStringLiteral("14:07:09.045")},
        {"HH:NN z", QStringLiteral("14:07 45")},
        {"h am/pm", QStringLiteral("2 pm")},
        {"hh AM/PM", QStringLiteral("02 PM")},
        {"h a/p", QStringLiteral("2 p")},
        {"h ampm", QStringLiteral("2 PM")},
        {"c", QStringLiteral("07/01/2024 14:07:09")},
        {"'Day' d \"of m\" m", QStringLiteral("Day 7 of m 1")},
        {"yyyy-mm-dd", QStringLiteral("2024-01-07")},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(FormatDateTimeText(QString::fromUtf8(row.Pattern), moment), row.Text) << row.Pattern;

    // At exactly midnight "c" leaves the time off and gives the date alone.
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("c"), QDateTime(QDate(2024, 1, 7), QTime(0, 0))),
              QStringLiteral("07/01/2024"));
    // On the 12-hour clock hour 0 is written as 12 am, and hour 12 below as 12 pm, not 0 pm.
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("h:nn am/pm"), QDateTime(QDate(2024, 1, 7), QTime(0, 30))),
              QStringLiteral("12:30 am"));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("h am/pm"), QDateTime(QDate(2024, 1, 7), QTime(12, 0))),
              QStringLiteral("12 pm"));
    // The default locale belongs to the whole process, so later tests would otherwise run under
    // German.
    QLocale::setDefault(previous);
}
