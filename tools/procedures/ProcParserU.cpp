/*
 * Finds the routines in a source text and feeds them to a list view. ScanProcedures picks a
 * scanner by extension; the scanner cuts the text into tokens, looks for routine headers and
 * returns TProcInfo records, which TProcParser keeps in m_entries. Filter turns the entries into
 * indexes in line order, AddRows hands these to the view, and GotoSelectedProc turns the selected
 * one back into a line, so m_entries has to stay the scan that the rows came from. RunFilter
 * filters on a worker while a local event loop runs, FillProcBox on the calling thread.
 */
#include "tools/procedures/ProcParserU.h"

#include "tools/procedures/CppTokenList.h"
#include "tools/projects/ParseWait.h"
#include "tools/projects/PasLexer.h"
#include "tools/projects/ProjectClassU.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString Collapsed(const QString& text)
{
    return text.simplified();
}

// ---------------------------------------------------------------------------
// Pascal

bool NextCharOnLineIsOneOf(const QString& text, qsizetype from, QStringView set)
{
    for (qsizetype k = from; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'\r' || c == u'\n')
            return false;
        if (c == u' ' || c == u'\t')
            continue;
        return set.contains(c);
    }
    return false;
}

// Scans Pascal source. Run walks the tokens and passes over class declarations, whose method
// headers have no bodies; Header and Add make entries of the routines that remain. The text is
// held by reference and the tokens are views into it, so the caller's string must outlive the
// scanner.
class TPascalScan
{
public:
    TPascalScan(const QString& text, const QString& ext) : m_text(text), m_ext(ext), m_t(TokenizePascal(text)) {}

    std::vector<TProcInfo> Run()
    {
        size_t i = 0;
        // In a unit, the headers before "implementation" only announce routines whose bodies come
        // later. Scanning starts behind that word, or such routines would be listed twice.
        if (m_ext != u".DPR" && m_ext != u".INC") {
            while (i < m_t.size() && !Keyword(i, "implementation"))
                ++i;
            if (i >= m_t.size())
                throw EProcParserError("Implementation section not found (parser error?)");
            ++i;
        }
        // inClass holds from "= class" to the end of that declaration, memberSeen tells whether it
        // has shown a member or an access section yet, and afterClass holds while the last token
        // that counts was "class".
        bool inClass = false, memberSeen = false, afterClass = false;
        while (i < m_t.size()) {
            if (!inClass && IsRoutineKeyword(i)) {
                // Header returns the token that ended the header, which the rest of this pass
                // handles. It may also return the end, so the check has to come before m_t[i] is
                // read.
                i = Header(i, afterClass);
                afterClass = false;
                if (i >= m_t.size())
                    break;
            }
            const TPasToken& tok = m_t[i];
            if (IsClassDeclaration(i)) {
                inClass = true;
                memberSeen = false;
            } else if (inClass) {
                // A ";" ends the declaration only before the first member: "TFoo = class(TBar);"
                // has no "end", whereas the ";" behind "procedure Run" closes just that member.
                if (Keyword(i, "function") || Keyword(i, "procedure") || Keyword(i, "property") ||
                    AccessKeyword(i))
                    memberSeen = true;
                else if (Keyword(i, "end") || (tok.Text == u";" && !memberSeen))
                    inClass = false;
            }
            // In "class procedure TFoo.Make;" this steps over "class" and the junk behind it, so
            // the next pass meets "procedure" with afterClass still set.
            if (Keyword(i, "class")) {
                afterClass = true;
                ++i;
                while (i < m_t.size() && IsPasJunk(m_t[i]))
                    ++i;
            } else {
                if (!IsPasJunk(tok))
                    afterClass = false;
                ++i;
            }
        }
        return std::move(m_out);
    }

private:
    // Keywords count only in ".PAS" documents.
    bool Keyword(size_t i, const char* word) const
    {
        return m_ext == u".PAS" && m_t[i].Kind == TPasTokenKind::Identifier && PasIs(m_t[i], word);
    }

