#include "platform/ini/IniFiles.h"

#include "platform/codepage/CodePage.h"
#include "platform/posix/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtDebug>

#include <algorithm>
#include <string_view>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only blanks and tabs: other control characters are part of a value.
QStringView TrimmedBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

QString TrimBlanks(QStringView text)
{
    return TrimmedBlanks(text).toString();
}

bool IsBlankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// Sections of more lines than this get an index of their keys: a scan of a
// few short keys is quicker than hashing the one looked for. A bookmark
// file's sections, thousands of ten keys each, stay below it.
constexpr size_t kScannedLines = 16;

// A name as a message can show it: on one line, with its control characters visible.
QString Shown(const QString& text)
{
    QString shown;
    for (QChar c : text) {
        if (c == u'\n')
            shown += QLatin1String("\\n");
        else if (c == u'\r')
            shown += QLatin1String("\\r");
        else if (c.unicode() < 0x20)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// QString::compare without case, quicker on ASCII: case folding keeps the
// number of UTF-16 units, so names of different lengths never match.
bool SameKey(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (x == y)
            continue;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

// A line that ends a section visually: blank, or no entry and nothing but blanks.
template <class Line>
bool IsBlankLine(const Line& line)
{
    return !line.IsEntry && IsBlankText(line.Raw);
}

// Text that a line of the file cannot carry as it is: a line break ends the
// line (and what follows it would read as entries or sections of their own), a
// NUL makes the whole file read as binary, and a lone surrogate has no UTF-8
// form.
QString WhyNotLineText(const QString& text)
{
    if (text.contains(u'\n') || text.contains(u'\r'))
        return QStringLiteral("holds a line break");
    if (text.contains(QChar(0)))
        return QStringLiteral("holds a NUL character");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return QStringLiteral("is not valid Unicode text");
    }
    return QString();
}

std::optional<int> ParseInteger(const QString& text)
{
    const QString t = TrimBlanks(text);
    bool ok = false;
    qlonglong number = 0;
    if (t.startsWith(u'$'))
        number = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = t.mid(2).toLongLong(&ok, 16);
    else
        number = t.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int>::min() || number > qlonglong(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return static_cast<int>(number); // hexadecimal up to $FFFFFFFF wraps as a 32-bit value does
}

} // namespace

// ---- TIniData ----

bool TIniNameEqual::operator()(QStringView a, QStringView b) const
{
    return Exact ? a == b : SameKey(a, b);
}

size_t TIniNameHash::operator()(QStringView name) const
{
    if (Exact) // eight bytes a step, a quarter of the time of qHash here
        return std::hash<std::u16string_view>()(std::u16string_view(name.utf16(), size_t(name.size())));
    // FNV-1a over the units folded as QString::compare folds them. Every
    // surrogate counts the same: the comparison folds a pair as a whole, and
    // names outside the BMP that differ only in it are left to the comparison.
    size_t hash = 14695981039346656037ULL;
    for (const QChar c : name) {
        char16_t unit = c.unicode();
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                unit += u'a' - u'A';
        } else if (QChar::isSurrogate(unit)) {
            unit = 0xD800;
        } else {
            unit = char16_t(QChar::toCaseFolded(char32_t(unit)));
        }
        hash = (hash ^ unit) * 1099511628211ULL;
    }
    return hash;
}

TIniData::TIniData(TIniOptions options)
    : m_options(options),
      m_index(0, TIniNameHash{options.CaseSensitiveSections}, TIniNameEqual{options.CaseSensitiveSections})
{
    Clear();
}

void TIniData::Clear()
{
    m_sections.clear();
    m_sections.push_back({QString(), false, {}, {}, false});
    m_index.clear();
    m_notUtf8 = false;
    m_binary = false;
}

QString TIniData::WhyNotStorable(const QString& section, const QString& key, const QString& value)
{
    QString why = WhyNotLineText(section);
    if (!why.isEmpty())
        return QStringLiteral("the section name ") + why;
    if (TrimBlanks(section) != section)
        return QStringLiteral("the section name starts or ends with a blank");
    why = WhyNotLineText(key);
    if (!why.isEmpty())
        return QStringLiteral("the key name ") + why;
    if (key.isEmpty())
        return QStringLiteral("the key name is empty");
    if (TrimBlanks(key) != key)
        return QStringLiteral("the key name starts or ends with a blank");
    if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'['))
        return QStringLiteral("the key name holds \"=\", or starts with \";\" or \"[\"");
    why = WhyNotLineText(value);
    if (!why.isEmpty())
        return QStringLiteral("the value ") + why;
    if (TrimBlanks(value) != value)
        return QStringLiteral("the value starts or ends with a blank");
    return QString();
}

