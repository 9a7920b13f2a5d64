/*
 * Colours HTML and XML by telling the base class's scan where markup starts and ends and which
 * runs to open for it. Finding a start or an end fills in a match, and opening or closing then
 * acts on its Tag; tags that are not markup's go to the base class. Details a match cannot hold
 * travel in m_found, which the next find may overwrite. A "<" first opens a provisional run, which
 * the characters after it turn into a tag or a server block. Markup contexts are counted from
 * m_base, because the chain offset is shifted while the base class scans.
 */
#include "syntax/hilite/BrnHTMLHilit.h"

#include "syntax/hilite/BrnHilitLoad.h"

#include "platform/memo/PlusNavigator.h"
#include "platform/memo/PlusScanContext.h"

namespace {

constexpr QStringView kScriptEnd = u"</SCRIPT>";
constexpr QStringView kPhpEnd = u"?>";
constexpr QStringView kAspEnd = u"%>";
constexpr QStringView kCommentEnd = u"-->";

// Run kinds.
enum : int {
    rkAttributes = 1,
    rkScript = 2,
    rkComment = 3,
    rkOpened = 4,
    rkTagName = 5,
    rkTagRest = 6,
    rkBracket = 7,
    rkAttribute = 8,
    rkValue = 9,
    rkEntity = 10,
    rkPhp = 11,
    rkAsp = 12,
};

// The characters of an entity's name.
bool InEntity(QChar c)
{
    // "&" itself counts as part of a name, so a second one does not end the entity: "&lt&gt" is
    // one run.
    const char16_t u = c.unicode();
    return u == u'#' || u == u'&' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

// key in the upper-case form of text, starting in [from, ...) and ending by
// to and after minEnd; -1 when it is not there.
qsizetype FindUpper(QStringView text, QStringView key, qsizetype from, qsizetype to, qsizetype minEnd)
{
    // Callers start the range before their scan position, so that a key already begun there is
    // still found, and minEnd rejects one that had ended by then. For "?>" and a scan from 20 the
    // range starts at 18: a match at 18 ends at 20 and is passed over, one at 19 ends at 21 and
    // counts.
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, text.size());
    if (to - from < key.size())
        return -1;
    const QString upper = PlusUpperText(text.mid(from, to - from));
    for (qsizetype at = upper.indexOf(key); at >= 0; at = upper.indexOf(key, at + 1))
        if (from + at + key.size() > minEnd)
            return from + at;
    return -1;
}

} // namespace

enum TBrn_HTMLHilit::TAction : int {
    // Values of a match's Tag. OpenBlock and CloseBlock hand a tag they do not list to the base
    // class, so these numbers must stay apart from the ones it uses.
    haEntity = 100,
    haComment,
    haBracket,
    haAttribute,
    haAsp,
    haPhp,
    haTagName,
    haUnknownTag,
    haTagEnd,
    haScriptEnd,
    haServerEnd,
    haCommentEnd,
    haEntityEnd,
};

// Filled by the find and read by OpenBlock for the same match. ValueStart holds only for
// haAttribute and NameEnd only for the two tag-name actions; Position, Keyword and Attributes are
// set for haTagName alone and are stale after an unknown tag.
struct TBrn_HTMLHilit::TFound {
    qsizetype ValueStart = 0; // an attribute's value, after its "="
    qsizetype NameEnd = 0; // a tag name's end
    int Position = 0; // the tag's element
    int Keyword = -1; // the keyword entry of the tag name
    bool Attributes = false; // the tag's rest is an attribute area
};

TBrn_HTMLHilit::TBrn_HTMLHilit() : TBrn_HTMLHilit(false) {}

TBrn_HTMLHilit::TBrn_HTMLHilit(bool ansi)
    : m_numHilit(std::make_unique<TNumberHighlighterU>()), m_ansi(ansi), m_found(std::make_unique<TFound>())
{
    // Only the keyword at HookKeywordIndex is tested; for the others accept keeps the value it
    // came with. The lambda holds this, which is sound because the class can be neither copied nor
    // moved.
    OnKeyword = [this](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int kIndex,
                       bool& accept) {
        if (kIndex == HookKeywordIndex)
            accept = KeywordBeginsRun(start);
    };
}

TBrn_HTMLHilit::~TBrn_HTMLHilit() = default;