    bool IsRoutineKeyword(size_t i) const
    {
        return Keyword(i, "constructor") || Keyword(i, "destructor") || Keyword(i, "function") ||
               Keyword(i, "procedure");
    }

    // Works by pointer distance, which holds only because the token's Text views the very buffer
    // of m_text.
    qsizetype EndOffset(size_t i) const
    {
        return m_t[i].Text.data() - m_text.constData() + m_t[i].Text.size();
    }

    // These words may also name a field. "public" alone on its line opens a section, while in
    // "public: Integer;" the ":" behind it shows a plain identifier.
    bool AccessKeyword(size_t i) const
    {
        if (!(Keyword(i, "private") || Keyword(i, "protected") || Keyword(i, "public") || Keyword(i, "published")))
            return false;
        return !NextCharOnLineIsOneOf(m_text, EndOffset(i), u"#$&'()*+,./:;<=>[]^@");
    }

    bool IsClassDeclaration(size_t i) const
    {
        if (!Keyword(i, "class"))
            return false;
        size_t k = i;
        while (k > 0) {
            --k;
            if (!IsPasJunk(m_t[k]))
                break;
        }
        if (k == i || m_t[k].Text != u"=")
            return false;
        // "class of" is a class reference, no declaration.
        const qsizetype from = EndOffset(i);
        // The next character on the line decides: the "(" in "= class(TBase)" makes it a
        // declaration, the "o" in "= class of TBase" rules it out.
        for (qsizetype p = from; p < m_text.size(); ++p) {
            const QChar c = m_text[p];
            if (c == u'\r' || c == u'\n')
                return true;
            if (c == u' ' || c == u'\t')
                continue;
            return !(c.isLetterOrNumber() || c == u'_');
        }
        return true;
    }

    // Collects the header from the keyword at i; returns the index of the
    // token that ended it (its ";"), or the end.
    size_t Header(size_t i, bool afterClass)
    {
        const TPasToken& keyword = m_t[i];
        QString header;
        bool named = false;
        int parens = 0;
        bool endedAtSemicolon = false;
        size_t k = i;
        // Parentheses are counted because ";" also separates parameters. In "procedure Add(A:
        // Integer; B: Integer);" the first ";" meets parens at 1 and is kept as text, the second
        // meets 0 and ends the header.
        for (; k < m_t.size(); ++k) {
            const TPasToken& tok = m_t[k];
            if (tok.Kind == TPasTokenKind::LineBreak) {
                header += u' ';
                continue;
            }
            // k > i keeps the keyword itself from passing as the name. A "(" before a name means a
            // type such as "TEvent = procedure(Sender: TObject)", which must not become an entry.
            if (k > i && !named) {
                if (tok.Kind == TPasTokenKind::Identifier)
                    named = true;
                else if (tok.Text == u"(")
                    return k; // a procedural type
            }
            if (tok.Text == u"(")
                ++parens;
            else if (tok.Text == u")")
                --parens;
            else if (tok.Text == u";" && parens <= 0) {
                endedAtSemicolon = true;
                break;
            }
            header += tok.Text;
        }
        if (!named)
            return k;
        if (endedAtSemicolon)
            header += u';';
        // Run has already stepped over "class", so the word is put back here.
        if (afterClass)
            header = QStringLiteral("class ") + header;
        TProcInfo info;
        info.Line = keyword.Line + 1;
        info.Header = Collapsed(header);
        const QString word = keyword.Text.toString().toLower();
        // A class constructor or class destructor ends up as "Unknown".
        if (afterClass)
            info.KindText = word == u"function"    ? QStringLiteral("Class Func")
                            : word == u"procedure" ? QStringLiteral("Class Proc")
                                                   : QStringLiteral("Unknown");
        else
            info.KindText = word[0].toUpper() + word.mid(1);
        Add(std::move(info));
        return k;
    }