const TIniData::TSection* TIniData::FindSection(QStringView name) const
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : &*it->second;
}

TIniData::TSection* TIniData::FindSection(QStringView name)
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : &*it->second;
}

std::optional<size_t> TIniData::FindKeyAt(const TSection& section, QStringView key) const
{
    if (section.KeysIndexed) {
        const auto it = section.Keys.find(key);
        return it == section.Keys.end() ? std::nullopt : std::optional<size_t>(it->second);
    }
    for (size_t i = 0; i < section.Lines.size(); ++i)
        if (section.Lines[i].IsEntry && SameKey(section.Lines[i].Key, key))
            return i;
    return std::nullopt;
}

void TIniData::InsertEntry(TSection& section, std::vector<TLine>::iterator at, TLine entry)
{
    // The lines after at are blank, so no key's line moves.
    if (section.KeysIndexed && entry.IsEntry)
        section.Keys.emplace(entry.Key, size_t(at - section.Lines.begin()));
    section.Lines.insert(at, std::move(entry));
    if (section.KeysIndexed || section.Lines.size() <= kScannedLines)
        return;
    section.Keys.reserve(section.Lines.size());
    for (size_t i = 0; i < section.Lines.size(); ++i)
        if (section.Lines[i].IsEntry)
            section.Keys.emplace(section.Lines[i].Key, i);
    section.KeysIndexed = true;
}

void TIniData::AddSection(const QString& name)
{
    m_sections.push_back({name, true, {}, {}, false});
    m_index.emplace(name, std::prev(m_sections.end()));
}

// A section may be given twice and a key twice within one, by hand or by an
// older writer. Reads take the first of each, so the later ones are folded
// into the first as they are read: what is read is then what a change sees,
// what an erase removes and what a rewrite writes, and no later copy shows up
// once the first is gone. The lines of a later copy go after the first one's
// last line that is not blank, so the blank line that ends it stays last;
// the later copy's blank lines are dropped.
void TIniData::Parse(const QByteArray& bytes)
{
    Clear();
    // No text holds a NUL: such a file is binary, UTF-16 or overwritten with
    // zeros. Nothing in it is read, and rewriting it would destroy it.
    if (bytes.contains('\0')) {
        m_binary = true;
        return;
    }
    // Only a byte-order mark at the very start of the file is one: a U+FEFF
    // after it is text, the start of a name (see Serialize).
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(view);
    if (decoder.hasError()) {
        text = TCodePage::System().Decode(view);
        m_notUtf8 = true;
    }
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    const QStringView all(text);
    TSection* into = &m_sections.front(); // the section the lines go to
    bool repeated = false; // it was given before: the lines go in at insertAt
    size_t insertAt = 0;
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        QStringView line = all.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = TrimmedBlanks(line);
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            const QString name = TrimBlanks(trimmed.sliced(1, trimmed.lastIndexOf(u']') - 1));
            if (TSection* first = FindSection(name)) {
                into = first;
                const std::vector<TLine>& lines = into->Lines;
                size_t at = lines.size();
                while (at > 0 && IsBlankLine(lines[at - 1]))
                    --at;
                repeated = true;
                insertAt = at;
            } else {
                AddSection(name);
                into = &m_sections.back();
                repeated = false;
            }
            continue;
        }
        TSection& section = *into;
        TLine entry;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0 && !trimmed.startsWith(u';')) {
            entry.IsEntry = true;
            entry.Key = TrimBlanks(trimmed.first(equals));
            if (FindKeyAt(section, entry.Key))
                continue; // the first value of a key is the one read
            entry.Value = TrimBlanks(trimmed.sliced(equals + 1));
        } else {
            if (repeated && IsBlankText(line))
                continue;
            entry.Raw = line.toString(); // comments, blank lines and lines without "=" stay as they are
        }
        if (repeated)
            InsertEntry(section, section.Lines.begin() + qsizetype(insertAt++), std::move(entry));
        else
            InsertEntry(section, section.Lines.end(), std::move(entry));
    }
}

