#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>

// An 8-bit code page: the "ANSI" character set of plain-text files and of the
// 8-bit strings kept in settings.
//
// Every one of the 256 bytes maps to a character (bytes a page leaves undefined
// map to C1 controls), so decoding never fails and decoding then encoding gives
// the original bytes back. Encoding a character the page cannot hold writes '?'
// and counts it, so that callers can warn instead of losing text silently.
class TCodePage
{
public:
    // The process-wide code page: ORVANTA_CODEPAGE (e.g. "1250", "cp1251",
    // "windows-1255"), or 1252 when it is unset or names no supported page.
    static const TCodePage& System();

    // The page with that number, or nullptr when it is not supported.
    static const TCodePage* Find(int number);

    // Reads a code-page setting as ORVANTA_CODEPAGE takes it; nullptr when the
    // text names no supported page.
    static const TCodePage* FromSetting(QStringView setting);

    // The numbers of the supported pages, ascending.
    static QList<int> Supported();

    int Number() const { return m_number; }

    char16_t ToUnicode(unsigned char byte) const { return m_toUnicode[byte]; }

    // The byte for a UTF-16 unit, or -1 when the page has none (surrogates never map).
    int FromUnicode(char16_t unit) const
    {
        const auto& block = m_fromUnicode[unit >> 8];
        return block ? (*block)[unit & 0xFF] : -1;
    }

    bool CanEncode(char32_t codePoint) const
    {
        return codePoint <= 0xFFFF && FromUnicode(char16_t(codePoint)) >= 0;
    }

    QString Decode(QByteArrayView bytes) const;

    // Decodes into out, which has room for bytes.size() units.
    void Decode(QByteArrayView bytes, char16_t* out) const;

    // Characters the page cannot hold become '?'; a surrogate pair counts as one
    // character. The number of replaced characters goes to *replaced when given.
    QByteArray Encode(QStringView text, qsizetype* replaced = nullptr) const;

    // Encodes into out, which has room for text.size() bytes; returns the number
    // of bytes written and adds the replaced characters to replaced.
    qsizetype Encode(QStringView text, char* out, qsizetype& replaced) const;

    TCodePage(int number, const char16_t* toUnicode);
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

private:
    using Block = std::array<int16_t, 256>;

    int m_number;
    const char16_t* m_toUnicode;
    std::array<std::unique_ptr<Block>, 256> m_fromUnicode;
};
