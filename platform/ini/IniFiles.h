#pragma once

#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

// INI files: "[Section]" lines followed by "Key=Value" lines.
//
// Section and key names are compared without regard to case (section names
// exactly when the file asks for it). A section given twice reads as one, with
// the keys of both; of a key given twice the first value counts. The later
// copies are merged into the first when the file is read, so every read,
// change and erase sees the same entries. Blanks and tabs around the "=" and at the
// end of a value are not part of it; every other character is, quotes and
// control characters included, and a value has no length limit. Comments and
// lines that are not entries are kept as they are when the file is written.
//
// Files are read whole and written whole: UTF-8, through a temporary file that
// replaces the old one, so a failure leaves the old file. A file that is not
// valid UTF-8 is read through the system code page (and written back as UTF-8).
// A file that exists but cannot be read, or holds binary data (a NUL byte), reads
// as empty and is never overwritten.

struct TIniOptions
{
    bool CaseSensitiveSections = false;
};

// Hashes and compares names with or without case, by the rules of
// QString::compare, so that a lookup finds what a comparison would and no
// folded copy of a name is made.
struct TIniNameHash
{
    using is_transparent = void;
    bool Exact = false;
    size_t operator()(QStringView name) const;
};

struct TIniNameEqual
{
    using is_transparent = void;
    bool Exact = false;
    bool operator()(QStringView a, QStringView b) const;
};

// One "Key=Value" line, split.
struct TIniEntry
{
    QString Key;
    QString Value;
};

// The parsed content of one file.
class TIniData
{
public:
    explicit TIniData(TIniOptions options = {});
    // The index points into the sections: a copy would point into the original.
    TIniData(const TIniData&) = delete;
    TIniData& operator=(const TIniData&) = delete;

    void Parse(const QByteArray& bytes);
    QByteArray Serialize() const;
    // The text came through the system code page because it was not UTF-8.
    bool WasNotUtf8() const { return m_notUtf8; }
    // The bytes held a NUL, so they were no text and nothing was read.
    bool IsBinary() const { return m_binary; }

    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Refuses (false, nothing changed) what an INI line cannot hold; see WhyNotStorable.
    bool SetValue(const QString& section, const QString& key, const QString& value);
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);
    bool SectionExists(const QString& section) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const { return Entries(section, false); }
    QStringList SectionValues(const QString& section) const { return Entries(section, true); } // "Key=Value" lines
    // The entries of a section in file order, without joining and splitting each.
    std::vector<TIniEntry> SectionEntries(const QString& section) const;
    void Clear();

    // Why a section, key or value would not read back as written, or would
    // change other entries, if it were written as an INI line; empty when it
    // can be written. Line breaks (CR or LF) anywhere, a NUL (the file would
    // read as binary), text that is not valid UTF-16, blanks at either end of
    // a section, key or value (they are not part of it when read), an empty
    // key, a key with "=" or one that starts with ";" or "[".
    static QString WhyNotStorable(const QString& section, const QString& key, const QString& value);

private:
    struct TLine
    {
        bool IsEntry = false;
        QString Key;
        QString Value;
        QString Raw; // the line as read, when it is no entry
    };

    // A key to its line.
    using TKeyIndex = std::unordered_map<QString, size_t, TIniNameHash, TIniNameEqual>;

    struct TSection
    {
        QString Name;
        bool HasHeader = true; // false for the lines before the first section
        std::vector<TLine> Lines;
        // The line of each key, once the section is long enough for a scan
        // to cost more than the hashing; kept through every change after.
        TKeyIndex Keys;
        bool KeysIndexed = false;
    };

    // Names are unique: a section or a key given twice is merged into the
    // first as the file is read, and a change never adds a second.
    const TSection* FindSection(QStringView name) const;
    TSection* FindSection(QStringView name);
    std::optional<size_t> FindKeyAt(const TSection& section, QStringView key) const;
    // Inserts a line before at; every line from at on is blank.
    void InsertEntry(TSection& section, std::vector<TLine>::iterator at, TLine entry);
    void AddSection(const QString& name);
    QStringList Entries(const QString& section, bool withValues) const;

    TIniOptions m_options;
    // A list, so that the index stays right when a section is erased.
    std::list<TSection> m_sections;
    std::unordered_map<QString, std::list<TSection>::iterator, TIniNameHash, TIniNameEqual> m_index; // the sections with a header
    bool m_notUtf8 = false;
    bool m_binary = false;
};

// The operations common to a file read at every call and a file held in memory.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString& fileName, TIniOptions options = {});
    virtual ~TCustomIniFile() = default;

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);

    // False when the file cannot be written, or when a name or value cannot be
    // stored in an INI line (TIniData::WhyNotStorable); nothing is then changed.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    bool SectionExists(const QString& section);
    bool ValueExists(const QString& section, const QString& key);
    void ReadSections(QStringList& list); // adds the section names in file order
    void ReadSection(const QString& section, QStringList& list); // adds its key names
    void ReadSectionValues(const QString& section, QStringList& list); // adds its "Key=Value" lines
    std::vector<TIniEntry> ReadSectionEntries(const QString& section);
    // False when there was nothing to remove or the file cannot be written.
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    // Why the last read or change that failed did so (also sent to qWarning).
    QString LastError() const { return m_lastError; }

protected:
    // The content to read from or change; nullptr when the file exists but
    // cannot be read (a change is then refused).
    virtual TIniData* Open(bool forChange) = 0;
    // Stores a change made to what Open gave.
    virtual bool Commit() = 0;

    // Reads the file into data; false (and a warning) when it exists but cannot be read.
    bool LoadFile(TIniData& data) const;
    bool SaveFile(const TIniData& data) const;

    TIniOptions m_options;

private:
    // Applies edit, which tells whether it changed anything, and stores the change.
    template <class Edit>
    bool Change(Edit edit, bool unchangedResult);

    QString m_fileName;
    mutable QString m_lastError;
};

// Reads the file for every call and writes it after every change.
class TIniFile : public TCustomIniFile
{
public:
    explicit TIniFile(const QString& fileName, TIniOptions options = {});

protected:
    TIniData* Open(bool forChange) override;
    bool Commit() override;

private:
    TIniData m_data;
};

// Reads the file once; changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile
{
public:
    explicit TMemIniFile(const QString& fileName, TIniOptions options = {});

    // Writes the content; false when the file could not be read at the start
    // (it is then left alone) or cannot be written.
    bool UpdateFile();
    void Clear() { m_data.Clear(); }

protected:
    TIniData* Open(bool forChange) override { return forChange && !m_readable ? nullptr : &m_data; }
    bool Commit() override { return true; }

private:
    TIniData m_data;
    bool m_readable = true;
};
