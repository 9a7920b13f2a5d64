#pragma once
// The pattern holder the compare panel uses: a pattern, its case switch and
// the data it is to search, with no search of its own (the searching kinds
// build on TBaseSearch).

#include <QByteArray>

#include <array>
#include <cstddef>

class TBaseSearch
{
public:
    virtual ~TBaseSearch() { ClearData(); }

    // Forgets the previous data; keeps buffer and length when both are given.
    virtual void SetData(const char* buffer, qsizetype length);
    const char* Data() const { return m_data; }
    const char* DataEnd() const { return m_dataEnd; }
    qsizetype DataLength() const { return m_dataLength; }

protected:
    void ClearData();

private:
    const char* m_data = nullptr;
    const char* m_dataEnd = nullptr;
    qsizetype m_dataLength = 0;
};

class TSearch : public TBaseSearch
{
public:
    TSearch();
    ~TSearch() override { ClearData(); }

    const QByteArray& Pattern() const { return m_pattern; }
    void SetPattern(const QByteArray& pattern);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value);
    bool Prepared() const { return m_prepared; }
    qsizetype PatternLength() const { return m_pattern.size(); }

    void SetData(const char* buffer, qsizetype length) override { TBaseSearch::SetData(buffer, length); }

    // For every byte of the process code page, the byte of the first
    // character of its lower-case form (the byte itself when that form is
    // outside the code page).
    unsigned char LowerCase(unsigned char byte) const { return m_lowerCase[byte]; }

protected:
    bool m_prepared = false;

private:
    void BuildLowerCaseTable();

    QByteArray m_pattern;
    bool m_caseSensitive = false;
    std::array<unsigned char, 256> m_lowerCase{};
};