    // Cuts the name out of the header. "class function TFoo.Count(A: Byte): Integer;" loses "class
    // ", then "function ", then everything from the "(", which leaves DisplayName "TFoo.Count" and
    // ClassName "TFoo". A header without a name is dropped. ProcName and State stay unset, so
    // ProcPicture and ProcMatchText have to read the Header for Pascal.
    void Add(TProcInfo info)
    {
        QString text = info.Header;
        if (text.startsWith(QLatin1String("CLASS "), Qt::CaseInsensitive))
            text = text.mid(6);
        const qsizetype blank = text.indexOf(u' ');
        text = blank < 0 ? QString() : text.mid(blank + 1);
        for (QChar cut : {u'(', u':'}) {
            const qsizetype at = text.indexOf(cut);
            if (at >= 0)
                text.truncate(at);
        }
        if (text.endsWith(u';'))
            text.chop(1);
        text = text.trimmed();
        if (text.isEmpty())
            return;
        info.DisplayName = text;
        const qsizetype dot = text.indexOf(u'.');
        info.ClassName = dot < 0 ? QString() : text.left(dot);
        m_out.push_back(std::move(info));
    }

    const QString& m_text;
    QString m_ext;
    std::vector<TPasToken> m_t;
    std::vector<TProcInfo> m_out;
};

// ---------------------------------------------------------------------------
// C/C++ and C#

class TCppScan
{
public:
    TCppScan(const QString& text, bool csharp) : m_csharp(csharp), m_t(TokenizeCpp(text)) {}

    // Looks for bodies first: a "{" at bodyDepth whose preceding token can end a header starts a
    // routine, and Routine reads the header backwards from there. For C++ bodyDepth stays 0, so a
    // "{" inside a namespace or class is only counted. Call it once per scanner, as m_out is moved
    // out at the end.
    std::vector<TProcInfo> Run()
    {
        const size_t n = m_t.size();
        size_t i = 0;
        int depth = 0;
        // C#: the bodies sit one level inside a class or struct.
        int bodyDepth = 0;
        if (m_csharp) {
            // -1 means that no class is open. Tokens are then passed over until "class" or
            // "struct" turns up, so the braces of a surrounding namespace do not enter the count.
            bodyDepth = -1;
        }
        for (; i < n; ++i) {
            const TCppToken& tok = m_t[i];
            if (m_csharp && bodyDepth < 0) {
                if (tok.Kind == TCppTokenKind::Identifier && (tok.Text == u"class" || tok.Text == u"struct")) {
                    while (i < n && m_t[i].Text != u"{")
                        ++i;
                    // The inner loop stops on the class's "{" and the outer ++i passes it, so the
                    // depth is set here instead of being counted. Without a "{" the scan ends.
                    depth = 1;
                    bodyDepth = 1;
                }
                continue;
            }
            if (tok.Kind != TCppTokenKind::Symbol)
                continue;
            if (tok.Text == u"}") {
                depth = qMax(0, depth - 1);
                if (m_csharp && depth == 0)
                    bodyDepth = -1; // the class ended: look for the next one
                continue;
            }
            if (tok.Text != u"{")
                continue;
            // Routine runs before the depth goes up. Up to the matching "}" the depth then stays
            // above bodyDepth, so blocks inside the body are not taken for routines.
            if (depth == bodyDepth && Accepted(i))
                Routine(i);
            ++depth;
        }
        return std::move(m_out);
    }

private:
    size_t PrevSignificant(size_t i) const
    {
        while (i > 0) {
            --i;
            if (!IsCppJunk(m_t[i]))
                return i;
        }
        return npos;
    }

