/*
 * Parses Delphi project files and Pascal sources in process and answers with comma texts. Both
 * parses decode the bytes, tokenize them and drop blanks, comments and directives, so the readers
 * work on meaningful tokens alone. The readers share a token index: each leaves it on the last
 * token it used, or at the end when the text runs out, and the caller's loop step moves past it.
 * ParseSourceFile also keeps the type names and members it found, and GetNames and GetMembers
 * answer from those, so they give nothing until a source has been parsed.
 */
#include "tools/projects/PascalParserServer.h"

#include "core/codec/BrnStreamer.h"
#include "core/text/CommaText.h"
#include "platform/codepage/CodePage.h"
#include "tools/projects/PasLexer.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The text of a source's bytes: a byte-order mark, else the UTF-8 test,
// else the code page.
QString DecodeSource(const QByteArray& bytes)
{
    const int encoding = TBrnStreamer::DetectEncoding(bytes);
    // The mark has to come off before decoding, or it would become the first character of the
    // first token.
    const int skip = TBrnStreamer::BOMLength(bytes, encoding);
    const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
    switch (encoding) {
    case 1:
        // The bytes are taken as UTF-16 in the machine's own order and copied by QString, so the
        // text does not depend on bytes afterwards. An odd last byte is dropped by the division.
        return QString(reinterpret_cast<const QChar*>(body.data()), body.size() / 2);
    case 2: {
        QString text(body.size() / 2, Qt::Uninitialized);
        // High byte first: the pair 00 41 becomes 0x0041, the letter A. The text was created
        // uninitialized, so this loop must set each of its characters.
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(ushort((uchar(body[2 * i]) << 8) | uchar(body[2 * i + 1])));
        return text;
    }
    case 0:
        return QString::fromUtf8(body);
    default:
        return TCodePage::System().Decode(body);
    }
}

// The tokens that are not blanks, line breaks or comments.
std::vector<TPasToken> Significant(const std::vector<TPasToken>& all)
{
    std::vector<TPasToken> out;
    out.reserve(all.size());
    for (const TPasToken& t : all)
        if (!IsPasJunk(t))
            out.push_back(t);
    return out;
}

// These words start a header in a unit, a member in a class and a nested routine before a body, so
// three different loops stop on them.
bool IsRoutineKeyword(const TPasToken& t)
{
    return t.Kind == TPasTokenKind::Identifier &&
           (PasIs(t, "procedure") || PasIs(t, "function") || PasIs(t, "constructor") || PasIs(t, "destructor"));
}

// Each of these words is closed by an "end" of its own, which is what lets Routine find the end of
// a body by counting.
bool IsBlockOpener(const TPasToken& t)
{
    return t.Kind == TPasTokenKind::Identifier &&
           (PasIs(t, "begin") || PasIs(t, "case") || PasIs(t, "try") || PasIs(t, "asm") || PasIs(t, "record"));
}

// A unit list ("uses a, b in 'x.pas', c;") from the token after "uses":
// each entry's name, and its "in" path when it has one.
struct TUsesEntry
{
    QString Name;
    // The path as written in the source, without its quotes; empty when the entry has no "in"
    // part.
    QString InPath;
};

