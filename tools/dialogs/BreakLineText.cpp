/*
 * Breaks text after a character, and lays out XML with one child a line without changing its
 * content. The XML goes through two passes: TXmlLayoutReader cuts the text into adjoining pieces
 * and decides for each element whether its content may be moved, then ReindentXML copies the
 * pieces out with new white space between them. Pieces hold offsets, not text, so the source
 * string has to stay alive and unchanged through both passes. The first error ends the reading
 * before any output is built. BreakXML and IndentXML are thin forms of ReindentXML that differ in
 * indent, line break and what they return on failure.
 */
#include "tools/dialogs/BreakLineText.h"

#include "core/text/XmlText.h"

#include <vector>

QString BreakLines(const QString& text, QChar ch, const QString& lineBreak)
{
    if (!text.contains(ch))
        return text;
    QString result;
    // The exact final size: "a;b;" broken at ';' with CR LF needs 4 + 2 * 2 = 8 characters and
    // gives "a;", "b;" and an empty last line.
    result.reserve(text.size() + text.count(ch) * lineBreak.size());
    for (QChar c : text) {
        result += c;
        if (c == ch)
            result += lineBreak;
    }
    return result;
}

namespace {

// The layout treats Text, Start and End each in its own way; the other kinds are copied as they
// stand. CData counts as text for the element around it, so it never gets a line of its own.
enum class TXmlPieceKind { Text, Start, End, Empty, Comment, Instruction, CData, Doctype };

// One piece of the XML text, by its place in it.
struct TXmlPiece
{
    TXmlPieceKind Kind;
    qsizetype Start = 0;
    qsizetype End = 0; // one past the last character
    bool Blank = false; // text: white space only
    size_t Match = 0; // start tag: the index of its end tag
    bool LaidOut = false; // start tag: the content goes one child a line
};

bool IsXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsXmlNameStart(QChar c)
{
    const char16_t u = c.unicode();
    // Every code unit from 0x80 up is accepted without a table, so both halves of a surrogate pair
    // pass and names need no decoding.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u':' || u >= 0x80;
}

bool IsXmlHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool IsXmlNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsXmlNameStart(c) || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
}

// Reads XML into pieces and checks that it is well-formed as far as the
// layout depends on it: markup closed, tags nested and matched, attributes
// quoted, every '<' and '&' the start of markup or a reference.
class TXmlLayoutReader
{
public:
    explicit TXmlLayoutReader(const QString& text) : m_s(text), m_n(text.size()) {}

    // Each Read function gets pos by reference and on success moves it to the end of its piece, so
    // the pieces cover the text without gaps. Several top-level elements are accepted, as a
    // selected run of siblings needs.
    bool Read()
    {
        // A piece of markup and the text after it, for every '<' at most.
        Pieces.reserve(size_t(2 * m_s.count(u'<') + 1));
        qsizetype pos = 0;
        while (pos < m_n) {
            if (m_s[pos] != u'<') {
                if (!ReadText(pos))
                    return false;
            } else if (!ReadMarkup(pos)) {
                return false;
            }
        }
        // The innermost open element is reported: "<a><b>" names b, at offset 3.
        if (!m_open.empty())
            return Fail(Pieces[m_open.back().Piece].Start,
                        QStringLiteral("the element <%1> is not closed").arg(m_open.back().Name.toString()));
        return true;
    }

    std::vector<TXmlPiece> Pieces;
    bool TopHasText = false; // text other than white space outside every element
    qsizetype ErrorAt = 0;
    QString ErrorWhat;

private:
    // An element whose end tag is still to come. Piece is an index into Pieces, which stays valid
    // while that vector grows, and Name is a view into the source text. The flags describe the
    // element's direct content only; what stands deeper is noted on the deeper element.
    struct TOpen
    {
        size_t Piece;
        QStringView Name;
        bool HasText = false;
        bool HasChildren = false;
        bool Preserve = false;
    };

