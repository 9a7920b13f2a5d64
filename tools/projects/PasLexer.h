#pragma once

// A Pascal tokenizer over UTF-16 text, shared by the parser stand-in and the
// procedure list. Keywords are left to the callers: they compare identifier
// texts without case, the procedure list only for ".PAS" documents.

#include <QString>
#include <QStringView>

#include <vector>

enum class TPasTokenKind { Identifier, Symbol, Number, String, Comment, Directive, Blank, LineBreak };

struct TPasToken
{
    TPasTokenKind Kind = TPasTokenKind::Blank;
    QStringView Text;
    int Line = 0;   // 0-based
    int Column = 0; // 0-based, in UTF-16 units
};

// The whole text as tokens; the views point into text, which must outlive them.
std::vector<TPasToken> TokenizePascal(const QString& text);

inline bool IsPasJunk(const TPasToken& t)
{
    return t.Kind == TPasTokenKind::Blank || t.Kind == TPasTokenKind::LineBreak ||
           t.Kind == TPasTokenKind::Comment || t.Kind == TPasTokenKind::Directive;
}

inline bool PasIs(const TPasToken& t, const char* word)
{
    return t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