QByteArray TIniData::Serialize() const
{
    // Appended in place: a bookmark file of megabytes is written at every change.
    qsizetype size = 0;
    for (const TSection& section : m_sections) {
        size += section.Name.size() + 3;
        for (const TLine& line : section.Lines)
            size += (line.IsEntry ? line.Key.size() + line.Value.size() + 1 : line.Raw.size()) + 2;
    }
    QString out;
    out.reserve(size);
    for (const TSection& section : m_sections) {
        if (section.HasHeader)
            out.append(u'[').append(section.Name).append(QLatin1String("]\n"));
        for (const TLine& line : section.Lines) {
            const QString& last = line.IsEntry ? line.Value : line.Raw;
            if (line.IsEntry)
                out.append(line.Key).append(u'=');
            out.append(last);
            // A reader takes one CR before the LF as part of the break, so a
            // line that ends in CR of its own gets one more to keep it.
            out.append(last.endsWith(u'\r') ? QLatin1String("\r\n") : QLatin1String("\n"));
        }
    }
    // A first line that starts with U+FEFF (a key read after blanks that
    // the file had before it) would read as a byte-order mark and lose it:
    // a byte-order mark of its own in front keeps it text.
    if (out.startsWith(QChar(0xFEFF)))
        out.prepend(QChar(0xFEFF));
    return out.toUtf8();
}

std::optional<QString> TIniData::Value(const QString& section, const QString& key) const
{
    if (const TSection* s = FindSection(section))
        if (const auto at = FindKeyAt(*s, key))
            return s->Lines[*at].Value;
    return std::nullopt;
}

bool TIniData::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (!WhyNotStorable(section, key, value).isEmpty())
        return false;
    TSection* s = FindSection(section);
    if (!s) {
        // A blank line before a new section, as a person would leave one.
        TSection& last = m_sections.back();
        const bool empty = m_sections.size() == 1 && last.Lines.empty();
        if (!empty && !(!last.Lines.empty() && IsBlankLine(last.Lines.back())))
            InsertEntry(last, last.Lines.end(), {});
        AddSection(section);
        s = &m_sections.back();
    }
    if (const auto at = FindKeyAt(*s, key)) {
        s->Lines[*at].Value = value;
        return true;
    }
    // After the section's last entry, before the blank lines that end it.
    auto at = s->Lines.end();
    while (at != s->Lines.begin() && IsBlankLine(*(at - 1)))
        --at;
    TLine entry;
    entry.IsEntry = true;
    entry.Key = key;
    entry.Value = value;
    InsertEntry(*s, at, std::move(entry));
    return true;
}

bool TIniData::DeleteKey(const QString& section, const QString& key)
{
    TSection* s = FindSection(section);
    const auto at = s ? FindKeyAt(*s, key) : std::nullopt;
    if (!at)
        return false;
    s->Lines.erase(s->Lines.begin() + qsizetype(*at));
    if (s->KeysIndexed) {
        s->Keys.erase(s->Keys.find(key));
        for (auto& [name, line] : s->Keys)
            if (line > *at)
                --line;
    }
    return true;
}

bool TIniData::EraseSection(const QString& section)
{
    const auto it = m_index.find(section);
    if (it == m_index.end())
        return false;
    m_sections.erase(it->second);
    m_index.erase(it);
    return true;
}

bool TIniData::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniData::Sections() const
{
    QStringList names;
    names.reserve(qsizetype(m_index.size()));
    for (const TSection& section : m_sections)
        if (section.HasHeader)
            names << section.Name;
    return names;
}

QStringList TIniData::Entries(const QString& section, bool withValues) const
{
    QStringList entries;
    if (const TSection* s = FindSection(section)) {
        entries.reserve(qsizetype(s->Lines.size()));
        for (const TLine& line : s->Lines)
            if (line.IsEntry)
                entries << (withValues ? line.Key + u'=' + line.Value : line.Key);
    }
    return entries;
}

std::vector<TIniEntry> TIniData::SectionEntries(const QString& section) const
{
    std::vector<TIniEntry> entries;
    if (const TSection* s = FindSection(section)) {
        entries.reserve(s->Lines.size());
        for (const TLine& line : s->Lines)
            if (line.IsEntry)
                entries.push_back({line.Key, line.Value});
    }
    return entries;
}