void TBrn_HTMLHilit::SetStyle(THtmlStyle style, const THighlightInfo& info)
{
    if (m_styles[size_t(style)] == info)
        return;
    m_styles[size_t(style)] = info;
    Changed();
}

void TBrn_HTMLHilit::SetXMLSyntax(bool on)
{
    if (on == m_xmlSyntax)
        return;
    m_xmlSyntax = on;
    Changed();
}

void TBrn_HTMLHilit::SetHtmlElements(std::vector<HtmlElementRecord> elements)
{
    // The comment, unknown-tag, server-block and entity contexts are counted from the table's
    // size, so a table of another length renumbers them and the base class's entries too.
    m_elements = std::move(elements);
    Changed();
}

void TBrn_HTMLHilit::Clear()
{
    TCustomExtHighlighterU::Clear();
}

int TBrn_HTMLHilit::ContextCount() const
{
    // The extra one is the context of numbers, which ScanRange places after the base class's. With
    // 3 elements and 4 base contexts, the entries take 8 to 11, numbers take 12, and the count is
    // 13.
    return EntriesOffset() + TCustomExtHighlighterU::ContextCount() + 1;
}

void TBrn_HTMLHilit::LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level,
                                       const TXMLSyntaxDoc* sub)
{
    DocClass = docClass;
    THighlighterUpdate update(*this);
    const TXMLEntries entries = doc.HTML_Elements().Entries();
    std::vector<HtmlElementRecord> elements;
    for (int i = 0; i < entries.Count(); ++i) {
        const TXMLEntry entry = entries.Item(i);
        elements.push_back({entry.Element(), entry.Attributes(), entry.Complement()});
    }
    SetHtmlElements(std::move(elements));
    HighlightLevel = level;
    SetXMLSyntax(true);
    const TXMLHTML_Coloring coloring = doc.HTML_Coloring();
    // The loop index serves as both the item's position in the definition and the THtmlStyle
    // value, so the enum's order must follow the definition's.
    for (int i = 0; i < kHtmlStyleCount; ++i) {
        const TXMLHTML_ColorItem item = coloring.Item(i);
        const TXMLColor color = item.Color();
        SetStyle(THtmlStyle(i), PlusHighlightInfo(StyleByte(item.FontStyle()), color.BGColor(), color.FGColor()));
    }
    TBrnLoadResult result;
    try {
        LoadKeywordsAndBlocks(*this, m_ansi, doc, level, sub, *m_numHilit, {14, 13, 13, 13, {0, 13}}, result, nullptr);
    } catch (...) {
        // Loading may fail after some entries were added, and those stay. The hook index and the
        // number switch reached so far are therefore taken over before the exception goes on.
        HookKeywordIndex = result.HookKeywordIndex;
        NumbersOn = result.NumbersOn;
        throw;
    }
    HookKeywordIndex = result.HookKeywordIndex;
    NumbersOn = result.NumbersOn;
}

void TBrn_HTMLHilit::ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    // The framework's entries number their contexts after the markup's.
    m_base = context.ChainOffset();
    // Within the base class's scan the chain offset points past the markup contexts, so the markup
    // methods must use m_base instead. The offset has to be put back on both ways out, or the
    // caller would go on with the shifted one.
    context.SetChainOffset(m_base + EntriesOffset());
    try {
        TCustomExtHighlighterU::ScanRange(context, from, to);
    } catch (...) {
        context.SetChainOffset(m_base);
        throw;
    }
    context.SetChainOffset(m_base);
    // Numbers are scanned after the blocks, and with their full context passed in, since the chain
    // offset is already back at m_base.
    if (HighlightLevel >= 2 && NumbersOn)
        ScanNumbers(*m_numHilit, context, from, to, m_base + EntriesOffset() + TCustomExtHighlighterU::ContextCount());
}

// --- Where blocks start ---------------------------------------------------------

bool TBrn_HTMLHilit::FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    if (context.Depth() >= kPlusMaxNesting)
        return false;
    const TPlusFrame* top = context.Top();
    // Markup is looked for only outside the base class's own blocks, and it is asked first: the
    // base class gets its turn when the range holds no markup start.
    if ((!top || top->Entry < 0) && FindMarkupStart(context, from, to, match))
        return true;
    return TCustomExtHighlighterU::FindBlockStart(context, from, to, match);
}