// Reads up to the semicolon and leaves i on it, or at t.size() when there is none. An entry is
// stored only when a comma or semicolon closes it, and repeated units are kept.
std::vector<TUsesEntry> ReadUses(const std::vector<TPasToken>& t, size_t& i)
{
    std::vector<TUsesEntry> entries;
    TUsesEntry current;
    for (; i < t.size(); ++i) {
        const TPasToken& tok = t[i];
        if (tok.Text == u";" || tok.Text == u",") {
            // An empty name is passed over, so a stray comma adds no entry.
            if (!current.Name.isEmpty())
                entries.push_back(current);
            current = {};
            if (tok.Text == u";")
                break;
        } else if (tok.Kind == TPasTokenKind::Identifier && PasIs(tok, "in")) {
            if (i + 1 < t.size() && t[i + 1].Kind == TPasTokenKind::String) {
                QString path = t[i + 1].Text.toString();
                // The token still has its quotes: mid drops the first and last character, then
                // each doubled quote becomes one. The token 'it''s.pas' gives it's.pas.
                path = path.mid(1, path.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                current.InPath = path;
                ++i;
            }
        } else if (tok.Kind == TPasTokenKind::Identifier || tok.Text == u".") {
            // Dotted unit names arrive as separate tokens and are joined here: "System", "." and
            // "SysUtils" become System.SysUtils.
            current.Name += tok.Text;
        }
    }
    return entries;
}

// From the token after a type's "class"/"record"/"object"/"interface"
// keyword to its closing "end": the member names. i ends on that "end".
QStringList ReadMembers(const std::vector<TPasToken>& t, size_t& i)
{
    QStringList members;
    // The type's own keyword is already behind i, so its level counts as open from the start.
    int depth = 1;
    // True where the next plain identifier would be a member's name, false while a type or the
    // rest of a declaration is passed. For "A, B: Integer;" A is taken, the comma asks for another
    // name, B is taken, and the colon turns the flag off so that Integer is not.
    bool expectName = true;
    for (; i < t.size(); ++i) {
        const TPasToken& tok = t[i];
        // A nested record has an "end" of its own and adds a level. The "case" of a variant part
        // shares the record's "end", so counting it would run past the type.
        if (tok.Kind == TPasTokenKind::Identifier && (PasIs(tok, "record") || PasIs(tok, "case"))) {
            if (PasIs(tok, "record"))
                ++depth;
            continue;
        }
        if (tok.Kind == TPasTokenKind::Identifier && PasIs(tok, "end")) {
            if (--depth == 0)
                return members;
            continue;
        }
        // Fields of a nested record are not members of the outer type; only the nested record's
        // own name was taken.
        if (depth > 1)
            continue;
        if (tok.Text == u";") {
            expectName = true;
            continue;
        }
        if (tok.Kind != TPasTokenKind::Identifier) {
            if (tok.Text != u",")
                expectName = false;
            continue;
        }
        // Section words and member keywords are not names themselves, but a name may follow them
        // directly, as in "private FCount" or "class function Make".
        if (IsRoutineKeyword(tok) || PasIs(tok, "property") || PasIs(tok, "class") || PasIs(tok, "private") ||
            PasIs(tok, "protected") || PasIs(tok, "public") || PasIs(tok, "published") || PasIs(tok, "strict") ||
            PasIs(tok, "var") || PasIs(tok, "const")) {
            expectName = true;
            continue;
        }
        if (expectName) {
            // Overloads share one entry, in the spelling met first.
            if (!members.contains(tok.Text.toString(), Qt::CaseInsensitive))
                members << tok.Text.toString();
            expectName = false;
        }
        if (i + 1 < t.size() && t[i + 1].Text == u",")
            expectName = true;
    }
    // Reached only when the closing "end" is missing: the names found so far are returned and i is
    // at the end.
    return members;
}

// What one source gives, in the order found. Headers holds a routine twice when it is declared in
// the interface and written out in the implementation; Bodies has an entry only where a closing
// "end" was found.
struct TSourceParse
{
    QStringList Types, Headers, Bodies, Units;
    // Keyed by the upper-cased type name, because Pascal names ignore case; a later type of the
    // same name replaces the members of an earlier one.
    std::map<QString, QStringList> Members;
};

// One pass over the significant tokens of one text. The tokens are views into that text, so the
// string given to the constructor must live until Run returns.
class TSourceParser
{
public:
    explicit TSourceParser(const QString& text) : m_t(Significant(TokenizePascal(text))) {}

    TSourceParse Run()
    {
        // The token count stands for "no implementation section", since no token has that index.
        size_t implementation = m_t.size();
        for (size_t i = 0; i < m_t.size(); ++i)
            if (m_t[i].Kind == TPasTokenKind::Identifier && PasIs(m_t[i], "implementation")) {
                implementation = i;
                break;
            }
        // Without an implementation section (a program, a library) bodies
        // follow their headers anywhere.
        const size_t bodiesFrom = implementation == m_t.size() ? 0 : implementation;
        // Each branch moves i to the last token it dealt with. A class body is jumped over whole,
        // so the methods declared in it become members and not headers.
        for (size_t i = 0; i < m_t.size(); ++i) {
            const TPasToken& tok = m_t[i];
            if (tok.Kind != TPasTokenKind::Identifier)
                continue;
            if (PasIs(tok, "uses")) {
                ++i;
                for (const TUsesEntry& e : ReadUses(m_t, i))
                    m_out.Units << e.Name;
            } else if (IsTypeStart(i)) {
                const QString name = m_t[i].Text.toString();
                size_t k = i + 2;
                if (k < m_t.size() && PasIs(m_t[k], "packed"))
                    ++k;
                m_out.Types << name;
                size_t j = k + 1;
                // class(TBase): the ancestors are no members.
                if (j < m_t.size() && m_t[j].Text == u"(") {
                    while (j < m_t.size() && m_t[j].Text != u")")
                        ++j;
                    ++j;
                }
                m_out.Members[name.toUpper()] = ReadMembers(m_t, j);
                i = j;
            } else if (IsRoutineKeyword(tok)) {
                // Ahead of the implementation a routine is a declaration only. Looking for a body
                // there would run on into the declarations that follow.
                i = Routine(i, i >= bodiesFrom);
            }
        }
        // A member is not moved on return by itself, hence the explicit move. It empties m_out, so
        // Run is good for one call per object.
        return std::move(m_out);
    }

private:
    // "Name = class|record|object|interface" that is neither "class of" nor
    // a forward declaration ("= class;").
    bool IsTypeStart(size_t i) const
    {
        // Asks for the name, the equals sign, the keyword and one token after it. This also keeps
        // the look past "packed" within range.
        if (i + 3 >= m_t.size() || m_t[i + 1].Text != u"=")
            return false;
        size_t k = i + 2;
        if (PasIs(m_t[k], "packed"))
            ++k;
        if (k + 1 >= m_t.size())
            return false;
        const TPasToken& kind = m_t[k];
        if (!(PasIs(kind, "class") || PasIs(kind, "record") || PasIs(kind, "object") || PasIs(kind, "interface")))
            return false;
        return !PasIs(m_t[k + 1], "of") && m_t[k + 1].Text != u";";
    }

    // A routine from its keyword: records its header and, with a body, the
    // body's span; returns the index of the routine's last token.
    size_t Routine(size_t i, bool bodyAllowed)
    {
        const TPasToken& keyword = m_t[i];
        size_t j = i + 1;
        // A procedural type ("procedure(A: Integer)") has no name.
        if (j >= m_t.size() || m_t[j].Kind != TPasTokenKind::Identifier)
            return i;
        QString name = m_t[j].Text.toString();
        // Takes in the qualified name of a method, two tokens at a time: "TFoo", ".", "Bar" gives
        // TFoo.Bar, the name the body entry starts with.
        for (size_t n = j + 1; n + 1 < m_t.size() && m_t[n].Text == u"." &&
                               m_t[n + 1].Kind == TPasTokenKind::Identifier;
             n += 2)
            name += u'.' + m_t[n + 1].Text.toString();
        QString header = keyword.Text.toString();
        int parens = 0;
        for (; j < m_t.size(); ++j) {
            const TPasToken& tok = m_t[j];
            if (tok.Text == u"(")
                ++parens;
            else if (tok.Text == u")")
                --parens;
            // Semicolons between parameters are inside parentheses and belong to the header; the
            // first one outside ends it.
            if (tok.Text == u";" && parens <= 0)
                break;
            // The blanks of the source are gone, so one is put back where words would run together
            // or a type follows a colon. "function F(A: Integer; B: string): Boolean;" comes out
            // as "function F(A: Integer;B: string): Boolean;".
            if (tok.Kind == TPasTokenKind::Identifier && (header.back().isLetterOrNumber() || header.back() == u':'))
                header += u' ';
            header += tok.Text;
        }
        header += u';';
        m_out.Headers << header;
        if (!bodyAllowed)
            return j;
        // Directives after the header; "forward" and "external" end without a body.
        size_t k = j + 1;
        // Passes words such as "overload;" or "stdcall;", each up to its semicolon, until
        // something starts the declarations or the body.
        while (k < m_t.size() && m_t[k].Kind == TPasTokenKind::Identifier && !IsBlockOpener(m_t[k]) &&
               !IsRoutineKeyword(m_t[k]) && !PasIs(m_t[k], "var") && !PasIs(m_t[k], "const") &&
               !PasIs(m_t[k], "type") && !PasIs(m_t[k], "label")) {
            if (PasIs(m_t[k], "forward") || PasIs(m_t[k], "external"))
                return k;
            while (k < m_t.size() && m_t[k].Text != u";")
                ++k;
            ++k;
        }
        // Declarations and nested routines, then the body.
        for (; k < m_t.size(); ++k) {
            if (IsRoutineKeyword(m_t[k])) {
                // A nested routine is read in full by recursion, so its "begin" is not taken for
                // the outer one. Its body entry therefore comes before that of the routine around
                // it.
                k = Routine(k, true);
                continue;
            }
            if (PasIs(m_t[k], "record")) {
                size_t r = k + 1;
                // Called only to move r to the record's "end", which the check further down would
                // otherwise take as a sign that there is no body.
                ReadMembers(m_t, r);
                k = r;
                continue;
            }
            if (PasIs(m_t[k], "begin") || PasIs(m_t[k], "asm"))
                break;
            // No body came before the section or block ended. Stepping back one token lets the
            // caller see this word itself.
            if (PasIs(m_t[k], "implementation") || PasIs(m_t[k], "end"))
                return k - 1;
        }
        if (k >= m_t.size())
            return k;
        // The loop starts on the opener itself, so the count goes to 1 at once. "begin try ...
        // end; end" runs 1, 2, 1, 0 and stops at the second "end".
        int depth = 0;
        for (; k < m_t.size(); ++k) {
            if (IsBlockOpener(m_t[k]))
                ++depth;
            else if (m_t[k].Kind == TPasTokenKind::Identifier && PasIs(m_t[k], "end") && --depth == 0)
                break;
        }
        if (k >= m_t.size())
            return k;
        const TPasToken& end = m_t[k];
        // Put together piece by piece: chained arg() calls would read a
        // number put in earlier as a placeholder of its own.
        m_out.Bodies << name + u'%' + QString::number(keyword.Line + 1) + u':' + QString::number(keyword.Column) +
                            u'#' + QString::number(end.Line + 1) + u':' + QString::number(end.Column) + u'%';
        return k;
    }

    std::vector<TPasToken> m_t;
    TSourceParse m_out;
};

} // namespace

