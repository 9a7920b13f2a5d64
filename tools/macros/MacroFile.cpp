/*
 * Turns recorded input events into the text of a macro file and such text back into events.
 * FormatMacroFile writes a count line and one line per event. ParseMacroFile checks size and
 * count, then hands each line to ParseEventLine, which accepts a line whole or refuses it. Both
 * directions share the message codes and the letter table, so what one writes the other reads back
 * to the same values. Nothing here touches the disk, and the only lasting state is constant tables
 * built on first use.
 */
#include "tools/macros/MacroFile.h"

#include "platform/ui/KeyTable.h"

#include <QStringList>

#include <array>
#include <limits>

namespace {

struct TMessageName {
    std::uint32_t Code;
    const char* Name;
};

// The names only label a line for a human reader. A code without a row is written as UnKnown and
// still reads back, because the parser takes the number after the equals sign.
constexpr TMessageName kNames[] = {
    {256, "KEYDOWN"},     {257, "KEYUP"},         {258, "CHAR"},          {259, "DEADCHAR"},
    {260, "SYSKEYDOWN"},  {261, "SYSKEYUP"},      {262, "SYSCHAR"},       {263, "SYSDEADCHAR"},
    {265, "KEYLAST"},     {512, "MOUSEMOVE"},     {513, "LBUTTONDOWN"},   {514, "LBUTTONUP"},
    {515, "LBUTTONDBLCLK"}, {516, "RBUTTONDOWN"}, {517, "RBUTTONUP"},     {518, "RBUTTONDBLCLK"},
    {519, "MBUTTONDOWN"}, {520, "MBUTTONUP"},     {521, "MBUTTONDBLCLK"}, {522, "MOUSEWHEEL"},
};

// The letters' key codes come from the keyboard table, so the file and the
// recorder can never disagree about a letter.
const std::array<std::uint32_t, 26>& LetterCodes()
{
    static const std::array<std::uint32_t, 26> codes = [] {
        std::array<std::uint32_t, 26> c{};
        for (int i = 0; i < 26; ++i) {
            const auto vk = std::uint16_t('A' + i);
            // Scan code in the high byte, virtual key in the low one: if the table gives scan code
            // 30 for A (65), the code is 30 * 256 + 65 = 7745.
            c[i] = std::uint32_t(VirtualKeyToScanCode(vk)) * 256 + vk;
        }
        return c;
    }();
    return codes;
}

bool IsKeyMessage(std::uint32_t code)
{
    return code == MacroMsg::KeyDown || code == MacroMsg::KeyUp;
}

// A decimal number within [low, high]; nothing else (no blanks, no sign
// other than a leading minus, no other base).
bool ReadNumber(QStringView text, qint64 low, qint64 high, qint64& value)
{
    // Eleven characters fit the longest value allowed, -2147483648, and keep the sum below far
    // from overflowing 64 bits.
    if (text.isEmpty() || text.size() > 11)
        return false;
    qsizetype i = text.front() == u'-' ? 1 : 0;
    // A lone minus has no digits and is no number.
    if (i == text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    if (text.front() == u'-')
        v = -v;
    // value is written only on success, so a refused text leaves the caller's variable as it was.
    if (v < low || v > high)
        return false;
    value = v;
    return true;
}

constexpr qint64 kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr qint64 kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr qint64 kUInt32Max = std::numeric_limits<std::uint32_t>::max();

bool ParseEventLine(QStringView line, TMacroEvent& event)
{
    const auto items = line.split(u',');
    // The count must be exact: a trailing comma makes a sixth, empty item and the line is refused.
    if (items.size() != 5)
        return false;
    QStringView values[5];
    QStringView names[5];
    for (int i = 0; i < 5; ++i) {
        const qsizetype eq = items[i].indexOf(u'=');
        if (eq < 0)
            return false;
        names[i] = items[i].left(eq);
        values[i] = items[i].mid(eq + 1);
    }
    qint64 v = 0;
    // The first item's name is only a label; its value is the message.
    if (!ReadNumber(values[0], 0, kUInt32Max, v))
        return false;
    // The message has to be known before the loop, since it decides how ParamL is read.
    event.Message = std::uint32_t(v);
    bool seen[4] = {};
    static const QString kItems[4] = {QStringLiteral("ParamL"), QStringLiteral("ParamH"), QStringLiteral("Time"),
                                      QStringLiteral("hwnd")};
    for (int i = 1; i < 5; ++i) {
        int which = -1;
        for (int k = 0; k < 4; ++k)
            if (names[i].compare(kItems[k], Qt::CaseInsensitive) == 0)
                which = k;
        // The four items may come in any order. Four items, four names and no repeats mean that
        // each field is set exactly once.
        if (which < 0 || seen[which])
            return false;
        seen[which] = true;
        switch (which) {
        case 0: {
            bool ok = false;
            const std::uint32_t code =
                IsKeyMessage(event.Message) ? MacroCodeForLetter(values[i].toString(), &ok) : 0;
            if (IsKeyMessage(event.Message)) {
                if (!ok)
                    return false;
                event.ParamL = code;
            } else {
                // The range spans signed and unsigned 32 bits because a mouse x can be negative:
                // -5 is kept as 4294967291, and FormatMacroFile casts it back to -5.
                if (!ReadNumber(values[i], kInt32Min, kUInt32Max, v))
                    return false;
                event.ParamL = std::uint32_t(v);
            }
            break;
        }
        case 1:
            if (!ReadNumber(values[i], kInt32Min, kInt32Max, v))
                return false;
            event.ParamH = std::int32_t(v);
            break;
        case 2:
            if (!ReadNumber(values[i], 0, kUInt32Max, v))
                return false;
            event.Time = std::uint32_t(v);
            break;
        default:
            if (!ReadNumber(values[i], 0, kUInt32Max, v))
                return false;
            event.Hwnd = std::uint32_t(v);
            break;
        }
    }
    return true;
}

} // namespace

QString MacroMessageName(std::uint32_t code)
{
    for (const TMessageName& row : kNames)
        if (row.Code == code)
            return QString::fromLatin1(row.Name);
    return QStringLiteral("UnKnown");
}

QString MacroLetterForCode(std::uint32_t code)
{
    const auto& codes = LetterCodes();
    for (int i = 0; i < 26; ++i)
        if (codes[i] == code)
            return QString(QChar('a' + i));
    return {};
}

// A capital letter is neither a letter here nor a number, so it fails. The text "0" also returns
// 0, so only ok tells it from a failure.
std::uint32_t MacroCodeForLetter(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.size() == 1 && text[0] >= u'a' && text[0] <= u'z')
        return LetterCodes()[text[0].unicode() - u'a'];
    qint64 v = 0;
    if (ReadNumber(text, kInt32Min, kUInt32Max, v))
        return std::uint32_t(v);
    if (ok)
        *ok = false;
    return 0;
}

