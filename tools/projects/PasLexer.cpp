/*
 * Cuts Pascal source into tokens in one pass. The branch chosen by the character at i moves i
 * behind the token and pushes the stretch from start to i, so the tokens join up without gaps,
 * with blanks, line breaks and comments among them. Their texts are views into the given string,
 * which must outlive them unchanged. Lines and columns count from 0.
 */
#include "tools/projects/PasLexer.h"

std::vector<TPasToken> TokenizePascal(const QString& text)
{
    std::vector<TPasToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 0;
    qsizetype lineStart = 0;
    const auto push = [&](TPasTokenKind kind, qsizetype from, qsizetype to, int tokenLine, qsizetype tokenLineStart) {
        tokens.push_back({kind, QStringView(text).mid(from, to - from), tokenLine, int(from - tokenLineStart)});
    };
    // Comments and strings may hold line breaks: the counter follows them.
    const auto countBreaks = [&](qsizetype from, qsizetype to) {
        // CR LF counts once, at its LF, and a lone CR counts too. For "{a", CR, LF, "b}" line goes
        // up by 1 and lineStart moves to the "b".
        for (qsizetype k = from; k < to; ++k)
            if (text[k] == u'\n' || (text[k] == u'\r' && (k + 1 >= n || text[k + 1] != u'\n'))) {
                ++line;
                lineStart = k + 1;
            }
    };
    while (i < n) {
        const QChar c = text[i];
        const qsizetype start = i;
        // Kept from before the token is read: a comment over several lines moves line and
        // lineStart, but the token is placed where it begins.
        const int startLine = line;
        const qsizetype startLineStart = lineStart;
        if (c == u'\r' || c == u'\n') {
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            push(TPasTokenKind::LineBreak, start, i, startLine, startLineStart);
            ++line;
            lineStart = i;
        } else if (c == u' ' || c == u'\t' || (c.unicode() < 32)) {
            // CR and LF are below 32 as well, so the loop has to leave them out or it would
            // swallow the line break.
            while (i < n && (text[i] == u' ' || text[i] == u'\t' || (text[i].unicode() < 32 && text[i] != u'\r' && text[i] != u'\n')))
                ++i;
            push(TPasTokenKind::Blank, start, i, startLine, startLineStart);
        } else if (c == u'{') {
            qsizetype end = text.indexOf(u'}', i + 1);
            // An unclosed comment runs to the end of the text.
            end = end < 0 ? n : end + 1;
            countBreaks(i, end);
            i = end;
            const bool directive = start + 1 < n && text[start + 1] == u'$';
            push(directive ? TPasTokenKind::Directive : TPasTokenKind::Comment, start, i, startLine, startLineStart);
        } else if (c == u'(' && i + 1 < n && text[i + 1] == u'*') {
            // The search starts behind "(*", so that the star in "(*)" is not used a second time
            // to close the comment.
            qsizetype end = text.indexOf(QLatin1String("*)"), i + 2);
            end = end < 0 ? n : end + 2;
            countBreaks(i, end);
            i = end;
            push(TPasTokenKind::Comment, start, i, startLine, startLineStart);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\r' && text[i] != u'\n')
                ++i;
            push(TPasTokenKind::Comment, start, i, startLine, startLineStart);
        } else if (c == u'\'' || c == u'#') {
            // A string: quoted parts and #nn characters run together.
            while (i < n && (text[i] == u'\'' || text[i] == u'#')) {
                if (text[i] == u'#') {
                    ++i;
                    while (i < n && (text[i].isLetterOrNumber() || text[i] == u'$'))
                        ++i;
                } else {
                    ++i;
                    while (i < n && text[i] != u'\r' && text[i] != u'\n') {
                        // A doubled quote stands for one quote inside the string, so 'It''s'#13 is
                        // a single token. An unclosed string stops before the line break, and the
                        // next line is read normally.
                        if (text[i] == u'\'') {
                            if (i + 1 < n && text[i + 1] == u'\'') {
                                i += 2;
                                continue;
                            }
                            break;
                        }
                        ++i;
                    }
                    if (i < n && text[i] == u'\'')
                        ++i;
                }
            }
            push(TPasTokenKind::String, start, i, startLine, startLineStart);
        } else if (c.isLetter() || c == u'_') {
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_'))
                ++i;
            push(TPasTokenKind::Identifier, start, i, startLine, startLineStart);
        } else if (c.isDigit() || c == u'$') {
            ++i;
            // A "." belongs to the number unless a second one follows: "3.14" is one token, while
            // "1..5" becomes "1", ".." and "5".
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'.' ) &&
                   !(text[i] == u'.' && i + 1 < n && text[i + 1] == u'.'))
                ++i;
            push(TPasTokenKind::Number, start, i, startLine, startLineStart);
        } else {
            ++i;
            // Two-character operators stay one symbol.
            if (i < n) {
                const QChar d = text[i];
                if ((c == u':' && d == u'=') || (c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') ||
                    (c == u'.' && d == u'.'))
                    ++i;
            }
            push(TPasTokenKind::Symbol, start, i, startLine, startLineStart);
        }
    }
    return tokens;
}