    // Returns false so that a caller can record the error and leave in one statement.
    bool Fail(qsizetype at, const QString& what)
    {
        ErrorAt = at;
        ErrorWhat = what;
        return false;
    }

    bool StartsWith(qsizetype pos, QStringView what) const { return QStringView(m_s).mid(pos).startsWith(what); }

    // The first `what` within [from, to); -1 when there is none. Never looks
    // past `to`, so that checking every piece costs one pass over the text.
    qsizetype Find(qsizetype from, qsizetype to, QStringView what) const
    {
        // The length is held at 0 because mid() takes a negative one as "up to the end", which
        // would search past `to`.
        const qsizetype at = QStringView(m_s).mid(from, std::max<qsizetype>(to - from, 0)).indexOf(what);
        return at < 0 ? -1 : from + at;
    }

    qsizetype NameEnd(qsizetype pos) const
    {
        // Returning pos unchanged means that no name starts here; the callers test for exactly
        // that.
        if (pos >= m_n || !IsXmlNameStart(m_s[pos]))
            return pos;
        while (pos < m_n && IsXmlNameChar(m_s[pos]))
            ++pos;
        return pos;
    }

    qsizetype SkipBlanks(qsizetype pos) const
    {
        while (pos < m_n && IsXmlBlank(m_s[pos]))
            ++pos;
        return pos;
    }

    void MarkText()
    {
        if (m_open.empty())
            TopHasText = true;
        else
            m_open.back().HasText = true;
    }

    void MarkChild()
    {
        if (!m_open.empty())
            m_open.back().HasChildren = true;
    }

    // Every '&' in [from, to) starts a character or entity reference.
    bool CheckReferences(qsizetype from, qsizetype to)
    {
        // Only the form is checked: "&foo;" passes without the entity being looked up. For
        // "&#x41;" the digits start at offset 3 and end at 5, where the ';' must stand. "&#;"
        // fails because no digit was passed, and a ';' at or beyond `to` does not count.
        for (qsizetype at = Find(from, to, u"&"); at >= 0; at = Find(at + 1, to, u"&")) {
            qsizetype k = at + 1;
            if (k < to && m_s[k] == u'#') {
                ++k;
                const bool hex = k < to && m_s[k] == u'x';
                if (hex)
                    ++k;
                const qsizetype digits = k;
                while (k < to && (hex ? IsXmlHexDigit(m_s[k]) : (m_s[k] >= u'0' && m_s[k] <= u'9')))
                    ++k;
                if (k == digits || k >= to || m_s[k] != u';')
                    return Fail(at, QStringLiteral("a character reference is not complete"));
            } else {
                k = NameEnd(k);
                if (k == at + 1 || k >= to || m_s[k] != u';')
                    return Fail(at, QStringLiteral("\"&\" that starts no reference (write &amp;)"));
            }
        }
        return true;
    }

    bool ReadText(qsizetype& pos)
    {
        qsizetype end = m_s.indexOf(u'<', pos);
        if (end < 0)
            end = m_n;
        if (!CheckReferences(pos, end))
            return false;
        TXmlPiece piece{TXmlPieceKind::Text, pos, end};
        piece.Blank = true;
        // A reference such as "&#32;" is not blank here, since it starts with '&'. The element
        // around it therefore counts as holding text and keeps its form.
        for (qsizetype k = pos; k < end && piece.Blank; ++k)
            piece.Blank = IsXmlBlank(m_s[k]);
        if (!piece.Blank)
            MarkText();
        Pieces.push_back(piece);
        pos = end;
        return true;
    }

    // Up to the first `close` from `from`; -1 when there is none.
    qsizetype EndOf(qsizetype from, QStringView close) const
    {
        const qsizetype at = m_s.indexOf(close, from);
        return at < 0 ? -1 : at + close.size();
    }

