/*
 * Turns a tree of keys and values into settings text and back, and does the name lookups inside
 * that tree. Writing emits the root's own values first, then walks the keys below it and appends a
 * section for each key that needs one. Reading goes line by line: a key line selects or creates a
 * node, and the value lines after it fill that node until the next key line. A line that cannot be
 * read adds a problem and reading goes on. Both directions must agree on escapes and key names,
 * and lookups ignore case with or without an index.
 */
#include "platform/registry/RegistryFile.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Used while a node has no index; it must judge names as RegNameKey does, or a lookup could change
// its answer once the index is built.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const char kHexDigits[] = "0123456789abcdef";

// A surrogate that is not half of a pair: UTF-8 has no form for it.
bool IsLoneSurrogate(QStringView text, qsizetype i)
{
    // The bounds tests come before the neighbour is read, so a high surrogate at the very end or a
    // low one at the very start counts as lone.
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

void AppendQuoted(QString& out, const QString& text)
{
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (IsLoneSurrogate(text, i)) {
            // Written in UTF-8 it would come back as "?", and two names
            // that differ only there as one.
            out += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(kHexDigits[(u >> shift) & 0xF]);
            continue;
        }
        // ReadRegistryText cuts the text at line feeds before it looks at quotes, so a raw one
        // would tear the value in two. An unescaped quote would end the string early, and an
        // unescaped backslash would start an escape.
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // 0x1B becomes \x1b. Two digits are enough, since nothing above 0x7F gets here.
            if (u < 0x20 || u == 0x7F) {
                out += QLatin1String("\\x");
                out += QLatin1Char(kHexDigits[u >> 4]);
                out += QLatin1Char(kHexDigits[u & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

void AppendValue(QString& out, const TRegNamedValue& value)
{
    if (value.Name.isEmpty())
        out += u'@';
    else
        AppendQuoted(out, value.Name);
    out += u'=';
    const TRegValueData& data = value.Data;
    switch (data.Type) {
    case TRegDataType::rdExpandString:
        out += QLatin1String("expand:");
        AppendQuoted(out, data.Text);
        break;
    case TRegDataType::rdInteger:
        // Padded with zeros to eight digits: 10 is written as 0000000a.
        out += QLatin1String("dword:") + QStringLiteral("%1").arg(data.Number, 8, 16, QLatin1Char('0'));
        break;
    case TRegDataType::rdBinary: {
        out += QLatin1String("hex:");
        // Commas stand only between bytes, so an empty array leaves a bare "hex:", which
        // ReadValueLine reads back as an empty array.
        for (qsizetype i = 0; i < data.Bytes.size(); ++i) {
            if (i > 0)
                out += u',';
            // Where char is signed, the byte 0xFF would shift to -1 and index before the digit
            // table; as unsigned it gives 15 and the digit f.
            const auto b = static_cast<unsigned char>(data.Bytes[i]);
            out += QLatin1Char(kHexDigits[b >> 4]);
            out += QLatin1Char(kHexDigits[b & 0xF]);
        }
        break;
    }
    default:
        AppendQuoted(out, data.Text);
        break;
    }
    out += u'\n';
}

// The path is written without escapes. That works because a valid key name holds no backslash or
// control character; a "]" in a name is fine, as the reader looks for the last one on the line.
void AppendSection(QString& out, const QString& path, const TRegNode& node)
{
    out += u'\n';
    out += u'[';
    out += path;
    out += QLatin1String("]\n");
    for (const TRegNamedValue& value : node.Values)
        AppendValue(out, value);
}

// Writes the keys below root in tree order. The path grows and shrinks by one
// name as the walk goes down and up, and the walk keeps its own stack, so
// neither the time nor the call depth grows with the nesting.
void AppendKeys(QString& out, const TRegNode& root)
{
    struct TLevel
    {
        const TRegNode* Node;
        size_t Next; // the next key of Node to visit
        qsizetype PathSize; // the length of the path up to Node
    };
    std::vector<TLevel> stack{{&root, 0, 0}};
    QString path;
    while (!stack.empty()) {
        // This reference points into the stack, and the push_back at the end of the loop may move
        // its elements, so level must not be used after that.
        TLevel& level = stack.back();
        if (level.Next == level.Node->Keys.size()) {
            stack.pop_back();
            continue;
        }
        // Next advances before the walk goes down, so on return to this level it continues with
        // the following sibling.
        const TRegNode& key = *level.Node->Keys[level.Next++];
        // Cuts off whatever the previous sibling's subtree left behind: with PathSize 1, "A\B\X"
        // shrinks to "A" and then grows to "A\C".
        path.truncate(level.PathSize);
        if (level.Node != &root)
            path += u'\\';
        path += key.Name;
        // A key with neither values nor keys still gets a section, since no other line would name
        // it and it would be lost on reading.
        if (!key.Values.empty() || key.Keys.empty())
            AppendSection(out, path, key);
        stack.push_back({&key, 0, path.size()});
    }
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the
// closing quote. Returns false with a reason when the string is broken.
bool ReadQuoted(QStringView text, qsizetype& pos, QString& result, QString& reason)
{
    result.clear();
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == u'"')
            return true;
        if (c != u'\\') {
            result += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string is reported as
        // not closed.
        if (pos >= text.size())
            break;
        const QChar e = text[pos++];
        switch (e.unicode()) {
        case u'\\': result += u'\\'; break;
        case u'"': result += u'"'; break;
        case u'n': result += u'\n'; break;
        case u'r': result += u'\r'; break;
        case u't': result += u'\t'; break;
        case u'x': {
            // The digits are tested before the conversion because toUInt tolerates blanks around a
            // number, so it could take fewer than two digits.
            const auto isHex = [](QChar h) { return h.isDigit() || (h.toLower() >= u'a' && h.toLower() <= u'f'); };
            bool ok = pos + 2 <= text.size() && isHex(text[pos]) && isHex(text[pos + 1]);
            const uint code = ok ? text.mid(pos, 2).toUInt(&ok, 16) : 0;
            if (!ok) {
                reason = QStringLiteral("\\x needs two hexadecimal digits");
                return false;
            }
            result += QChar(char16_t(code));
            pos += 2;
            break;
        }
        case u'u': {
            // Written only for a lone surrogate; every other character is
            // written as itself, so it has one spelling only.
            bool ok = pos + 4 <= text.size();
            const uint code = ok ? text.mid(pos, 4).toUInt(&ok, 16) : 0;
            // The range test also enforces the digit count: a value of d800 or more cannot be
            // spelled with fewer than four hexadecimal digits.
            if (!ok || !QChar::isSurrogate(code)) {
                reason = QStringLiteral("\\u needs four hexadecimal digits of a surrogate (d800 to dfff)");
                return false;
            }
            result += QChar(char16_t(code));
            pos += 4;
            break;
        }
        default:
            reason = QStringLiteral("unknown escape \\%1").arg(e);
            return false;
        }
    }
    reason = QStringLiteral("a quoted text is not closed");
    return false;
}

// A line as quoted in a message: a long one by its start.
QString Shortened(QStringView line)
{
    constexpr qsizetype kMost = 80;
    return line.size() <= kMost ? line.toString() : line.left(kMost).toString() + QChar(0x2026);
}

void SkipBlanks(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
}

// One value line; false with a reason when it cannot be read.
bool ReadValueLine(QStringView line, TRegNamedValue& value, QString& reason)
{
    // On failure value may be half filled, so the caller must drop it.
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        value.Name.clear();
        pos = 1;
    } else if (line.startsWith(u'"')) {
        if (!ReadQuoted(line, pos, value.Name, reason))
            return false;
        // Refusing "" leaves the default value a single spelling, the same one AppendValue writes.
        if (value.Name.isEmpty()) {
            reason = QStringLiteral("an empty value name is written @");
            return false;
        }
    } else {
        reason = QStringLiteral("not a key, a value or a comment");
        return false;
    }
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != u'=') {
        reason = QStringLiteral("\"=\" is missing after the value name");
        return false;
    }
    ++pos;
    SkipBlanks(line, pos);
    const QStringView data = line.mid(pos);
    TRegValueData& d = value.Data;
    // The opening quote is part of both tests because ReadQuoted steps over its first character
    // without looking at it.
    if (data.startsWith(u'"') || data.startsWith(QLatin1String("expand:\""))) {
        d.Type = data.startsWith(u'"') ? TRegDataType::rdString : TRegDataType::rdExpandString;
        // 7 is the length of "expand:", which puts at on the opening quote.
        qsizetype at = d.Type == TRegDataType::rdString ? 0 : 7;
        if (!ReadQuoted(data, at, d.Text, reason))
            return false;
        SkipBlanks(data, at);
        if (at != data.size()) {
            reason = QStringLiteral("text after the closing quote");
            return false;
        }
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        const QStringView digits = data.mid(6).trimmed();
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok, 16);
        // Eight hexadecimal digits reach at most ffffffff, so the narrowing to quint32 below loses
        // nothing. A missing number fails the conversion itself.
        if (!ok || digits.size() > 8 || digits.startsWith(u'+') || digits.startsWith(u'-')) {
            reason = QStringLiteral("dword: needs 1 to 8 hexadecimal digits");
            return false;
        }
        d.Type = TRegDataType::rdInteger;
        d.Number = quint32(number);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"))) {
        d.Type = TRegDataType::rdBinary;
        d.Bytes.clear();
        const QStringView bytes = data.mid(4).trimmed();
        if (bytes.isEmpty())
            return true;
        for (QStringView part : bytes.split(u',')) {
            // Blanks around the commas are accepted, as in "01, ff"; a single digit such as "1" is
            // not.
            part = part.trimmed();
            bool ok = false;
            const uint b = part.toUInt(&ok, 16);
            if (!ok || part.size() != 2) {
                reason = QStringLiteral("hex: needs bytes of two hexadecimal digits separated by commas");
                return false;
            }
            d.Bytes.append(char(b));
        }
        return true;
    }
    reason = QStringLiteral("unknown value type");
    return false;
}

} // namespace

// An empty path passes, as it names the root. The depth limit matches the one ReadRegistryText
// applies, so a path accepted here is not refused for its depth when read back.
bool IsValidRegPath(const QStringList& path)
{
    return path.size() <= kMaxRegKeyDepth && std::all_of(path.begin(), path.end(), TRegistryStore::IsValidKeyName);
}

QString RegNameKey(const QString& name)
{
    // The fold QString::compare takes for each UTF-16 unit (a low surrogate
    // after a high one stands for the pair), two units for each.
    QString key(name.size() * 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    char16_t last = 0;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        char32_t code = unit;
        // For the pair D801 DC00 (U+10400, folding to U+10428), the high unit gives 0000 D801 and
        // the low one 0001 0428. A folded pair needs more than 16 bits, hence two units for each.
        // A low surrogate without a high one before it is folded by itself.
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(last, unit);
        last = unit;
        const char32_t folded = QChar::toCaseFolded(code);
        *out++ = char16_t(folded >> 16);
        *out++ = char16_t(folded & 0xFFFF);
    }
    return key;
}

TRegNode::~TRegNode()
{
    // Each key taken off is freed with no keys of its own left in it.
    std::vector<std::unique_ptr<TRegNode>> pending = std::move(Keys);
    while (!pending.empty()) {
        std::unique_ptr<TRegNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& key : node->Keys)
            pending.push_back(std::move(key));
        // The pointers moved out above are null but still in the list. Without this clear, the
        // node's own destructor would put them in its pending list and dereference them.
        node->Keys.clear();
    }
}

