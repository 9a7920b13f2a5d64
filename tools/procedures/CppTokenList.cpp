/*
 * Cuts the text into tokens in one pass from left to right. Each turn of the main loop picks a
 * kind from the character at i, moves i past the token and then pushes it, so the tokens follow
 * one another without gaps, blanks and comments included. The tokens are views into the caller's
 * string, which must outlive them and stay unchanged.
 */
#include "tools/procedures/CppTokenList.h"

std::vector<TCppToken> TokenizeCpp(const QString& text)
{
    std::vector<TCppToken> tokens;
    // Reserved once: only the pages written are touched, while a regrown
    // array copies and touches everything again.
    tokens.reserve(size_t(text.size() / 2 + 16));
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 0;
    bool lineStart = true; // only blanks so far on this line
    // The token ends at i, so i must already stand behind it. The line is passed in because a
    // directive or block comment may have advanced the counter since the token began.
    const auto push = [&](TCppTokenKind kind, qsizetype from, int tokenLine) {
        tokens.push_back({QStringView(text).mid(from, i - from), tokenLine, kind});
    };
    const auto isBreak = [&](qsizetype k) { return text[k] == u'\n' || text[k] == u'\r'; };
    // "\r\n" is one break of two characters; a lone "\r" or "\n" is a break of one.
    const auto stepBreak = [&](qsizetype k) -> qsizetype {
        return (text[k] == u'\r' && k + 1 < n && text[k + 1] == u'\n') ? 2 : 1;
    };
    while (i < n) {
        const qsizetype start = i;
        const int startLine = line;
        const QChar c = text[i];
        if (isBreak(i)) {
            i += stepBreak(i);
            push(TCppTokenKind::LineBreak, start, startLine);
            ++line;
            lineStart = true;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\v') {
            while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\f' || text[i] == u'\v'))
                ++i;
            push(TCppTokenKind::Blank, start, startLine);
            continue;
        }
        // Blanks leave lineStart set, so an indented "#" still opens a directive, while the "#" in
        // "a # b" becomes a symbol.
        const bool atLineStart = lineStart;
        lineStart = false;
        if (c == u'#' && atLineStart) {
            while (i < n && !isBreak(i)) {
                // Steps over the backslash and the break together, three characters for "\" before
                // "\r\n", so the directive goes on as one token.
                if (text[i] == u'\\' && i + 1 < n && isBreak(i + 1)) {
                    i += 1 + stepBreak(i + 1);
                    ++line;
                    continue;
                }
                ++i;
            }
            push(TCppTokenKind::Directive, start, startLine);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && !isBreak(i))
                ++i;
            push(TCppTokenKind::Comment, start, startLine);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            i += 2;
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/')) {
                if (isBreak(i)) {
                    i += stepBreak(i);
                    ++line;
                    continue;
                }
                ++i;
            }
            i = qMin(n, i + 2);
            push(TCppTokenKind::Comment, start, startLine);
        } else if (c == u'"' || c == u'\'') {
            ++i;
            // Stopping at a break keeps an unclosed quote from swallowing the lines below.
            while (i < n && text[i] != c && !isBreak(i)) {
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                ++i;
            }
            if (i < n && text[i] == c)
                ++i;
            push(TCppTokenKind::String, start, startLine);
        } else if (c.isLetter() || c == u'_' || c == u'@') {
            ++i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_'))
                ++i;
            push(TCppTokenKind::Identifier, start, startLine);
        } else if (c.isDigit()) {
            // Letters and dots belong to the number, so "0x1F" and "1.5f" are one token each, but
            // "1e-5" gives "1e", "-" and "5".
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'.' || text[i] == u'_'))
                ++i;
            push(TCppTokenKind::Number, start, startLine);
        } else {
            ++i;
            // Only adjacent characters pair up: "( )" gives two symbols with a blank between them.
            if (i < n && ((c == u'(' && text[i] == u')') || (c == u':' && text[i] == u':')))
                ++i;
            push(TCppTokenKind::Symbol, start, startLine);
        }
    }
    return tokens;
}
