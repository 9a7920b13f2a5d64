#include "core/text/TextCase.h"

#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/stringoptions.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One case mapping of a whole text by the library, with its edits when
// asked for: which spans of the text became which spans of the result.
template <typename Map>
QString MapCaseWhole(QStringView text, icu::Edits* edits, const Map& map)
{
    const auto source = reinterpret_cast<const char16_t*>(text.utf16());
    const auto length = int32_t(text.size());
    QString out;
    // Most mappings keep the length; a few grow it, never beyond three
    // units for one.
    out.resize(text.size() + 16);
    for (int attempt = 0;; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written =
            map(source, length, reinterpret_cast<char16_t*>(out.data()), int32_t(out.size()), edits, status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.resize(written);
            continue;
        }
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("the case of a text could not be changed: ") + u_errorName(status));
        out.resize(written);
        return out;
    }
}

QString CaseLower(QStringView text, const char* locale, icu::Edits* edits = nullptr)
{
    return MapCaseWhole(text, edits, [locale](auto&&... args) { return icu::CaseMap::toLower(locale, 0, args...); });
}

QString CaseUpper(QStringView text, const char* locale, icu::Edits* edits = nullptr)
{
    return MapCaseWhole(text, edits, [locale](auto&&... args) { return icu::CaseMap::toUpper(locale, 0, args...); });
}

// The text as one word: its first character in title case (even one that
// has no case), the rest lowered.
QString CaseTitle(QStringView text, const char* locale)
{
    constexpr uint32_t kOptions = U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT;
    return MapCaseWhole(text, nullptr, [locale](const char16_t* src, int32_t length, char16_t* dest, int32_t capacity,
                                            icu::Edits* edits, UErrorCode& status) {
        return icu::CaseMap::toTitle(locale, kOptions, nullptr, src, length, dest, capacity, edits, status);
    });
}

struct TCaseSpan {
    qsizetype From; // in the text
    qsizetype Length;
    qsizetype To; // in the result
    qsizetype NewLength;
    bool Changed;
};

std::vector<TCaseSpan> CaseSpans(const icu::Edits& edits)
{
    std::vector<TCaseSpan> spans;
    UErrorCode status = U_ZERO_ERROR;
    for (icu::Edits::Iterator it = edits.getFineIterator(); it.next(status);)
        spans.push_back({it.sourceIndex(), it.oldLength(), it.destinationIndex(), it.newLength(), bool(it.hasChange())});
    return spans;
}

// Each letter by its own case: what is upper (or title) case takes the
// lowered text's form of it, what is lower case the raised text's. Both are
// mapped whole, so that each form is the one its context calls for.
QString CaseInvert(QStringView text, const char* locale)
{
    icu::Edits lowerEdits;
    icu::Edits upperEdits;
    const QString lower = CaseLower(text, locale, &lowerEdits);
    const QString upper = CaseUpper(text, locale, &upperEdits);
    const std::vector<TCaseSpan> lowerSpans = CaseSpans(lowerEdits);
    const std::vector<TCaseSpan> upperSpans = CaseSpans(upperEdits);
    QString out;
    out.reserve(text.size());
    size_t l = 0;
    size_t u = 0;
    for (qsizetype p = 0; p < text.size();) {
        char32_t c = text[p].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && p + 1 < text.size() && text[p + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[p], text[p + 1]);
            width = 2;
        }
        while (l < lowerSpans.size() && lowerSpans[l].From + lowerSpans[l].Length <= p)
            ++l;
        while (u < upperSpans.size() && upperSpans[u].From + upperSpans[u].Length <= p)
            ++u;
        const QString* mapped = nullptr;
        const TCaseSpan* span = nullptr;
        if ((QChar::isUpper(c) || QChar::isTitleCase(c)) && l < lowerSpans.size()) {
            mapped = &lower;
            span = &lowerSpans[l];
        } else if (QChar::isLower(c) && u < upperSpans.size()) {
            mapped = &upper;
            span = &upperSpans[u];
        }
        if (span && span->Changed && span->From == p) {
            out.append(QStringView(*mapped).mid(span->To, span->NewLength));
            p = span->From + span->Length;
        } else {
            out.append(text.mid(p, width));
            p += width;
        }
    }
    return out;
}

// Words are the runs between white space; each is mapped whole, since no
// case context reaches across white space.
QString CaseCapitalize(QStringView text, const char* locale)
{
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    while (p < text.size()) {
        qsizetype end = p;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (end > p)
            out.append(CaseTitle(text.mid(p, end - p), locale));
        p = end;
        while (p < text.size() && text[p].isSpace())
            out.append(text[p++]);
    }
    return out;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}
char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

} // namespace

QString ChangeTextCase(QStringView text, TCaseChange change, const QByteArray& locale)
{
    if (text.isEmpty())
        return {};
    const char* id = locale.constData();
    switch (change) {
    case TCaseChange::Upper:
        return CaseUpper(text, id);
    case TCaseChange::Lower:
        return CaseLower(text, id);
    case TCaseChange::Invert:
        return CaseInvert(text, id);
    case TCaseChange::Capitalize:
        return CaseCapitalize(text, id);
    }
    return text.toString();
}

QString ChangeAsciiCase(QStringView text, TCaseChange change)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        char16_t changed = c;
        switch (change) {
        case TCaseChange::Upper:
            changed = AsciiUpper(c);
            break;
        case TCaseChange::Lower:
            changed = AsciiLower(c);
            break;
        case TCaseChange::Invert:
            changed = AsciiUpper(c) != c ? AsciiUpper(c) : AsciiLower(c);
            break;
        case TCaseChange::Capitalize:
            changed = wordStart ? AsciiUpper(c) : AsciiLower(c);
            break;
        }
        out.append(QChar(changed));
        wordStart = ch.isSpace();
    }
    return out;
}
