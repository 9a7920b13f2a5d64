#include "tools/dialogs/BreakLineText.h"

#include <QStringList>

QString BreakLines(const QString& text, QChar ch, const QString& lineBreak)
{
    if (!text.contains(ch))
        return text;
    QString result;
    result.reserve(text.size() + text.count(ch) * lineBreak.size());
    for (QChar c : text) {
        result += c;
        if (c == ch)
            result += lineBreak;
    }
    return result;
}

QString StripXMLLayout(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u'\r' && c != u'\n' && c != u'\t')
            s += c;
    return s;
}

namespace {

// The stripped text seen with 1-based positions; a position outside the text
// holds a character that matches nothing.
class TPositions
{
public:
    explicit TPositions(const QString& s) : m_s(s) {}

    qsizetype Length() const { return m_s.size(); }
    bool Is(qsizetype k, char16_t c) const { return k >= 1 && k <= m_s.size() && m_s[k - 1] == c; }
    // s[from .. to], both ends included and clamped to the text.
    QString Range(qsizetype from, qsizetype to) const
    {
        from = std::max<qsizetype>(from, 1);
        to = std::min(to, m_s.size());
        return to < from ? QString() : m_s.mid(from - 1, to - from + 1);
    }
    // The run of ASCII letters and digits after the '/', '<' and '>' that
    // open the text at k.
    QString TagName(qsizetype k) const
    {
        while (Is(k, u'/') || Is(k, u'<') || Is(k, u'>'))
            ++k;
        QString name;
        for (; k >= 1 && k <= m_s.size(); ++k) {
            const char16_t c = m_s[k - 1].unicode();
            const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
            if (!alnum)
                break;
            name += QChar(c);
        }
        return name;
    }

private:
    const QString& m_s;
};

} // namespace

QString BreakXMLUnchecked(const QString& text, const QString& lb)
{
    const QString stripped = StripXMLLayout(text);
    const TPositions s(stripped);
    const qsizetype L = s.Length();
    QString result;
    QString openName;
    QString closeName;
    qsizetype tagStart = 0;
    qsizetype end = 0;
    bool first = true;
    for (qsizetype i = 1; i < L; ++i) {
        // An opening tag (or a declaration, comment or instruction) starts.
        if (i + 1 < L && s.Is(i, u'<') && !s.Is(i + 1, u'/')) {
            tagStart = i;
            openName = s.TagName(i);
            if (!first)
                result += lb;
            first = false;
        }
        // An empty element ends.
        if (i + 1 < L && s.Is(i, u'/') && s.Is(i + 1, u'>')) {
            end = i;
            result += s.Range(tagStart, end + 1) + lb;
        }
        // A tag ends: it goes out with the text up to the next '<'.
        if (i > 1 && s.Is(i, u'>') && !s.Is(i - 1, u'/')) {
            end = i;
            if (!s.Is(i + 1, u'<')) {
                for (qsizetype j = i + 1; j <= L - 1; ++j) {
                    if (s.Is(j, u'<')) {
                        end = j - 1;
                        break;
                    }
                }
            }
            result += s.Range(tagStart, end);
        }
        if (i + 1 < L && i > 1) {
            if (s.Is(i, u'<') && s.Is(i + 1, u'/')) {
                // A closing tag: it breaks the line unless it closes the
                // element whose start stands on this line.
                for (qsizetype j = i; j <= L - 1; ++j) {
                    if (s.Is(j, u'>')) {
                        closeName = s.TagName(i + 1);
                        break;
                    }
                }
                tagStart = end + 1;
                if (closeName != openName)
                    result += lb;
            } else if (s.Is(i, u'/') && s.Is(i - 1, u'<')) {
                tagStart = i - 1;
                openName = s.TagName(i);
                if (closeName != openName)
                    result += lb + s.Range(tagStart, L);
            }
        }
    }
    return result;
}

std::optional<QString> BreakXML(const QString& text, const QString& lb)
{
    const QString stripped = StripXMLLayout(text);
    QString out = BreakXMLUnchecked(text, lb);
    QString flat = out;
    flat.remove(u'\r');
    flat.remove(u'\n');
    if (flat == stripped)
        return out;
    if (stripped.startsWith(flat)) {
        // The pass stopped short: the rest goes on a line of its own.
        if (!out.isEmpty() && !out.endsWith(lb))
            out += lb;
        out += stripped.mid(flat.size());
        return out;
    }
    return std::nullopt;
}

namespace {

// The line opens with c: c is the character right after the line's first
// '<' (or, without a '<', the line's first character).
bool OpensWith(const QString& line, QChar c)
{
    const qsizetype lt = line.indexOf(u'<') + 1;
    const qsizetype at = line.indexOf(c) + 1;
    return lt + 1 == at;
}

bool OpensDeclaration(const QString& line)
{
    return OpensWith(line, u'!') || OpensWith(line, u'?');
}

bool HasClosingTag(const QString& line)
{
    return line.contains(QStringLiteral("</")) || line.contains(QStringLiteral("/>"));
}

QString Indent(const QString& unit, int level)
{
    return level > 0 ? unit.repeated(level) : QString();
}

} // namespace

QString IndentXML(const QString& text, int tabCount)
{
    const QString unit(std::max(tabCount, 0), u'\t');
    QStringList lines;
    {
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(u'\r', u'\n');
        for (const QString& line : normalized.split(u'\n'))
            if (!line.isEmpty())
                lines.append(line);
    }
    int level = 0;
    bool reindent = false;
    bool declaration = false;
    QString indent;
    bool prologue = true;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i < n - 1) {
            const QString& line = lines[i];
            const QString& next = lines[i + 1];
            if (prologue) {
                if (OpensDeclaration(line))
                    declaration = true;
                prologue = false;
            }
            if (!HasClosingTag(line)) {
                // A start tag: the next line goes one level deeper unless it
                // closes, or this line is a declaration or comment.
                if (!OpensWith(next, u'/') && !OpensDeclaration(next) && !declaration) {
                    reindent = true;
                    ++level;
                } else {
                    declaration = OpensDeclaration(next);
                }
            } else {
                if (OpensWith(next, u'/')) {
                    reindent = true;
                    --level;
                } else {
                    declaration = OpensDeclaration(next);
                }
            }
            if (reindent) {
                indent = Indent(unit, level);
                reindent = false;
            }
            lines[i + 1] = indent + lines[i + 1];
        } else if (OpensWith(lines[i], u'/')) {
            lines[i].remove(u'\t');
            --level;
            indent = Indent(unit, level);
            lines[i] = indent + lines[i];
        }
    }
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

std::optional<QString> ReindentXML(const QString& text, const QString& lb, int tabCount)
{
    const std::optional<QString> broken = BreakXML(text, lb);
    if (!broken)
        return std::nullopt;
    return IndentXML(*broken, tabCount);
}

QString XMLReindentRefusedMessage()
{
    return QStringLiteral("The XML could not be re-indented without losing text.\r\nThe document was left unchanged.");
}