// fileName is input and output: it is overwritten only after the file has been read, and a file
// that does not open leaves all three arguments as they were.
HRESULT TPascalParserServer::ParseProjectFile(QString& fileName, QString& list2, QString& list3, bool)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    const QString text = DecodeSource(file.readAll());
    QString folder = QFileInfo(fileName).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const std::vector<TPasToken> t = Significant(TokenizePascal(text));
    QStringList units, names, folders;
    // Only the first program, library or package heading counts, and after it only the first
    // "uses" or "contains" list. Without such a list the outputs are empty and the call still
    // succeeds.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (!(PasIs(t[i], "program") || PasIs(t[i], "library") || PasIs(t[i], "package")))
            continue;
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (!PasIs(t[j], "uses") && !PasIs(t[j], "contains"))
                continue;
            ++j;
            for (const TUsesEntry& e : ReadUses(t, j)) {
                // Each entry adds one item to each of the three lists, which keeps them parallel;
                // callers pair file names and folders by index.
                units << e.Name;
                if (e.InPath.isEmpty()) {
                    names << e.Name + QStringLiteral(".pas");
                    folders << folder;
                } else {
                    QString rel = e.InPath;
                    rel.replace(u'\\', u'/');
                    // For "sub\b.pas" the last slash is at 3: the name is b.pas and the folder
                    // gets "sub/" added. Without a slash cut is -1, so mid(0) gives the whole path
                    // as the name and the project's own folder is used.
                    const qsizetype cut = rel.lastIndexOf(u'/');
                    names << rel.mid(cut + 1);
                    QString sub = QFileInfo(folder + rel.left(cut + 1)).absoluteFilePath();
                    if (!sub.endsWith(u'/'))
                        sub += u'/';
                    folders << (cut < 0 ? folder : sub);
                }
            }
            break;
        }
        break;
    }
    fileName = ToCommaText(units);
    list2 = ToCommaText(names);
    list3 = ToCommaText(folders);
    return S_OK;
}