    bool Accepted(size_t brace) const
    {
        const size_t k = PrevSignificant(brace);
        if (k == npos)
            return false;
        // The last token before the "{" decides: "void Run() const {" passes by its "const", while
        // "namespace {", "struct TFoo {" and "= {" do not.
        const QStringView t = m_t[k].Text;
        return t == u")" || t == u"()" || t == u"const" || t == u"volatile" || (m_csharp && t == u"{");
    }

    // Makes an entry from the header in front of the "{" at brace: first its start, then backwards
    // the parameter list, the name, the class and the return type. "int TFoo::Sum(int a) {" gives
    // ProcName "Sum", ClassName "TFoo", ReturnType "int" and State 0.
    void Routine(size_t brace)
    {
        // The header's start.
        size_t k = brace;
        size_t start = 0;
        while (k > 0) {
            --k;
            const TCppToken& tok = m_t[k];
            if (IsCppJunk(tok))
                continue;
            if (tok.Text == u"}" || tok.Text == u";" || tok.Text == u"{" || tok.Kind == TCppTokenKind::Directive) {
                start = k + 1;
                if (tok.Kind == TCppTokenKind::Directive)
                    while (start < brace && IsCppJunk(m_t[start]))
                        ++start;
                else
                    while (start < brace && m_t[start].Kind == TCppTokenKind::Comment)
                        ++start;
                break;
            }
        }
        // C# attributes ("[Test]") are no part of the header.
        if (m_csharp) {
            for (size_t a = start; a < brace; ++a)
                if (m_t[a].Text == u"]")
                    start = a + 1;
        }
        // A ":" between the header and the body (a constructor's initialiser
        // list) ends the parameter list's search.
        size_t from = brace;
        int parens = 0;
        // Only a ":" outside parentheses counts. In "TFoo::TFoo(int a) : m_a(a) {" a search from
        // the brace would take "(a)" for the parameters and "m_a" for the name.
        for (size_t a = start; a < brace; ++a) {
            const QStringView t = m_t[a].Text;
            if (t == u"(")
                ++parens;
            else if (t == u")")
                --parens;
            else if (t == u":" && parens == 0 && !m_csharp) {
                from = a;
                break;
            }
        }
        QStringList params;
        int count = 0;
        size_t p = from;
        // Goes back to the "(" that matches the last ")", so nested pairs stay inside: for "(void
        // (*fn)(int))" count runs 1, 2, 1, 2, 1, 0. "()" is a single token and needs no counting.
        // A "const" behind the list is collected with it.
        while (p > start) {
            --p;
            const TCppToken& tok = m_t[p];
            if (tok.Kind == TCppTokenKind::LineBreak)
                continue;
            params.prepend(tok.Text.toString());
            if (tok.Text == u")")
                ++count;
            else if (tok.Text == u"(" && --count == 0)
                break;
            else if (tok.Text == u"()" && count == 0)
                break;
        }
        const size_t nameAt = PrevSignificant(p);
        if (nameAt == npos || nameAt < start)
            return;
        TProcInfo info;
        info.ProcName = m_t[nameAt].Text.toString();
        info.Line = m_t[nameAt].Line + 1;
        size_t before = PrevSignificant(nameAt);
        if (before != npos && before >= start && m_t[before].Text == u"~") {
            info.ProcName.prepend(u'~');
            before = PrevSignificant(before);
        }
        size_t returnEnd = nameAt;
        if (info.ProcName.startsWith(u'~'))
            returnEnd = PrevSignificant(nameAt);
        info.State = 1;
        // The token before "::" is the class, and comparing it with the name gives the kind:
        // TFoo::TFoo is 2, TFoo::~TFoo is 3, TFoo::Run is 0. Without "::" State stays 1.
        if (!m_csharp && before != npos && before >= start && m_t[before].Text == u"::") {
            const size_t cls = PrevSignificant(before);
            if (cls != npos && cls >= start) {
                info.ClassName = m_t[cls].Text.toString();
                returnEnd = cls;
                info.State = info.ProcName == info.ClassName            ? 2
                             : info.ProcName == u'~' + info.ClassName   ? 3
                                                                        : 0;
            }
        }
        if (m_csharp) {
            CSharp(info, start, returnEnd, params);
            return;
        }
        QString returnType;
        for (size_t r = start; r < returnEnd; ++r)
            if (m_t[r].Kind != TCppTokenKind::Comment && m_t[r].Kind != TCppTokenKind::LineBreak)
                returnType += m_t[r].Text;
        info.ReturnType = Collapsed(returnType);
        info.ParamText = params.join(QString());
        const bool isVoid = info.ReturnType.contains(QLatin1String("void"));
        switch (info.State) {
        case 1: info.KindText = isVoid ? QStringLiteral("Procedure") : QStringLiteral("Function"); break;
        case 2: info.KindText = QStringLiteral("Constructor"); break;
        case 3: info.KindText = QStringLiteral("Destructor"); break;
        default: info.KindText = isVoid ? QStringLiteral("Class Proc") : QStringLiteral("Class Func"); break;
        }
        QString header = info.ReturnType;
        if (!info.ClassName.isEmpty())
            header += u' ' + info.ClassName + QStringLiteral("::");
        else
            header += u' ';
        header += info.ProcName + u' ' + info.ParamText;
        info.Header = Collapsed(header);
        info.DisplayName = info.ClassName.isEmpty() ? info.ProcName : info.ClassName + QStringLiteral("::") + info.ProcName;
        m_out.push_back(std::move(info));
    }