// The node returned stays at its address while siblings are added or removed, because the list
// holds pointers to nodes, not the nodes themselves. It becomes invalid when the key or one above
// it is removed.
TRegNode* TRegNode::FindKey(const QString& name) const
{
    if (m_keyIndex)
        return m_keyIndex->value(RegNameKey(name), nullptr);
    for (const auto& key : Keys)
        if (SameName(key->Name, name))
            return key.get();
    return nullptr;
}

// A key found in another case is returned as it is and keeps its first spelling: asking for
// "SOFTWARE" after "Software" adds nothing.
TRegNode* TRegNode::FindOrAddKey(const QString& name)
{
    if (TRegNode* key = FindKey(name))
        return key;
    auto key = std::make_unique<TRegNode>();
    key->Name = name;
    Keys.push_back(std::move(key));
    TRegNode* added = Keys.back().get();
    if (m_keyIndex) {
        // Once the index exists, FindKey looks nowhere else, so a key left out here would be
        // created a second time.
        m_keyIndex->insert(RegNameKey(name), added);
    } else if (Keys.size() >= IndexFrom) {
        // Reached when the 32nd key has just been added; the loop below covers that key too, so it
        // needs no separate insert.
        m_keyIndex = std::make_unique<QHash<QString, TRegNode*>>();
        m_keyIndex->reserve(qsizetype(Keys.size()));
        for (const auto& k : Keys)
            m_keyIndex->insert(RegNameKey(k->Name), k.get());
    }
    return added;
}

