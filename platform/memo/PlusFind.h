#pragma once
// The memo's plain search over a paragraph buffer.
//
// Without MatchCase both sides are compared upper-cased one UTF-16 unit at a
// time (QChar::toUpper), so a match has the length of the searched text. A
// searched text with line breaks matches across paragraphs: each of its
// breaks (CR LF, CR or LF) matches one paragraph break. With WholeWord the
// match must have a delimiter or a paragraph edge on both sides.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/PlusTypes.h"

#include <QStringView>

#include <functional>
#include <optional>

struct TPlusFindOptions {
    bool Forward = true;
    bool MatchCase = false;
    bool WholeWord = false;
};

struct TPlusMatch {
    TPlusPos Start;
    TPlusPos End;
};

// Forward: the first match that starts at or after from. Backward: the last
// match that ends at or before from. No wrap-around; nullopt for none and for
// an empty text.
std::optional<TPlusMatch> PlusFind(const TParagraphBuffer& buffer, QStringView text, TPlusPos from,
                                   const TPlusFindOptions& options, const std::function<bool(QChar)>& isDelimiter);

// The upper-case form of one UTF-16 unit that the search compares.
inline char16_t PlusFoldCase(char16_t c)
{
    if (c < 128)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}