    // Completes a C# member and moves info into m_out, so the caller must not use info afterwards.
    // nameAt is where the part in front of the name ends.
    void CSharp(TProcInfo& info, size_t start, size_t nameAt, const QStringList& params)
    {
        // The access modifier, searched only within this member's header.
        size_t access = npos;
        for (size_t a = start; a < nameAt; ++a)
            if (m_t[a].Text == u"private" || m_t[a].Text == u"protected" || m_t[a].Text == u"public")
                access = a;
        QStringList type;
        // What stands between the access modifier and the name counts as the type, other modifiers
        // included: "public static int Count()" gives "static int". A constructor has nothing
        // there and gets State 0.
        for (size_t r = access == npos ? start : access + 1; r < nameAt; ++r)
            if (!IsCppJunk(m_t[r]))
                type << m_t[r].Text.toString();
        QStringList trimmed;
        for (const QString& p : params)
            if (!p.trimmed().isEmpty())
                trimmed << p.trimmed();
        info.ParamText = trimmed.join(u' ');
        const QString modifier = access == npos ? QString() : m_t[access].Text.toString();
        info.ReturnType = type.join(u' ');
        info.ClassName.clear();
        info.State = type.isEmpty() ? 0 : 1;
        info.KindText = type.isEmpty() ? QStringLiteral("Procedure") : QStringLiteral("Function");
        info.DisplayName = Collapsed(modifier + u' ' + info.ReturnType + u' ' + info.ProcName);
        info.Header = Collapsed(modifier + u' ' + info.ReturnType + u' ' + info.ProcName + u' ' + info.ParamText);
        m_out.push_back(std::move(info));
    }

    static constexpr size_t npos = size_t(-1);
    bool m_csharp;
    std::vector<TCppToken> m_t;
    std::vector<TProcInfo> m_out;
};

// Gives the position of the first match, not a number of matches; -1 means that the word is
// missing.
int CountOf(const QString& text, const char* word)
{
    return int(text.indexOf(QLatin1String(word)));
}

} // namespace

int ProcLanguage(const QString& ext)
{
    if (ext == u".PAS")
        return 0;
    if (ext == u".CPP" || ext == u".C")
        return 1;
    if (ext == u".CS" || ext == u".C#")
        return 2;
    if (ext == u".JAVA")
        return 3;
    if (ext == u".BAS")
        return 4;
    if (ext == u".PHP")
        return 5;
    if (ext == u".JS")
        return 6;
    if (ext == u".VB" || ext == u".VBS")
        return 7;
    if (ext == u".SQL")
        return 8;
    if (ext == u".HTML" || ext == u".HTM")
        return 9;
    return 0;
}