bool TBrn_HTMLHilit::FindMarkupStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    const QStringView text = context.Text();
    to = std::min(to, text.size());
    match.Entry = -1;
    switch (context.TopKind()) {
    case 0:
        for (qsizetype i = from; i < to; ++i) {
            if (text[i] == u'&') {
                match.Start = i;
                match.End = i + 1;
                match.Tag = haEntity;
                return true;
            }
            if (text[i] == u'<') {
                const bool comment = text.mid(i + 1, 3) == u"!--";
                match.Start = i;
                match.End = i + (comment ? 4 : 1);
                match.Tag = comment ? haComment : haBracket;
                return true;
            }
        }
        return false;
    case rkAttributes: {
        // Finds the next "=" and widens it to both sides. In <A href="x y"> the "=" is at 7, the
        // name goes back to 3, and the value runs from 8 through the closing quote, so the match
        // ends at 13. The name never reaches back before from.
        qsizetype equals = -1;
        for (qsizetype i = from; i < to && equals < 0; ++i)
            if (text[i] == u'=')
                equals = i;
        if (equals < 0)
            return false;
        // The name: back over blanks, then over what is not blank.
        qsizetype start = equals;
        while (start > from && IsSpaceOrTab(text[start - 1]))
            --start;
        while (start > from && !IsSpaceOrTab(text[start - 1]))
            --start;
        qsizetype end = equals + 1;
        while (end < text.size() && IsSpaceOrTab(text[end]))
            ++end;
        if (end < text.size() && (text[end] == u'"' || text[end] == u'\'')) {
            // A quoted value may hold blanks and ">". Without a closing quote it takes the rest of
            // the text.
            const qsizetype close = text.indexOf(text[end], end + 1);
            end = close < 0 ? text.size() : close + 1;
        } else {
            while (end < text.size() && !IsSpaceOrTab(text[end]) && text[end] != u'>')
                ++end;
        }
        match.Start = start;
        match.End = end;
        match.Tag = haAttribute;
        m_found->ValueStart = equals + 1;
        return true;
    }
    case rkOpened:
        if (from >= text.size())
            return false;
        // Just after "<" something always starts at from itself, even a tag with an empty name.
        // This matters because FindMarkupEnd knows no end for an rkOpened run; it goes away only
        // by being replaced.
        match.Start = from;
        match.End = from + 1;
        if (text[from] == u'%') {
            match.Tag = haAsp;
        } else if (text[from] == u'?') {
            match.Tag = haPhp;
        } else {
            FindTagName(context, from, match);
        }
        return true;
    default:
        return false;
    }
}

void TBrn_HTMLHilit::FindTagName(TPlusScanContext& context, qsizetype at, TPlusBlockMatch& match)
{
    const QStringView text = context.Text();
    qsizetype end = at;
    while (end < text.size() && text[end] != QChar(0) && !IsSpaceOrTab(text[end]) && text[end] != u'>')
        ++end;
    const QString upper = PlusUpperText(text.mid(at, end - at));
    QStringView name = upper;
    bool closing = false;
    int position = -1;
    int keyword = -1;
    if (m_xmlSyntax) {
        // Every name is accepted here, and a leading "/" stays part of it: "</b>" is looked up
        // among the keywords as "/B" and is not treated as a closing tag.
        position = 1;
    } else {
        if (name.startsWith(u'/')) {
            closing = true;
            name = name.mid(1);
        }
        // The first matching element wins. A closing tag matches only an element with Complement;
        // otherwise the name, now without its "/", may still be a keyword, and failing that the
        // tag is unknown.
        for (int d = 0; d < Count() && position < 0; ++d)
            if (m_elements[size_t(d)].Element == name && (!closing || m_elements[size_t(d)].Complement))
                position = d;
        if (position < 0) {
            keyword = KeywordOf(name);
            if (keyword >= 0)
                position = 1;
        }
    }
    match.Start = at;
    match.End = end;
    m_found->NameEnd = end;
    if (position < 0) {
        match.Tag = haUnknownTag;
        return;
    }
    // A name found in the element table, or any name with XMLSyntax on, has not been looked up as
    // a keyword yet. A hit gives the name the keyword's colour in OpenBlock.
    if (keyword < 0)
        keyword = KeywordOf(name);
    match.Tag = haTagName;
    m_found->Position = position;
    m_found->Keyword = keyword;
    m_found->Attributes = !closing && ElementAt(position).Attributes;
}