HRESULT TPascalParserServer::SetParseMode(int mode)
{
    ParseMode = mode;
    return S_OK;
}

// A file that does not open returns before anything is stored, so the names and members of the
// last successful parse stay in place.
HRESULT TPascalParserServer::ParseSourceFile(const QString& fileName, QString& l1, QString& l2, QString& l3,
                                             QString& l4, const QByteArray& source)
{
    QByteArray bytes = source;
    if (!fileName.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return E_FAIL;
        bytes = file.readAll();
    }
    // The decoded text is a temporary that lives to the end of this statement. Parsing has to
    // finish within it, because the tokens point into that text; the result holds strings of its
    // own.
    TSourceParse parse = TSourceParser(DecodeSource(bytes)).Run();
    l1 = ToCommaText(parse.Types);
    l2 = ToCommaText(parse.Headers);
    l3 = ToCommaText(parse.Bodies);
    l4 = ToCommaText(parse.Units);
    m_names = parse.Types;
    m_members = std::move(parse.Members);
    return S_OK;
}

// The type name is matched without case. A name that is not known gives an empty text and S_OK,
// not an error.
HRESULT TPascalParserServer::GetMembers(const QString&, const QString& itemName, const QString&, QString& members)
{
    const auto found = m_members.find(itemName.toUpper());
    members = found == m_members.end() ? QString() : ToCommaText(found->second);
    return S_OK;
}

HRESULT TPascalParserServer::GetNames(QString& names)
{
    names = ToCommaText(m_names);
    return S_OK;
}

// Returns the one shared slot by reference, so assigning to the result installs a factory and
// assigning an empty function removes it.
std::function<TParserRef()>& CobrnParserCoClass::Factory()
{
    static std::function<TParserRef()> factory;
    return factory;
}

// Also called from inside the job that loads a Delphi project, so a factory should be in place
// before such a job starts and stay unchanged while it runs.
TParserRef CobrnParserCoClass::Create()
{
    if (Factory())
        return Factory()();
    return std::make_shared<TPascalParserServer>();
}