std::vector<TProcInfo> ScanProcedures(const QString& text, const QString& upperExt)
{
    // Without this an empty unit would reach the Pascal scan and throw for its missing
    // "implementation".
    if (text.isEmpty())
        return {};
    switch (ProcLanguage(upperExt)) {
    case 0: return TPascalScan(text, upperExt).Run();
    case 1: return TCppScan(text, false).Run();
    case 2: return TCppScan(text, true).Run();
    default: return {};
    }
}

// Pascal entries carry no State, so the header's words decide: 2 constructor, 3 destructor, 1
// function, 0 the rest. If both "function" and "procedure" occur, the earlier wins: "function
// TFoo.RunProcedure" has them at 0 and 17 and gives 1.
int ProcPicture(const TProcInfo& info, int language)
{
    if (language != 0)
        return info.State;
    const QString h = info.Header.toUpper();
    const int ctor = CountOf(h, "CONSTRUCTOR"), dtor = CountOf(h, "DESTRUCTOR");
    if (ctor >= 0 && (dtor < 0 || ctor < dtor))
        return 2;
    if (dtor >= 0 && (ctor < 0 || dtor < ctor))
        return 3;
    const int func = CountOf(h, "FUNCTION"), proc = CountOf(h, "PROCEDURE");
    if (func >= 0 && (proc < 0 || func <= proc))
        return 1;
    return 0;
}

// For "class procedure TFoo.Bar(A: TRect);" the first blank leaves "procedure TFoo.Bar(A:
// TRect);", the dot leaves "Bar(A: TRect);" and the "(", searched again because it has moved,
// leaves "Bar".
QString ProcMatchText(const TProcInfo& info, int language)
{
    if (language != 0)
        return info.ProcName;
    QString text = info.Header;
    const qsizetype blank = text.indexOf(u' ');
    text = blank < 0 ? QString() : text.mid(blank + 1);
    // Only a "." before the first "(" starts the name: a dotted type in the
    // parameters does not.
    const qsizetype paren = text.indexOf(u'(');
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0 && (paren < 0 || dot < paren))
        text = text.mid(dot + 1);
    const qsizetype cut = text.indexOf(u'(');
    if (cut >= 0)
        text.truncate(cut);
    return text.trimmed();
}

TProcParser::TProcParser(const QString& text, const QString& upperExt, IProcListView* view,
                         std::atomic<bool>* abortFlag)
    : Extension(upperExt), m_view(view), m_abort(abortFlag)
{
    SortColumn = 1;
    // Parse needs Extension, which is already set above. An exception from the scan leaves the
    // constructor; a RunFilter that gives up does not, and the entries are then kept with the view
    // unfilled.
    Parse(text);
    RunFilter();
}

TProcParser::~TProcParser()
{
    *m_alive = false;
}

void TProcParser::Parse(const QString& text)
{
    // Replacing the entries puts the indexes held by the view's rows out of date until it is
    // filled again.
    Language = ProcLanguage(Extension);
    m_entries = ScanProcedures(text, Extension);
}

bool TProcParser::HasFilter(const QString& searchText)
{
    return !searchText.isEmpty() && searchText != u"Search...";
}

std::vector<int> TProcParser::Sorted(int sortColumn) const
{
    std::vector<int> order(m_entries.size());
    // Only indexes are sorted; the entries stay in place because the rows refer to them by index.
    // Both sorts are stable, so equal names or lines keep the order of the scan.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    if (sortColumn == 3) {
        // Lines compare as numbers: 999,999 comes before 1,000,000.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return m_entries[size_t(a)].Line < m_entries[size_t(b)].Line; });
    } else {
        QCollator collator(QLocale::system());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return collator.compare(m_entries[size_t(a)].DisplayName, m_entries[size_t(b)].DisplayName) < 0;
        });
    }
    return order;
}