HtmlElementRecord TBrn_HTMLHilit::ElementAt(int position) const
{
    if (position >= 0 && position < Count())
        return m_elements[size_t(position)];
    // A table too short for the position every tag takes with XMLSyntax on:
    // an element with attributes, so that they are still highlighted.
    return {QString(), true, false};
}

int TBrn_HTMLHilit::KeywordOf(QStringView upperName) const
{
    const TPlusKeywordList& keywords = Keywords();
    // The comparison is exact against an upper-case name, so a keyword stored with lower-case
    // letters is not found. Entries with a negative level are skipped.
    for (qsizetype i = 0; i < keywords.Count(); ++i)
        if (keywords[i].Level >= 0 && keywords[i].Keyword == upperName)
            return int(i);
    return -1;
}

void TBrn_HTMLHilit::ReplaceTop(TPlusScanContext& context, qsizetype col, const THighlightInfo& info, int kind,
                                int context_, int startMark, int endMark)
{
    // Closing before opening at the same column keeps the nesting depth as it was.
    context.CloseRun(col);
    context.OpenRun(col, info, kind, context_, startMark, endMark);
}

void TBrn_HTMLHilit::OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match)
{
    const int a = m_base;
    const QStringView text = context.Text();
    switch (match.Tag) {
    case haEntity:
        context.OpenRun(match.Start, Style(hsSpecialChars), rkEntity, a + SpecialContext(), 1, 1);
        return;
    case haComment:
        context.OpenRun(match.Start, Style(hsHtmlComment), rkComment, a + CommentContext(), 4, 3);
        return;
    case haBracket:
        context.OpenRun(match.Start, Style(hsBracket), rkOpened, a, 1, 1);
        return;
    case haAttribute:
        // An attribute opens no run that stays: both its parts are complete already, so the tag's
        // run remains on top and the next attribute can be found. The "=" gets the name's colour.
        if (context.NeedRuns()) {
            context.SetRun(match.Start, m_found->ValueStart, Style(hsHtmlAttribute), rkAttribute, a);
            context.SetRun(m_found->ValueStart, match.End, Style(hsHtmlAttributeValue), rkValue, a);
        }
        return;
    case haAsp:
    case haPhp: {
        // The block takes in the "<" before it.
        const qsizetype at = match.Start > 0 && text[match.Start - 1] == u'<' ? match.Start - 1 : match.Start;
        if (match.Tag == haAsp)
            ReplaceTop(context, at, Style(hsScriptContent), rkAsp, a + AspContext(), 2, 1);
        else
            ReplaceTop(context, at, Style(hsPerlScript), rkPhp, a + PhpContext(), 2, 1);
        return;
    }
    case haTagName: {
        const int tagContext = a + m_found->Position;
        if (m_found->Attributes)
            ReplaceTop(context, match.Start, Style(hsHtmlTag), rkAttributes, tagContext, 0, 0);
        else
            ReplaceTop(context, match.Start, Style(hsUnknownTag), rkTagRest, tagContext, 0, 0);
        // The run above is opened even when no colours are wanted, because the later finds read
        // its kind and context. Only the colouring of the name can be left out.
        if (context.NeedRuns()) {
            if (m_found->Keyword >= 0) {
                const TPlusKeywordEntry& keyword = Keywords()[m_found->Keyword];
                context.SetRun(match.Start, m_found->NameEnd, keyword.Info(), keyword.ContextNum, tagContext);
            } else {
                context.SetRun(match.Start, m_found->NameEnd, Style(hsHtmlKeyword), rkTagName, tagContext);
            }
        }
        return;
    }
    case haUnknownTag:
        ReplaceTop(context, match.Start, Style(hsUnknownTag), rkTagRest, a + UnknownContext(), 0,
                   int(m_found->NameEnd - match.Start));
        return;
    default:
        TCustomExtHighlighterU::OpenBlock(context, match);
    }
}

// --- Where blocks end -------------------------------------------------------------

bool TBrn_HTMLHilit::FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    const TPlusFrame* top = context.Top();
    if (!top)
        return false;
    if (top->Entry >= 0)
        return TCustomExtHighlighterU::FindBlockEnd(context, from, to, match);
    return FindMarkupEnd(context, from, to, match);
}

