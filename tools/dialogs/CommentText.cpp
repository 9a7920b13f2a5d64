/*
 * Turns a block of text into the same lines commented out or uncommented. CommentText() drives it:
 * SplitCommentLines() cuts the text into lines without their breaks, comment() or uncomment()
 * changes them, and the lines are joined again with CR LF. Depending on the style, either each
 * line gets a marker or the block is wrapped by its first and last line. Nothing is kept between
 * calls, so a result depends on the arguments alone.
 */
#include "tools/dialogs/CommentText.h"

namespace {

// Blanks as the trim routines count them: every character up to the space.
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QString TrimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && IsBlank(s[from]))
        ++from;
    while (to > from && IsBlank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

QString TrimRightBlanks(const QString& s)
{
    qsizetype to = s.size();
    while (to > 0 && IsBlank(s[to - 1]))
        --to;
    return s.left(to);
}

void Wrap(QStringList& lines, const QString& begin, const QString& end)
{
    lines.first().prepend(begin);
    lines.last().append(end);
}

void MarkEvery(QStringList& lines, const QString& marker)
{
    for (QString& line : lines)
        line.prepend(marker);
}

} // namespace

QString CommentBeginMarker(int style)
{
    switch (style) {
    case csSlash:
        return QStringLiteral("//");
    case csC:
        return QStringLiteral("(*");
    case csCpp:
        return QStringLiteral("/*");
    case csPascal:
        return QStringLiteral("{");
    default:
        return QString();
    }
}

QString CommentEndMarker(int style)
{
    switch (style) {
    case csC:
        return QStringLiteral("*)");
    case csCpp:
        return QStringLiteral("*/");
    case csPascal:
        return QStringLiteral("}");
    default:
        return QString();
    }
}

QStringList comment(const QStringList& lines, int style, const QString& customBegin, const QString& customEnd)
{
    QStringList result = lines;
    if (result.isEmpty())
        return result;
    switch (style) {
    case csSlash:
        MarkEvery(result, CommentBeginMarker(style));
        break;
    case csC:
    case csCpp:
    case csPascal:
        Wrap(result, CommentBeginMarker(style), CommentEndMarker(style));
        break;
    case csCustom:
        if (customBegin.isEmpty())
            break;
        if (customEnd.isEmpty())
            MarkEvery(result, customBegin);
        else
            Wrap(result, customBegin, customEnd);
        break;
    default:
        break;
    }
    return result;
}

QStringList uncomment(const QStringList& lines, int style, const QString& customBegin, const QString& customEnd)
{
    Q_UNUSED(customBegin);
    Q_UNUSED(customEnd);
    QStringList result = lines;
    if (result.isEmpty())
        return result;
    switch (style) {
    case csSlash:
        for (QString& line : result)
            line = RemoveBeginMarker(line, CommentBeginMarker(style));
        break;
    case csC:
    case csCpp:
    case csPascal:
        result.first() = RemoveBeginMarker(result.first(), CommentBeginMarker(style));
        result.last() = RemoveEndMarker(result.last(), CommentEndMarker(style));
        break;
    default:
        break;
    }
    return result;
}

QString RemoveBeginMarker(const QString& line, const QString& marker)
{
    if (marker.isEmpty() || !TrimBlanks(line).startsWith(marker))
        return line;
    // The built-in markers start with a visible character, so the first occurrence is the one
    // right behind the leading blanks. "  // x" is cut at 2: the two blanks stay and " x" follows
    // them.
    const qsizetype at = line.indexOf(marker);
    return line.left(at) + line.mid(at + marker.size());
}

QString RemoveEndMarker(const QString& line, const QString& marker)
{
    const QString trimmed = TrimRightBlanks(line);
    if (marker.isEmpty() || !trimmed.endsWith(marker))
        return line;
    return trimmed.left(trimmed.size() - marker.size());
}

QStringList SplitCommentLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break, so its LF is stepped over here. In "a\r\n\r\nb" start
            // moves from 0 to 3 to 5, and the lines are "a", an empty one and "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString CommentText(const QString& input, bool uncommentMode, int style, const QString& customBegin,
                    const QString& customEnd)
{
    const QStringList lines = SplitCommentLines(input);
    const QStringList changed = uncommentMode ? uncomment(lines, style, customBegin, customEnd)
                                              : comment(lines, style, customBegin, customEnd);
    QString result;
    for (const QString& line : changed)
        result += line + QStringLiteral("\r\n");
    return result;
}
