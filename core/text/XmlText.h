#pragma once

// UTF-8 that a document holds, as text: element texts, attribute values and
// names that an XML parser hands over. QString::fromUtf8 takes a leading
// U+FEFF for a byte-order mark and drops it, but inside a document it is the
// text's own character and has to stay.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// How deep elements may nest in a document the program parses or lays out:
// a document with an element this many levels deep is taken, one with an
// element a level deeper refused, before any work is done. It is the
// parser's own limit, and a layout indents each line by its depth, so that a
// document of thousands of nested elements would grow with the square of its
// depth.
constexpr int kMaxXmlDepth = 256;

inline QString Utf8Text(QByteArrayView utf8)
{
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

inline QString Utf8Text(const QByteArray& utf8)
{
    return Utf8Text(QByteArrayView(utf8));
}

// The same for a parser's zero-terminated string; null gives an empty text.
inline QString Utf8Text(const char* utf8)
{
    return utf8 ? Utf8Text(QByteArrayView(utf8, qsizetype(qstrlen(utf8)))) : QString();
}

// The first character that XML 1.0 text cannot hold, even as a character
// reference (a control character other than tab, line feed and carriage
// return, an unpaired surrogate, U+FFFE or U+FFFF), as its position; -1 when
// every character may stand in a document.
inline qsizetype FindNonXmlChar(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20) {
            if (c != 0x09 && c != 0x0A && c != 0x0D)
                return i;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return i;
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return i;
        }
    }
    return -1;
}
