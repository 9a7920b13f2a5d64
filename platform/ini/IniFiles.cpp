#include "platform/ini/IniFiles.h"

#include "platform/codepage/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <algorithm>
#include <unordered_set>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only blanks and tabs: other control characters are part of a value.
QString TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first).toString();
}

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

bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

TIniData::TIniData(TIniOptions options)
    : m_options(options)
{
    Clear();
}

void TIniData::Clear()
{
    m_sections.clear();
    m_sections.push_back({QString(), false, {}});
    Unindex();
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

bool TIniData::SameSection(const QString& a, const QString& b) const
{
    return a.compare(b, m_options.CaseSensitiveSections ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

QString TIniData::IndexKey(const QString& name) const
{
    return m_options.CaseSensitiveSections ? name : name.toCaseFolded();
}

const TIniData::TSection* TIniData::FindSection(const QString& name) const
{
    if (!m_indexed) {
        m_index.clear();
        for (size_t i = 0; i < m_sections.size(); ++i)
            if (m_sections[i].HasHeader)
                m_index.emplace(IndexKey(m_sections[i].Name), i); // the first of a name wins
        m_indexed = true;
    }
    const auto it = m_index.find(IndexKey(name));
    return it == m_index.end() ? nullptr : &m_sections[it->second];
}

TIniData::TSection* TIniData::FindSection(const QString& name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

void TIniData::Parse(const QByteArray& bytes)
{
    Clear();
    // No text holds a NUL: such a file is binary, UTF-16 or overwritten with
    // zeros. Nothing in it is read, and rewriting it would destroy it.
    if (bytes.contains('\0')) {
        m_binary = true;
        return;
    }
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError()) {
        text = TCodePage::System().Decode(view);
        m_notUtf8 = true;
    }
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = TrimBlanks(line);
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            const qsizetype close = trimmed.lastIndexOf(u']');
            m_sections.push_back({TrimBlanks(QStringView(trimmed).mid(1, close - 1)), true, {}});
            Unindex();
            continue;
        }
        TLine entry;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0 && !trimmed.startsWith(u';')) {
            entry.IsEntry = true;
            entry.Key = TrimBlanks(QStringView(trimmed).left(equals));
            entry.Value = TrimBlanks(QStringView(trimmed).mid(equals + 1));
        } else {
            entry.Raw = line.toString(); // comments, blank lines and lines without "=" stay as they are
        }
        m_sections.back().Lines.push_back(std::move(entry));
    }
    MergeRepeated();
}

// A section may be given twice and a key twice within one, by hand or by an
// older writer. Reads take the first of each, so the later ones are folded
// into the first here: what is read is then what a change sees, what an erase
// removes and what a rewrite writes, and no later copy shows up once the
// first is gone.
void TIniData::MergeRepeated()
{
    std::unordered_map<QString, size_t> firstOf;
    std::vector<TSection> merged;
    merged.reserve(m_sections.size());
    std::vector<std::unordered_set<QString>> keysOf;
    keysOf.reserve(m_sections.size());
    for (TSection& section : m_sections) {
        size_t into = merged.size();
        bool repeated = false;
        if (section.HasHeader) {
            const auto [at, isNew] = firstOf.emplace(IndexKey(section.Name), merged.size());
            into = at->second;
            repeated = !isNew;
        }
        if (!repeated) {
            merged.push_back({section.Name, section.HasHeader, {}});
            keysOf.emplace_back();
        }
        TSection& target = merged[into];
        std::unordered_set<QString>& keys = keysOf[into];
        // Lines of a repeated section go after the first one's last line
        // that is not blank, so the blank line that ends it stays last.
        auto at = target.Lines.end();
        if (repeated)
            while (at != target.Lines.begin() && !(at - 1)->IsEntry && TrimBlanks((at - 1)->Raw).isEmpty())
                --at;
        for (TLine& line : section.Lines) {
            if (line.IsEntry && !keys.insert(line.Key.toCaseFolded()).second)
                continue; // the first value of a key is the one read
            if (repeated && !line.IsEntry && TrimBlanks(line.Raw).isEmpty())
                continue;
            at = target.Lines.insert(at, std::move(line)) + 1;
        }
    }
    m_sections = std::move(merged);
    Unindex();
}

QByteArray TIniData::Serialize() const
{
    QString out;
    for (const TSection& section : m_sections) {
        if (section.HasHeader)
            out += u'[' + section.Name + QLatin1String("]\n");
        for (const TLine& line : section.Lines) {
            const QString text = line.IsEntry ? line.Key + u'=' + line.Value : line.Raw;
            // A reader takes one CR before the LF as part of the break, so a
            // line that ends in CR of its own gets one more to keep it.
            out += text + (text.endsWith(u'\r') ? QLatin1String("\r\n") : QLatin1String("\n"));
        }
    }
    return out.toUtf8();
}

std::optional<QString> TIniData::Value(const QString& section, const QString& key) const
{
    if (const TSection* s = FindSection(section))
        for (const TLine& line : s->Lines)
            if (line.IsEntry && SameKey(line.Key, key))
                return line.Value;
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
        if (!empty && !(last.Lines.size() > 0 && !last.Lines.back().IsEntry && TrimBlanks(last.Lines.back().Raw).isEmpty()))
            last.Lines.push_back({});
        m_sections.push_back({section, true, {}});
        s = &m_sections.back();
        if (m_indexed)
            m_index.emplace(IndexKey(section), m_sections.size() - 1);
    }
    for (TLine& line : s->Lines) {
        if (line.IsEntry && SameKey(line.Key, key)) {
            line.Value = value;
            return true;
        }
    }
    // After the section's last entry, before the blank lines that end it.
    auto at = s->Lines.end();
    while (at != s->Lines.begin() && !(at - 1)->IsEntry && TrimBlanks((at - 1)->Raw).isEmpty())
        --at;
    TLine entry;
    entry.IsEntry = true;
    entry.Key = key;
    entry.Value = value;
    s->Lines.insert(at, std::move(entry));
    return true;
}

bool TIniData::DeleteKey(const QString& section, const QString& key)
{
    TSection* s = FindSection(section);
    if (!s)
        return false;
    const auto it = std::find_if(s->Lines.begin(), s->Lines.end(),
                                 [&](const TLine& line) { return line.IsEntry && SameKey(line.Key, key); });
    if (it == s->Lines.end())
        return false;
    s->Lines.erase(it);
    return true;
}

bool TIniData::EraseSection(const QString& section)
{
    const auto end = std::remove_if(m_sections.begin(), m_sections.end(), [&](const TSection& s) {
        return s.HasHeader && SameSection(s.Name, section);
    });
    const bool found = end != m_sections.end();
    m_sections.erase(end, m_sections.end());
    if (found)
        Unindex();
    return found;
}

bool TIniData::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniData::Sections() const
{
    QStringList names;
    for (const TSection& section : m_sections)
        if (section.HasHeader && FindSection(section.Name) == &section)
            names << section.Name;
    return names;
}

QStringList TIniData::Entries(const QString& section, bool withValues) const
{
    QStringList entries;
    if (const TSection* s = FindSection(section))
        for (const TLine& line : s->Lines)
            if (line.IsEntry)
                entries << (withValues ? line.Key + u'=' + line.Value : line.Key);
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
    QSaveFile file(m_fileName);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = data.Serialize();
        if (file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    m_lastError = QStringLiteral("%1 cannot be written: %2").arg(m_fileName, file.errorString());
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
