/*
 * Turns a list of strings into one comma-separated line and back. Writing quotes an item only when
 * the reader would otherwise split or misread it. Reading makes one forward pass in which a single
 * position moves through items, blanks and commas, so both directions must agree on what counts as
 * a separator.
 */
#include "core/text/CommaText.h"

namespace {

// Blanks and control characters end an unquoted item.
bool IsSeparatorSpace(QChar c)
{
    return c.unicode() <= u' ';
}

bool NeedsQuotes(const QString& item)
{
    for (QChar c : item)
        if (IsSeparatorSpace(c) || c == u',' || c == u'"')
            return true;
    return false;
}

QString Quoted(const QString& item)
{
    QString result = item;
    result.replace(u'"', QLatin1String("\"\""));
    return u'"' + result + u'"';
}

} // namespace

QString ToCommaText(const QStringList& items)
{
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += u',';
        text += NeedsQuotes(items[i]) ? Quoted(items[i]) : items[i];
    }
    return text;
}

QStringList FromCommaText(QStringView text)
{
    QStringList items;
    qsizetype pos = 0;
    const qsizetype end = text.size();
    const auto skipSpaces = [&] {
        while (pos < end && IsSeparatorSpace(text[pos]))
            ++pos;
    };
    skipSpaces();
    while (pos < end) {
        QString item;
        if (text[pos] == u'"') {
            ++pos;
            while (pos < end) {
                if (text[pos] == u'"') {
                    // Two quotes in a row stand for one and the item goes on: "a""b" in quotes
                    // reads as a"b.
                    if (pos + 1 < end && text[pos + 1] == u'"') {
                        item += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
        } else {
            const qsizetype start = pos;
            // A quote inside an unquoted item does not end it. The run can be empty, at a comma,
            // which is how ",," yields an empty item.
            while (pos < end && !IsSeparatorSpace(text[pos]) && text[pos] != u',')
                ++pos;
            item = text.mid(start, pos - start).toString();
        }
        items << item;
        skipSpaces();
        if (pos < end && text[pos] == u',') {
            if (pos + 1 == end)
                items << QString(); // a trailing "," ends in an empty item
            ++pos;
            skipSpaces();
        }
    }
    return items;
}