bool TRegNode::RemoveKey(const QString& name)
{
    const TRegNode* found = FindKey(name);
    if (!found)
        return false;
    // The index entry must go along with the node, or FindKey would hand out a pointer to freed
    // memory. The index holds pointers rather than positions, so the other entries stay valid.
    if (m_keyIndex)
        m_keyIndex->remove(RegNameKey(name));
    Keys.erase(std::find_if(Keys.begin(), Keys.end(), [&](const auto& key) { return key.get() == found; }));
    return true;
}

// The pointer returned leads into the Values vector and is good only until a value is added or
// removed. The index is built here on demand, so a lookup can change the node's private state.
TRegNamedValue* TRegNode::FindValue(const QString& name)
{
    if (!m_valueIndex && Values.size() >= IndexFrom) {
        m_valueIndex = std::make_unique<QHash<QString, size_t>>();
        m_valueIndex->reserve(qsizetype(Values.size()));
        for (size_t i = 0; i < Values.size(); ++i)
            m_valueIndex->insert(RegNameKey(Values[i].Name), i);
    }
    if (m_valueIndex) {
        const auto it = m_valueIndex->constFind(RegNameKey(name));
        return it == m_valueIndex->cend() ? nullptr : &Values[*it];
    }
    for (TRegNamedValue& value : Values)
        if (SameName(value.Name, name))
            return &value;
    return nullptr;
}