    bool ReadMarkup(qsizetype& pos)
    {
        // The longer openings are tested before the bare "<!", which would otherwise refuse them
        // all. The search for the end starts after the opening, so that the dashes of "<!-->"
        // cannot close it too.
        if (StartsWith(pos, u"<!--")) {
            const qsizetype end = EndOf(pos + 4, u"-->");
            if (end < 0)
                return Fail(pos, QStringLiteral("a comment is not closed"));
            // "--" may not stand in a comment, nor may it end in '-'.
            const qsizetype dashes = Find(pos + 4, end - 3, u"--");
            // In "<!--a--->" the end is 9 and offset 5 holds a '-' that touches the closing "-->",
            // so it is refused. In "<!---->" the end is 7 and end - 4 is the last dash of the
            // opening; the first condition keeps that from being counted.
            if (dashes >= 0 || (end - 3 > pos + 4 && m_s[end - 4] == u'-'))
                return Fail(dashes >= 0 ? dashes : end - 4, QStringLiteral("\"--\" inside a comment"));
            MarkChild();
            Pieces.push_back({TXmlPieceKind::Comment, pos, end});
            pos = end;
            return true;
        }
        if (StartsWith(pos, u"<![CDATA[")) {
            const qsizetype end = EndOf(pos + 9, u"]]>");
            if (end < 0)
                return Fail(pos, QStringLiteral("a CDATA section is not closed"));
            // Marked as text even when the section is empty or blank, since white space added
            // beside it would become part of the element's content.
            MarkText();
            Pieces.push_back({TXmlPieceKind::CData, pos, end});
            pos = end;
            return true;
        }
        if (StartsWith(pos, u"<!DOCTYPE"))
            return ReadDoctype(pos);
        if (StartsWith(pos, u"<!"))
            return Fail(pos, QStringLiteral("\"<!\" that starts no comment, CDATA section or doctype"));
        if (StartsWith(pos, u"<?"))
            return ReadInstruction(pos);
        if (StartsWith(pos, u"</"))
            return ReadEndTag(pos);
        return ReadStartTag(pos);
    }

    bool ReadDoctype(qsizetype& pos)
    {
        if (!m_open.empty() || m_rootSeen)
            return Fail(pos, QStringLiteral("a doctype must come before the root element"));
        // Quoted strings and comments may hold '>' and ']'.
        bool subset = false;
        // A '>' ends the doctype only outside the bracketed subset, whose declarations have their
        // own. In <!DOCTYPE a [<!ENTITY b "]>">]> the quoted "]>" is jumped over, the next ']'
        // closes the subset and the last '>' ends the piece. Each break means something was left
        // open and leads to the error below the loop.
        for (qsizetype k = pos + 9; k < m_n;) {
            const QChar c = m_s[k];
            if (c == u'"' || c == u'\'') {
                const qsizetype close = m_s.indexOf(c, k + 1);
                if (close < 0)
                    break;
                k = close + 1;
            } else if (subset && StartsWith(k, u"<!--")) {
                const qsizetype end = EndOf(k + 4, u"-->");
                if (end < 0)
                    break;
                k = end;
            } else if (subset && StartsWith(k, u"<?")) {
                const qsizetype end = EndOf(k + 2, u"?>");
                if (end < 0)
                    break;
                k = end;
            } else if (c == u'[' && !subset) {
                subset = true;
                ++k;
            } else if (c == u']' && subset) {
                subset = false;
                ++k;
            } else if (c == u'>' && !subset) {
                Pieces.push_back({TXmlPieceKind::Doctype, pos, k + 1});
                pos = k + 1;
                return true;
            } else {
                ++k;
            }
        }
        return Fail(pos, QStringLiteral("the doctype is not closed"));
    }

