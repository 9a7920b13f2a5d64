/*
 * Keeps a pattern, its case switch and a borrowed view of the bytes to search; changing the
 * pattern or the case switch to a new value clears the prepared mark.
 */
#include "tools/search/Searches.h"

#include "platform/codepage/CodePage.h"

#include <QChar>
#include <QString>

// The bytes are not copied, so buffer must outlive its use here.
void TBaseSearch::SetData(const char* buffer, qsizetype length)
{
    ClearData();
    if (buffer && length > 0) {
        m_data = buffer;
        m_dataLength = length;
        m_dataEnd = buffer + length;
    }
}

void TBaseSearch::ClearData()
{
    m_data = nullptr;
    m_dataEnd = nullptr;
    m_dataLength = 0;
}

TSearch::TSearch()
{
    BuildLowerCaseTable();
}

void TSearch::SetPattern(const QByteArray& pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    m_prepared = false;
}

void TSearch::SetCaseSensitive(bool value)
{
    if (value == m_caseSensitive)
        return;
    m_caseSensitive = value;
    m_prepared = false;
}

// Maps one byte to one byte: a lower-case form longer than one character counts by its first.
void TSearch::BuildLowerCaseTable()
{
    const TCodePage& codePage = TCodePage::System();
    for (int byte = 0; byte < 256; ++byte) {
        const QString lower = QString(QChar(codePage.ToUnicode(static_cast<unsigned char>(byte)))).toLower();
        const int mapped = lower.isEmpty() ? -1 : codePage.FromUnicode(lower.at(0).unicode());
        m_lowerCase[size_t(byte)] = static_cast<unsigned char>(mapped >= 0 ? mapped : byte);
    }
}
