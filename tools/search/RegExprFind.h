#pragma once
// Regular-expression find on an editor's text, with PCRE2's 16-bit library
// on the UTF-16 units the document holds, so offsets are the editor's own and
// no character is lost to a code page. The newline convention is the
// editor's line-break text.
//
// A find never copies the document: it reads windows of text from its start
// point on, doubling each time the pattern needs more, so its cost is the
// distance to its hit. Matching runs under the match, depth and heap limits
// the highlighters use; a pattern that runs into one is reported like a
// pattern that does not compile, so a runaway expression cannot hang the
// program.

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>

class TPlusDocument;
class TBrnCustomMemo;

// A pattern the engine rejects, or one that ran into a matching limit.
class ERegExpr : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct TRegExprMatch {
    qsizetype Start = 0; // UTF-16 offset
    qsizetype Length = 0;
};

// One compiled pattern. Modifiers: case-insensitive unless caseSensitive,
// "." matches line breaks, "^" and "$" match at line breaks, repetitions are
// lazy.
class TRegExprFinder
{
public:
    // Throws ERegExpr when the pattern does not compile.
    TRegExprFinder(QStringView pattern, bool caseSensitive, QStringView lineBreak);
    ~TRegExprFinder();
    TRegExprFinder(const TRegExprFinder&) = delete;
    TRegExprFinder& operator=(const TRegExprFinder&) = delete;

    // The first match that starts at or after from. An empty match at from
    // itself does not count, so that repeated finds move on. Throws ERegExpr
    // on a matching limit.
    std::optional<TRegExprMatch> Find(const TPlusDocument& document, qsizetype from) const;
    // The same on a text held whole (the benchmark's reference, tests).
    std::optional<TRegExprMatch> Find(QStringView text, qsizetype from) const;

    bool Matches(QStringView pattern, bool caseSensitive, QStringView lineBreak) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The find of the search dialog: the pattern of the editor's kind (textW for a
// Unicode editor, textA for an ANSI one), from the start of the text or from
// the caret; always forward, never limited to whole words. A match is selected
// as a forward plain hit (caret at its end, negative selection length). False
// changes nothing. Throws ERegExpr.
bool FindRegExpr(TBrnCustomMemo& memo, const QString& textW, const QString& textA, bool forward, bool caseSensitive,
                 bool wholeWord, bool fromStart);