    bool ReadInstruction(qsizetype& pos)
    {
        const qsizetype end = EndOf(pos + 2, u"?>");
        if (end < 0)
            return Fail(pos, QStringLiteral("a processing instruction is not closed"));
        const qsizetype nameEnd = NameEnd(pos + 2);
        if (nameEnd == pos + 2)
            return Fail(pos, QStringLiteral("a processing instruction without a target"));
        // The whole target is compared, so "xml-stylesheet" is not taken for a declaration. A
        // second declaration is refused too, because the first is already among the pieces.
        if (QStringView(m_s).mid(pos + 2, nameEnd - pos - 2).compare(u"xml", Qt::CaseInsensitive) == 0) {
            // Only white space may stand before the declaration.
            for (const TXmlPiece& piece : Pieces)
                if (piece.Kind != TXmlPieceKind::Text || !piece.Blank)
                    return Fail(pos, QStringLiteral("the XML declaration must come first"));
        }
        MarkChild();
        Pieces.push_back({TXmlPieceKind::Instruction, pos, end});
        pos = end;
        return true;
    }

    bool ReadEndTag(qsizetype& pos)
    {
        const qsizetype nameEnd = NameEnd(pos + 2);
        if (nameEnd == pos + 2)
            return Fail(pos, QStringLiteral("an end tag without a name"));
        const QStringView name = QStringView(m_s).mid(pos + 2, nameEnd - pos - 2);
        const qsizetype close = SkipBlanks(nameEnd);
        if (close >= m_n || m_s[close] != u'>')
            return Fail(pos, QStringLiteral("the end tag </%1> is not closed").arg(name.toString()));
        if (m_open.empty())
            return Fail(pos, QStringLiteral("the end tag </%1> has no start tag").arg(name.toString()));
        // A copy, because pop_back destroys the entry while its fields are still needed.
        const TOpen open = m_open.back();
        if (open.Name != name)
            return Fail(pos, QStringLiteral("the end tag </%1> does not match the start tag <%2>")
                                 .arg(name.toString(), open.Name.toString()));
        m_open.pop_back();
        TXmlPiece& start = Pieces[open.Piece];
        // The end tag is pushed just below, so the current size is the index it will get. Both
        // writes through `start` come before that push, which may move the vector's storage.
        start.Match = Pieces.size();
        // New white space is harmless only where the element has children and no text of its own.
        // In <a><b>x</b></a>, a is laid out and b is kept; <a></a> has no children and also stays
        // as written. Preserve need not be passed down, since a kept element is copied whole with
        // all its descendants.
        start.LaidOut = !open.HasText && open.HasChildren && !open.Preserve;
        Pieces.push_back({TXmlPieceKind::End, pos, close + 1});
        pos = close + 1;
        return true;
    }

