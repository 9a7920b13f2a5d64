/*
 * Formats a date and time from a letter pattern, using a fixed set of separators, patterns and
 * Hebrew names. FormatDateTimeText hands the pattern to a writer that scans it left to right and
 * appends to one output string. Letters that stand for a whole format make the writer call itself
 * with a pattern from the settings, and that text lands in the same output.
 */
#include "core/text/FormatSettings.h"

namespace {

TFormatSettings MakeFormatSettings()
{
    TFormatSettings s;
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    // The patterns here use the writer's letters, not Qt's: minutes are "nn", and "mm" is the
    // month unless it follows an hour. Each "/" and ":" is replaced by the separator set above.
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd dd mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    // Hebrew, as written in Israel; the months of the Gregorian calendar.
    s.ShortMonthNames = {QStringLiteral("ינו"), QStringLiteral("פבר"), QStringLiteral("מרץ"),
                         QStringLiteral("אפר"), QStringLiteral("מאי"), QStringLiteral("יונ"),
                         QStringLiteral("יול"), QStringLiteral("אוג"), QStringLiteral("ספט"),
                         QStringLiteral("אוק"), QStringLiteral("נוב"), QStringLiteral("דצמ")};
    s.LongMonthNames = {QStringLiteral("ינואר"),  QStringLiteral("פברואר"), QStringLiteral("מרץ"),
                        QStringLiteral("אפריל"),  QStringLiteral("מאי"),    QStringLiteral("יוני"),
                        QStringLiteral("יולי"),   QStringLiteral("אוגוסט"), QStringLiteral("ספטמבר"),
                        QStringLiteral("אוקטובר"), QStringLiteral("נובמבר"), QStringLiteral("דצמבר")};
    // Both day lists start with Sunday, because the writer looks them up by dayOfWeek() % 7, and
    // Qt numbers Monday 1 to Sunday 7. Sunday becomes index 0; reordering the names would shift
    // every day.
    s.ShortDayNames = {QStringLiteral("יום א"), QStringLiteral("יום ב"), QStringLiteral("יום ג"),
                       QStringLiteral("יום ד"), QStringLiteral("יום ה"), QStringLiteral("יום ו"),
                       QStringLiteral("שבת")};
    s.LongDayNames = {QStringLiteral("יום ראשון"), QStringLiteral("יום שני"),
                      QStringLiteral("יום שלישי"), QStringLiteral("יום רביעי"),
                      QStringLiteral("יום חמישי"), QStringLiteral("יום שישי"),
                      QStringLiteral("שבת")};
    return s;
}

// Pads with zeros up to the given width but does not cut longer numbers: 5 in two digits is "05",
// 12 in one digit is "12".
QString Number(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Whether an am/pm part follows: the hour then counts 1 to 12.
bool TwelveHour(QStringView rest)
{
    return rest.contains(u"am/pm", Qt::CaseInsensitive) || rest.contains(u"a/p", Qt::CaseInsensitive) ||
           rest.contains(u"ampm", Qt::CaseInsensitive);
}

class TDateTimeWriter
{
public:
    TDateTimeWriter(const QDateTime& value, const TFormatSettings& settings)
        : m_date(value.date()), m_time(value.time()), m_settings(settings)
    {
    }

    // Appends the text of the pattern to m_out. depth counts the nested calls made for c, ddddd,
    // dddddd and t, and the limit keeps a settings pattern that refers to itself from recursing
    // without end.
    void Write(const QString& pattern, int depth)
    {
        // The settings' own patterns hold none of the letters that nest.
        if (depth > 2)
            return;
        // The last format letter handled in this call, which decides whether "m" means minutes or
        // month. Quoted text, separators, am/pm marks and plain characters leave it alone, so in
        // "hh:mm" the "h" is still remembered after the colon.
        QChar lastLetter;
        qsizetype i = 0;
        const qsizetype n = pattern.size();
        while (i < n) {
            const QChar c = pattern[i];
            const QChar letter = c.toLower();
            if (c == u'\'' || c == u'"') {
                // Quoted text is copied without its quotes. With no closing quote it runs to the
                // end of the pattern, and i then lands past n, which ends the loop.
                const qsizetype end = pattern.indexOf(c, i + 1);
                const qsizetype stop = end < 0 ? n : end;
                m_out += pattern.mid(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            if (letter == u'a') {
                const QStringView rest = QStringView(pattern).mid(i);
                // The mark is cut from the pattern itself, so its case is kept: "AM/PM" gives "AM"
                // or "PM", "am/pm" gives "am" or "pm". The "ampm" form takes its text from the
                // settings instead.
                if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                    const QStringView part = m_time.hour() < 12 ? rest.mid(0, 2) : rest.mid(3, 2);
                    m_out += part.toString();
                    i += 5;
                } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                    m_out += (m_time.hour() < 12 ? rest.mid(0, 1) : rest.mid(2, 1)).toString();
                    i += 3;
                } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                    m_out += m_time.hour() < 12 ? m_settings.TimeAMString : m_settings.TimePMString;
                    i += 4;
                } else {
                    m_out += c;
                    ++i;
                }
                continue;
            }
            if (c == u'/') {
                m_out += m_settings.DateSeparator;
                ++i;
                continue;
            }
            if (c == u':') {
                m_out += m_settings.TimeSeparator;
                ++i;
                continue;
            }
            if (!QStringLiteral("cdmyhnszt").contains(letter)) {
                m_out += c;
                ++i;
                continue;
            }
            // A run of one letter is a single field whose length picks the form; case is ignored,
            // so "Dd" counts as two.
            qsizetype count = 1;
            while (i + count < n && pattern[i + count].toLower() == letter)
                ++count;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const int hour12 = m_time.hour() % 12 == 0 ? 12 : m_time.hour() % 12;
            switch (letter.unicode()) {
            case u'c':
                Write(m_settings.ShortDateFormat, depth + 1);
                if (m_time != QTime(0, 0)) {
                    m_out += u' ';
                    Write(m_settings.LongTimeFormat, depth + 1);
                }
                break;
            case u'd':
                if (count <= 2)
                    m_out += Number(m_date.day(), int(count));
                else if (count == 3)
                    m_out += m_settings.ShortDayNames[size_t(m_date.dayOfWeek() % 7)];
                else if (count == 4)
                    m_out += m_settings.LongDayNames[size_t(m_date.dayOfWeek() % 7)];
                else if (count == 5)
                    Write(m_settings.ShortDateFormat, depth + 1);
                else
                    Write(m_settings.LongDateFormat, depth + 1);
                break;
            case u'm':
                // "hh:mm" gives minutes, while in "hh:nn mm" the last letter is "n", so "mm" is
                // the month. Three or more letters give a month name even after an hour.
                if (lastLetter == u'h' && count <= 2)
                    m_out += Number(m_time.minute(), int(count));
                else if (count <= 2)
                    m_out += Number(m_date.month(), int(count));
                else if (count == 3)
                    m_out += m_settings.ShortMonthNames[size_t(m_date.month() - 1)];
                else
                    m_out += m_settings.LongMonthNames[size_t(m_date.month() - 1)];
                break;
            case u'y':
                // One or two letters give 24 for 2024, three or more give 2024.
                m_out += count <= 2 ? Number(m_date.year() % 100, 2) : Number(m_date.year(), 4);
                break;
            case u'h': {
                // Looks only at what follows the hour, so an am/pm mark placed before it leaves
                // the hour on the 24-hour clock.
                const bool twelve = TwelveHour(QStringView(pattern).mid(i + count));
                m_out += Number(twelve ? hour12 : m_time.hour(), count >= 2 ? 2 : 1);
                break;
            }
            case u'n':
                m_out += Number(m_time.minute(), count >= 2 ? 2 : 1);
                break;
            case u's':
                m_out += Number(m_time.second(), count >= 2 ? 2 : 1);
                break;
            case u'z':
                // 7 ms is "7" for "z" and "007" for a longer run.
                m_out += Number(m_time.msec(), count >= 2 ? 3 : 1);
                break;
            case u't':
                Write(count >= 2 ? m_settings.LongTimeFormat : m_settings.ShortTimeFormat, depth + 1);
                break;
            default:
                break;
            }
            lastLetter = letter;
            i += count;
        }
    }

    QString Text() const { return m_out; }

private:
    QDate m_date;
    QTime m_time;
    // Held by reference, so the settings must outlive the writer.
    const TFormatSettings& m_settings;
    QString m_out;
};

} // namespace

const TFormatSettings& FormatSettings()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // between calls.
    static const TFormatSettings settings = MakeFormatSettings();
    return settings;
}

QString FormatDateTimeText(const QString& pattern, const QDateTime& value, const TFormatSettings& settings)
{
    // The output accumulates in the writer, so each call needs a new one.
    TDateTimeWriter writer(value, settings);
    writer.Write(pattern, 0);
    return writer.Text();
}
