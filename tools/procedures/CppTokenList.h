#pragma once

// A C/C++ and C# tokenizer over UTF-16 text for the procedure list: "()"
// and "::" are single tokens, a preprocessor directive is one token to its
// line end (with "\" continuation), strings and characters keep escapes.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

enum class TCppTokenKind : uint8_t { Identifier, Number, String, Comment, Directive, Blank, LineBreak, Symbol };

// A large file makes about one token for every two or three characters, so
// the token is kept to 24 bytes.
struct TCppToken
{
    QStringView Text;
    int Line = 0; // 0-based
    TCppTokenKind Kind = TCppTokenKind::Blank;
};

std::vector<TCppToken> TokenizeCpp(const QString& text);

inline bool IsCppJunk(const TCppToken& t)
{
    return t.Kind == TCppTokenKind::Blank || t.Kind == TCppTokenKind::LineBreak || t.Kind == TCppTokenKind::Comment;
}
