/*
 * Cuts a user's text down to tool-tip size by walking it line by line and copying each line up to
 * the column limit. The result is turned into HTML at the end, so that Qt shows markup in it as
 * plain characters.
 */
#include "platform/ui/ToolTips.h"

#include <QTextDocument>

QString CappedToolTip(QStringView text, int maxLines, int maxColumns)
{
    if (text.isEmpty())
        return {};
    maxLines = std::max(1, maxLines);
    maxColumns = std::max(1, maxColumns);
    QString shown;
    int lines = 0;
    qsizetype at = 0;
    while (at <= text.size()) {
        if (lines == maxLines) {
            shown += u"\n\u2026";
            break;
        }
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QStringView line = text.mid(at, end - at);
        if (lines > 0)
            shown += u'\n';
        if (line.size() > maxColumns) {
            qsizetype cut = maxColumns;
            // Never half a character beyond U+FFFF.
            if (QChar::isLowSurrogate(line[cut].unicode()) && cut > 0)
                --cut;
            shown += line.left(cut);
            shown += u'\u2026';
        } else {
            shown += line;
        }
        ++lines;
        if (end >= text.size())
            break;
        // For "\r\n" the step is 2, so the pair ends one line. Text ending in a break gets one
        // more pass, with at equal to its size.
        at = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return Qt::convertFromPlainText(shown, Qt::WhiteSpacePre);
}
