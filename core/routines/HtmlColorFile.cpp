/*
 * Turns lines of colour definitions into rows, and colour numbers into settings text. The file
 * reader only decodes UTF-8 and unifies line ends before handing the lines to the parser, which
 * leaves the meaning of a value to HtmlToColor. A blank line still yields a row, so row positions
 * match line positions.
 */
#include "core/routines/HtmlColorFile.h"

#include "core/routines/HtmlColors.h"

#include <QFile>

QList<THtmlColorRow> ParseHtmlColorLines(const QStringList& lines)
{
    QList<THtmlColorRow> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        THtmlColorRow row;
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            row.Empty = false;
            const qsizetype comma = trimmed.indexOf(u',');
            // Only the first comma splits, so a value may hold further commas; without one the
            // whole line is the name. Trimming comes before the quotes go, so blanks inside the
            // quotes stay.
            row.Name = (comma < 0 ? trimmed : trimmed.left(comma)).trimmed().remove(u'"');
            row.Value = comma < 0 ? QString() : trimmed.mid(comma + 1).trimmed();
            row.Color = HtmlToColor(row.Value);
        }
        rows << row;
    }
    return rows;
}

std::optional<QList<THtmlColorRow>> ReadHtmlColorFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // CRLF goes first: replacing lone CRs before it would turn each pair into two breaks and add
    // empty rows.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A final line break ends the last line; it starts no new one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return ParseHtmlColorLines(lines);
}

QString ColorToString(uint32_t color)
{
    struct TNamed
    {
        uint32_t Value;
        const char* Name;
    };
    static constexpr TNamed kNames[] = {
        {0x000000, "clBlack"},  {0x000080, "clMaroon"},     {0x008000, "clGreen"},   {0x008080, "clOlive"},
        {0x800000, "clNavy"},   {0x800080, "clPurple"},     {0x808000, "clTeal"},    {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},        {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},   {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},    {0xFFFFFF, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
        {0x1FFFFFFF, "clNone"}, {0x20000000, "clDefault"},
    };
    for (const TNamed& named : kNames)
        if (named.Value == color)
            return QString::fromLatin1(named.Name);
    // For example, 0x12AB gives "$000012AB".
    return u'$' + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}