// ---- TCustomIniFile ----

TCustomIniFile::TCustomIniFile(const QString& fileName, TIniOptions options)
    : m_options(options), m_fileName(fileName)
{
}

bool TCustomIniFile::LoadFile(TIniData& data) const
{
    data.Clear();
    QFile file(m_fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("%1 cannot be read (%2); it is left as it is.").arg(m_fileName, file.errorString());
        qWarning().noquote() << m_lastError;
        return false;
    }
    data.Parse(file.readAll());
    if (data.IsBinary()) {
        m_lastError = QStringLiteral("%1 holds binary data, not INI text; it is left as it is.").arg(m_fileName);
        qWarning().noquote() << m_lastError;
        return false;
    }
    return true;
}

bool TCustomIniFile::SaveFile(const TIniData& data) const
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QString reason;
    if (WriteWholeFile(m_fileName, data.Serialize(), &reason))
        return true;
    m_lastError = QStringLiteral("%1 cannot be written: %2").arg(m_fileName, reason);
    qWarning().noquote() << m_lastError;
    return false;
}

template <class Edit>
bool TCustomIniFile::Change(Edit edit, bool unchangedResult)
{
    TIniData* data = Open(true);
    if (!data)
        return false;
    if (!edit(*data))
        return unchangedResult; // nothing to write
    return Commit();
}

QString TCustomIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue)
{
    const TIniData* data = Open(false);
    return data ? data->Value(section, key).value_or(defaultValue) : defaultValue;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue)
{
    const TIniData* data = Open(false);
    const auto text = data ? data->Value(section, key) : std::nullopt;
    return text ? ParseInteger(*text).value_or(defaultValue) : defaultValue;
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TCustomIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString why = TIniData::WhyNotStorable(section, key, value);
    if (!why.isEmpty()) {
        m_lastError = QStringLiteral("%1: [%2] %3 is not written: %4.").arg(m_fileName, Shown(section), Shown(key), why);
        qWarning().noquote() << m_lastError;
        return false;
    }
    return Change([&](TIniData& data) {
        if (data.Value(section, key) == value)
            return false;
        return data.SetValue(section, key, value);
    }, true);
}

bool TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TCustomIniFile::SectionExists(const QString& section)
{
    const TIniData* data = Open(false);
    return data && data->SectionExists(section);
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& key)
{
    const TIniData* data = Open(false);
    return data && data->Value(section, key).has_value();
}

void TCustomIniFile::ReadSections(QStringList& list)
{
    if (const TIniData* data = Open(false))
        list << data->Sections();
}

void TCustomIniFile::ReadSection(const QString& section, QStringList& list)
{
    if (const TIniData* data = Open(false))
        list << data->Keys(section);
}

void TCustomIniFile::ReadSectionValues(const QString& section, QStringList& list)
{
    if (const TIniData* data = Open(false))
        list << data->SectionValues(section);
}

std::vector<TIniEntry> TCustomIniFile::ReadSectionEntries(const QString& section)
{
    const TIniData* data = Open(false);
    return data ? data->SectionEntries(section) : std::vector<TIniEntry>();
}

bool TCustomIniFile::EraseSection(const QString& section)
{
    return Change([&](TIniData& data) { return data.EraseSection(section); }, false);
}

bool TCustomIniFile::DeleteKey(const QString& section, const QString& key)
{
    return Change([&](TIniData& data) { return data.DeleteKey(section, key); }, false);
}

// ---- TIniFile ----

TIniFile::TIniFile(const QString& fileName, TIniOptions options)
    : TCustomIniFile(fileName, options), m_data(options)
{
}

TIniData* TIniFile::Open(bool forChange)
{
    if (!LoadFile(m_data))
        return forChange ? nullptr : &m_data;
    return &m_data;
}

bool TIniFile::Commit()
{
    return SaveFile(m_data);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const QString& fileName, TIniOptions options)
    : TCustomIniFile(fileName, options), m_data(options)
{
    m_readable = LoadFile(m_data);
}

bool TMemIniFile::UpdateFile()
{
    return m_readable && SaveFile(m_data);
}