    bool ReadStartTag(qsizetype& pos)
    {
        const qsizetype nameEnd = NameEnd(pos + 1);
        if (nameEnd == pos + 1)
            return Fail(pos, QStringLiteral("\"<\" that starts no tag (write &lt;)"));
        const QStringView name = QStringView(m_s).mid(pos + 1, nameEnd - pos - 1);
        bool preserve = false;
        std::vector<QStringView> attributes;
        qsizetype k = nameEnd;
        for (;;) {
            const qsizetype at = SkipBlanks(k);
            if (at >= m_n)
                return Fail(pos, QStringLiteral("the tag <%1> is not closed").arg(name.toString()));
            if (m_s[at] == u'>' || StartsWith(at, u"/>")) {
                // Refused before any of the layout is built: each line is
                // indented by its depth, so the layout of a deep document
                // grows with the square of the depth.
                if (m_open.size() >= size_t(kMaxXmlDepth))
                    return Fail(pos, QStringLiteral("the elements are nested more than %1 levels deep")
                                         .arg(kMaxXmlDepth));
                const bool empty = m_s[at] == u'/';
                const qsizetype end = at + (empty ? 2 : 1);
                // Marks the parent, so it must come before the push below; after it, the element
                // would count as its own child.
                MarkChild();
                if (m_open.empty())
                    m_rootSeen = true;
                // Pieces.size() is the index the start tag gets two lines on, so this push must
                // stay ahead of the one into Pieces. An empty tag never opens, as no end tag will
                // follow.
                if (!empty)
                    m_open.push_back({Pieces.size(), name, false, false, preserve});
                Pieces.push_back({empty ? TXmlPieceKind::Empty : TXmlPieceKind::Start, pos, end});
                pos = end;
                return true;
            }
            const qsizetype attrEnd = NameEnd(at);
            // at == k means no white space before the attribute, as in <a b="1"c="2">, which is
            // refused at the c.
            if (attrEnd == at || at == k)
                return Fail(at, QStringLiteral("unexpected \"%1\" in the tag <%2>").arg(m_s[at], name.toString()));
            const QStringView attribute = QStringView(m_s).mid(at, attrEnd - at);
            for (QStringView seen : attributes)
                if (seen == attribute)
                    return Fail(at, QStringLiteral("the attribute %1 appears twice").arg(attribute.toString()));
            attributes.push_back(attribute);
            const qsizetype equals = SkipBlanks(attrEnd);
            if (equals >= m_n || m_s[equals] != u'=')
                return Fail(at, QStringLiteral("the attribute %1 has no value").arg(attribute.toString()));
            const qsizetype quote = SkipBlanks(equals + 1);
            if (quote >= m_n || (m_s[quote] != u'"' && m_s[quote] != u'\''))
                return Fail(at, QStringLiteral("the value of %1 is not in quotes").arg(attribute.toString()));
            // The value runs to the next quote of the same kind, so a '>' or the other quote
            // inside it does not end the tag.
            const qsizetype close = m_s.indexOf(m_s[quote], quote + 1);
            if (close < 0)
                return Fail(at, QStringLiteral("the value of %1 is not closed").arg(attribute.toString()));
            const qsizetype lt = Find(quote + 1, close, u"<");
            if (lt >= 0)
                return Fail(lt, QStringLiteral("\"<\" in the value of %1").arg(attribute.toString()));
            if (!CheckReferences(quote + 1, close))
                return false;
            if (attribute == u"xml:space" && QStringView(m_s).mid(quote + 1, close - quote - 1) == u"preserve")
                preserve = true;
            k = close + 1;
        }
    }

    // A reference, not a copy: the names in m_open are views into this string as well, so a reader
    // must not outlive the text it was given.
    const QString& m_s;
    const qsizetype m_n;
    std::vector<TOpen> m_open;
    bool m_rootSeen = false;
};

// The 1-based line and column of an offset; CR LF, CR and LF each end a line.
void LocateInText(const QString& text, qsizetype offset, TXmlLayoutError& error)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype k = 0; k < offset && k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'\n' || (c == u'\r' && (k + 1 >= text.size() || text[k + 1] != u'\n'))) {
            ++line;
            lineStart = k + 1;
        }
    }
    error.Line = line;
    error.Column = offset - lineStart + 1;
}

// Blanks that stand before a line break go; the rest stays.
QString WithoutTrailingBlanks(QStringView space)
{
    QString out;
    QString blanks;
    // Blanks are held back until it is known what follows them: a line break drops them. Two
    // spaces, a line break and a tab come out as the line break and the tab.
    for (QChar c : space) {
        if (c == u' ' || c == u'\t') {
            blanks += c;
            continue;
        }
        if (c != u'\r' && c != u'\n')
            out += blanks;
        blanks.clear();
        out += c;
    }
    // Blanks before the first markup indent its line.
    return out + blanks;
}

} // namespace