void TRegNode::SetValue(const QString& name, const TRegValueData& data)
{
    if (TRegNamedValue* value = FindValue(name)) {
        value->Data = data; // keeps the name as first written, as the registry does
        return;
    }
    Values.push_back({name, data});
    // The new value sits at the last position. With no index yet nothing is recorded, as the next
    // FindValue builds one if there are at least 32 values.
    if (m_valueIndex)
        m_valueIndex->insert(RegNameKey(name), Values.size() - 1);
}

bool TRegNode::RemoveValue(const QString& name)
{
    const TRegNamedValue* found = FindValue(name);
    if (!found)
        return false;
    // The pointer difference is the value's position; erasing there keeps the others in creation
    // order.
    Values.erase(Values.begin() + (found - Values.data()));
    m_valueIndex.reset(); // the positions after it moved
    return true;
}

// An empty path gives root itself.
TRegNode* FindRegPath(TRegNode& root, const QStringList& path)
{
    TRegNode* node = &root;
    for (const QString& name : path) {
        node = node->FindKey(name);
        if (!node)
            return nullptr;
    }
    return node;
}

// Checks neither the names nor the depth, so the path must have been validated before the call.
// Keys that exist are reused without regard to case, and the result is never null.
TRegNode* CreateRegPath(TRegNode& root, const QStringList& path)
{
    TRegNode* node = &root;
    for (const QString& name : path)
        node = node->FindOrAddKey(name);
    return node;
}