// Static and fed only by its arguments, so RunFilter can run it on a worker without touching the
// parser. An abort ends the loop early and returns what was found so far, still in line order.
std::vector<int> TProcParser::Filter(const std::vector<TProcInfo>& entries, int language, bool matchAll,
                                     const QString& filterText, const std::atomic<bool>* abortFlag)
{
    std::vector<std::pair<int, int>> byLine; // line, index
    byLine.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        byLine.emplace_back(entries[i].Line, int(i));
    std::stable_sort(byLine.begin(), byLine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> found;
    for (const auto& [line, index] : byLine) {
        if (abortFlag && *abortFlag)
            break;
        if (matchAll || ProcMatchText(entries[size_t(index)], language).contains(filterText, Qt::CaseInsensitive))
            found.push_back(index);
    }
    return found;
}

// Needs a view, which both callers check first. A row carries the index of its entry, not its own
// position, so entries skipped here do not upset GotoSelectedProc.
void TProcParser::AddRows(const std::vector<int>& found)
{
    for (int index : found) {
        if (m_abort && *m_abort)
            break;
        const TProcInfo& info = m_entries[size_t(index)];
        if (info.DisplayName.isEmpty())
            continue;
        m_view->AddRow(index, ProcPicture(info, Language), info.DisplayName, info.KindText, QString::number(info.Line));
    }
}

bool TProcParser::RunFilter()
{
    if (!m_view)
        return true;
    const QString search = m_view->SearchText();
    // The worker gets its own copy of the entries: a parser replaced or
    // freed while it runs takes nothing from under it.
    struct TFilterRun
    {
        std::vector<TProcInfo> Entries;
        std::vector<int> Found;
    };
    auto run = std::make_shared<TFilterRun>();
    run->Entries = m_entries;
    const int language = Language;
    const bool matchAll = !HasFilter(search);
    auto job = TParseJob::Start([run, language, matchAll, search] {
        // The abort flag is not passed on: it is a raw pointer that the parser does not own, and
        // the worker may run on after the wait has given up.
        run->Found = Filter(run->Entries, language, matchAll, search, nullptr);
    });
    // The wait runs an event loop, in which the parser may be destroyed. This copy keeps the flag
    // readable after that, and it has to be tested before m_view or another member is used.
    const std::shared_ptr<bool> alive = m_alive;
    // The whole seconds must exceed the limit: with 5, the wait gives up from 6000 ms on. A
    // negative limit does not run out.
    if (!job->Wait(TProjectClass::ParseTimeoutSeconds()) || !*alive)
        return false;
    m_view->BeginUpdate();
    m_view->ClearRows();
    AddRows(run->Found);
    m_view->EndUpdate();
    return true;
}

void TProcParser::FillProcBox()
{
    if (!m_view)
        return;
    const QString search = m_view->SearchText();
    SortColumn = 3;
    m_view->BeginUpdate();
    m_view->ClearRows();
    AddRows(Filter(m_entries, Language, !HasFilter(search), search, m_abort));
    // The entry of -1 makes GotoSelectedProc return 0 for this row.
    m_view->AddRow(-1, -1, QString(), QString(), QString());
    m_view->EndUpdate();
}

int TProcParser::GotoSelectedProc()
{
    if (!m_view)
        return 0;
    if (!m_view->HasSelection() && m_view->RowCount() > 0)
        m_view->SelectRow(0);
    const int entry = m_view->SelectedEntry();
    // Catches the empty row's -1 and an index left from a longer scan, which would both read
    // outside m_entries.
    if (entry < 0 || entry >= int(m_entries.size()))
        return 0;
    return m_entries[size_t(entry)].Line;
}