bool TBrn_HTMLHilit::FindMarkupEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    const TPlusFrame& top = *context.Top();
    const QStringView text = context.Text();
    const qsizetype length = text.size();
    to = std::min(to, length);
    const int relative = top.Context - m_base;
    match.Entry = -1;
    // Kept in the match because CloseBlock still needs the tag's context after it has closed the
    // run.
    match.Context = relative;
    auto found = [&](qsizetype start, qsizetype end, int tag) {
        match.Start = start;
        match.End = end;
        match.Tag = tag;
        return true;
    };
    switch (top.Kind) {
    case rkAttributes:
    case rkTagRest:
        for (qsizetype i = from; i < to; ++i)
            if (text[i] == u'>')
                return found(i, i + 1, haTagEnd);
        return false;
    case rkScript:
    case rkPhp:
    case rkAsp: {
        // Relative context 0 is script content, which runs to "</SCRIPT>" in any letter case. The
        // range is widened by one character less than the key's length, so an end tag that
        // straddles from is still seen.
        if (relative == 0) {
            const qsizetype at = FindUpper(text, kScriptEnd, from - 8, to + 9, from);
            return at >= 0 && found(at, at + kScriptEnd.size(), haScriptEnd);
        }
        const QStringView key = relative == PhpContext() ? kPhpEnd : kAspEnd;
        const qsizetype at = FindUpper(text, key, from - 2, to + 2, from);
        return at >= 0 && found(at, at + key.size(), haServerEnd);
    }
    case rkComment: {
        const qsizetype at = FindUpper(text, kCommentEnd, from - 3, to + 3, from);
        return at >= 0 && found(at, at + kCommentEnd.size(), haCommentEnd);
    }
    case rkEntity: {
        // A scan resuming just behind the ";" ends the entity right there.
        if (from > 0 && text[from - 1] == u';')
            return found(from, from + (from < length && text[from] == u';' ? 1 : 0), haEntityEnd);
        qsizetype i = from;
        while (i < to && text[i].unicode() >= 32 && text[i].unicode() <= 127 && InEntity(text[i]))
            ++i;
        // Reaching the end of the range ends the entity only when the text ends too; otherwise the
        // name may go on in the next range. In "&amp;" the loop stops at the ";" and the match
        // takes it in, while "&lt x" ends before the blank with an empty match.
        if (i == to)
            return to == length && found(to, to, haEntityEnd);
        return found(i, i + (text[i] == u';' ? 1 : 0), haEntityEnd);
    }
    default:
        return false;
    }
}

void TBrn_HTMLHilit::CloseBlock(TPlusScanContext& context, TPlusBlockMatch& match)
{
    const int a = m_base;
    const bool runs = context.NeedRuns();
    switch (match.Tag) {
    case haTagEnd:
        // The tag's run stops before the ">", which is coloured as a bracket. When the tag was
        // element 0, a script run starts right behind it.
        context.CloseRun(match.Start);
        if (runs)
            context.SetRun(match.Start, match.End, Style(hsBracket), rkBracket, a);
        // After the script element's tag its content follows.
        if (match.Context == 0)
            context.OpenRun(match.End, Style(hsScriptContent), rkScript, a, 10, 0);
        return;
    case haScriptEnd:
        // The content ends before the end tag, whose parts are coloured one by one: for a match
        // from 20 to 29, "<" is 20 to 21, "/SCRIPT" 21 to 28 and ">" 28 to 29.
        context.CloseRun(match.Start);
        if (runs) {
            context.SetRun(match.Start, match.Start + 1, Style(hsBracket), rkBracket, a);
            context.SetRun(match.Start + 1, match.End - 1, Style(hsHtmlKeyword), rkBracket, a);
            context.SetRun(match.End - 1, match.End, Style(hsBracket), rkBracket, a);
        }
        return;
    case haServerEnd:
        // Unlike a tag, a server block includes its end mark, and only the final ">" is then
        // coloured as a bracket.
        context.CloseRun(match.End);
        if (runs)
            context.SetRun(match.End - 1, match.End, Style(hsBracket), rkBracket, a);
        return;
    case haCommentEnd:
    case haEntityEnd:
        context.CloseRun(match.End);
        return;
    default:
        TCustomExtHighlighterU::CloseBlock(context, match);
    }
}