QByteArray WriteRegistryText(const TRegNode& root)
{
    // The reader skips this line as a comment, so the format number in it does not affect reading.
    QString out = QStringLiteral("; Orvanta settings, format 1\n");
    // The root has no name, so its values go under "[]"; without that line the reader would refuse
    // them as values before the first key.
    if (!root.Values.empty()) {
        out += QLatin1String("\n[]\n");
        for (const TRegNamedValue& value : root.Values)
            AppendValue(out, value);
    }
    AppendKeys(out, root);
    return out.toUtf8();
}

std::unique_ptr<TRegNode> ReadRegistryText(const QByteArray& bytes, QStringList& problems)
{
    auto root = std::make_unique<TRegNode>();
    // Stateless makes a sequence cut off at the end of the file count as an error, instead of
    // being held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode does its work only when its result is turned into a QString, so that has to happen
    // before hasError is asked.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        problems << QStringLiteral("the file is not valid UTF-8; the characters that could not be read are replaced");

    TRegNode* current = nullptr;
    // Tells two cases of a null current apart: values under a refused key line are dropped
    // silently, as that line was already reported, while values before any key line are each
    // reported.
    bool skippingKey = false;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a file with CRLF line ends.
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const auto problem = [&](const QString& reason) {
            problems << QStringLiteral("line %1: %2; the line is skipped").arg(i + 1).arg(reason);
        };
        if (line.startsWith(u'[')) {
            // The last bracket is taken because a key name may hold "]": "[a]b]" names the key
            // "a]b".
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0) {
                problem(QStringLiteral("a key line needs a closing \"]\""));
                current = nullptr;
                skippingKey = true;
                continue;
            }
            const QStringView inner = line.mid(1, close - 1);
            // Counted from the separators, "A\B\C" being 2 + 1 = 3, so a line of absurd depth is
            // refused before it is split into names.
            const qsizetype depth = inner.isEmpty() ? 0 : inner.count(u'\\') + 1;
            if (depth > kMaxRegKeyDepth) {
                problem(QStringLiteral("a key nested %1 levels deep, more than the %2 any setting uses; its values "
                                       "are skipped too")
                            .arg(depth)
                            .arg(kMaxRegKeyDepth));
                current = nullptr;
                skippingKey = true;
                continue;
            }
            // Splitting an empty text would give one empty name, which is not valid, so "[]" is
            // turned into the empty path of the root here.
            const QStringList path = inner.isEmpty() ? QStringList() : inner.toString().split(u'\\');
            const bool valid = std::all_of(path.begin(), path.end(), TRegistryStore::IsValidKeyName);
            if (!valid || close != line.size() - 1) {
                problem(QStringLiteral("\"%1\" is not a valid key; its values are skipped too").arg(Shortened(line)));
                current = nullptr;
                skippingKey = true;
                continue;
            }
            // Also creates the keys on the way that had no section of their own. A key named twice
            // in the file leads to the same node, so its sections are merged.
            current = CreateRegPath(*root, path);
            skippingKey = false;
            continue;
        }
        if (!current) {
            if (!skippingKey)
                problem(QStringLiteral("a value before the first key"));
            continue;
        }
        // A fresh value for each line, so nothing from a line that failed halfway reaches the
        // tree.
        TRegNamedValue value;
        QString reason;
        if (!ReadValueLine(line, value, reason)) {
            problem(reason);
            continue;
        }
        // If a name occurs twice in a key, the later data wins, in the place and spelling of the
        // first.
        current->SetValue(value.Name, value.Data);
    }
    return root;
}