// Without events this gives a count line of 0, which ParseMacroFile refuses.
QByteArray FormatMacroFile(const std::vector<TMacroEvent>& events)
{
    QByteArray out;
    out.reserve(qsizetype(events.size()) * 64 + 32);
    out += "MessageCount=" + QByteArray::number(qulonglong(events.size())) + "\r\n";
    for (const TMacroEvent& e : events) {
        out += MacroMessageName(e.Message).toLatin1();
        out += '=';
        out += QByteArray::number(e.Message);
        out += ",ParamL=";
        // Only KEYDOWN and KEYUP get letters, matching the parser; a SYSKEYDOWN line carries its
        // key as a number.
        const QString letter = IsKeyMessage(e.Message) ? MacroLetterForCode(e.ParamL) : QString();
        if (!letter.isEmpty())
            out += letter.toLatin1();
        else if (IsKeyMessage(e.Message))
            out += QByteArray::number(e.ParamL);
        else
            out += QByteArray::number(std::int32_t(e.ParamL));
        out += ",ParamH=";
        out += QByteArray::number(e.ParamH);
        out += ",Time=";
        out += QByteArray::number(e.Time);
        out += ",hwnd=";
        out += QByteArray::number(e.Hwnd);
        out += "\r\n";
    }
    return out;
}

bool ParseMacroFile(const QByteArray& data, std::vector<TMacroEvent>& events)
{
    events.clear();
    if (data.size() > MacroFileMaxBytes)
        return false;
    qsizetype pos = 0;
    // The next line without its end; false at the end of the text or for a
    // line that is too long.
    QString line;
    bool tooLong = false;
    auto next = [&]() -> bool {
        if (pos >= data.size())
            return false;
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        qsizetype stop = end;
        if (stop > pos && data[stop - 1] == '\r')
            --stop;
        // The length is measured without the line end. pos stays put here, and tooLong lets the
        // code after the loop tell this stop from the plain end of the text.
        if (stop - pos > MacroLineMaxChars) {
            tooLong = true;
            return false;
        }
        line = QString::fromLatin1(data.constData() + pos, stop - pos);
        // For a last line without a line end this moves pos past the data, which the check at the
        // top takes as the end.
        pos = end + 1;
        return true;
    };
    if (!next())
        return false;
    const qsizetype eq = line.indexOf(u'=');
    qint64 declared = 0;
    if (eq < 0 || QStringView(line).left(eq).compare(u"MessageCount", Qt::CaseInsensitive) != 0 ||
        !ReadNumber(QStringView(line).mid(eq + 1), 0, kUInt32Max, declared))
        return false;
    const qint64 wanted = std::min<qint64>(declared, MacroBufferSize);
    // The declared count is not enough to reserve by: a 100-byte text declaring 20001 events
    // reserves only 100 / 16 + 1 = 7.
    events.reserve(std::size_t(std::min<qint64>(wanted, data.size() / 16 + 1)));
    // The count is tested first, so lines beyond the wanted number are not read, whatever they
    // hold. Blank lines are skipped without counting.
    while (qint64(events.size()) < wanted && next()) {
        if (line.isEmpty())
            continue;
        TMacroEvent event;
        if (!ParseEventLine(line, event)) {
            events.clear();
            return false;
        }
        events.push_back(event);
    }
    // A line that is too long discards the good events before it as well. A declared count of 0
    // also ends here, as no event was read.
    if (tooLong || events.empty()) {
        events.clear();
        return false;
    }
    return true;
}