std::optional<QString> ReindentXML(const QString& text, const QString& lb, int tabCount, TXmlLayoutError* error)
{
    TXmlLayoutReader reader(text);
    if (!reader.Read()) {
        if (error) {
            error->What = reader.ErrorWhat;
            LocateInText(text, reader.ErrorAt, *error);
        }
        return std::nullopt;
    }
    const std::vector<TXmlPiece>& pieces = reader.Pieces;
    // Text at the top makes it mixed content: nothing there is layout.
    if (reader.TopHasText)
        return text;
    size_t first = 0;
    while (first < pieces.size() && pieces[first].Kind == TXmlPieceKind::Text)
        ++first;
    // Without markup and without text only white space can be left, or nothing at all, and the
    // result is empty. Past this point a piece that is not text exists, which is what stops the
    // backward search for `last`.
    if (first == pieces.size())
        return text.trimmed().isEmpty() ? QString() : text;
    size_t last = pieces.size() - 1;
    while (pieces[last].Kind == TXmlPieceKind::Text)
        --last;

    const QStringView source(text);
    auto sourceOf = [&](qsizetype from, qsizetype to) { return source.mid(from, to - from); };
    // A count of 0 or less gives an empty unit: lines are broken but not indented.
    const QString unit(std::max(tabCount, 0), u'\t');
    QString out;
    out.reserve(text.size() + text.size() / 8);
    out += WithoutTrailingBlanks(sourceOf(0, pieces[first].Start));
    int depth = 0;
    auto newLine = [&] {
        out += lb;
        for (int k = 0; k < depth; ++k)
            out += unit;
    };
    // With one tab, <a><b>x</b><c/></a> becomes <a>, then <b>x</b> and <c/> on lines with one tab
    // each, then </a> at depth 0.
    for (size_t i = first; i <= last; ++i) {
        const TXmlPiece& piece = pieces[i];
        if (piece.Kind == TXmlPieceKind::Text)
            continue; // white space between children: the layout's own
        // Only the end tags of laid-out elements arrive here, as kept elements are jumped over
        // whole. Each one therefore undoes one ++depth, and going down before the new line puts
        // the end tag level with its start tag.
        if (piece.Kind == TXmlPieceKind::End) {
            --depth;
            newLine();
            out += sourceOf(piece.Start, piece.End);
            continue;
        }
        if (i != first)
            newLine();
        if (piece.Kind == TXmlPieceKind::Start && !piece.LaidOut) {
            // Kept as written, with everything inside it.
            out += sourceOf(piece.Start, pieces[piece.Match].End);
            // Goes to the end tag, and the loop's ++i then steps past it. Match is set for every
            // start tag, since Read refuses an element that is not closed.
            i = piece.Match;
            continue;
        }
        out += sourceOf(piece.Start, piece.End);
        if (piece.Kind == TXmlPieceKind::Start)
            ++depth;
    }
    // White space after the last markup shrinks to one line break if it held any, and otherwise
    // goes.
    const QStringView after = sourceOf(pieces[last].End, text.size());
    if (after.contains(u'\n') || after.contains(u'\r'))
        out += lb;
    return out;
}

std::optional<QString> BreakXML(const QString& text, const QString& lb)
{
    // No error is asked for, so a caller learns that the XML was refused but not where.
    return ReindentXML(text, lb, 0);
}

QString IndentXML(const QString& text, int tabCount)
{
    // The first line break in the text sets the style for all new ones; CR LF is used when there
    // is none. A CR counts alone unless an LF follows directly.
    QString lb = QStringLiteral("\r\n");
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == u'\n') {
            lb = QStringLiteral("\n");
            break;
        }
        if (text[k] == u'\r') {
            if (k + 1 >= text.size() || text[k + 1] != u'\n')
                lb = QStringLiteral("\r");
            break;
        }
    }
    // Refused XML comes back unchanged, which a caller cannot tell from XML that was already laid
    // out.
    return ReindentXML(text, lb, tabCount).value_or(text);
}

QString XMLReindentRefusedMessage(const TXmlLayoutError& error)
{
    // Line and column are printed as given, so a caller that parsed only a selection has to shift
    // them to the document first, as IndentXMLInEditor does.
    return QStringLiteral("The XML could not be re-indented: %1 (line %2, column %3).\r\nThe document was left unchanged.")
        .arg(error.What)
        .arg(error.Line)
        .arg(error.Column);
}
