#include "tools/xmlview/XMLSupport.h"

#include "platform/codepage/CodePage.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <mutex>
#include <stdexcept>

namespace {

const TCodePage& Page1255()
{
    static const TCodePage* page = TCodePage::Find(1255);
    if (!page)
        throw std::logic_error("the windows-1255 table is missing");
    return *page;
}

// windows-1255 bytes to UTF-8. Every byte has a character, so this never
// fails; it stops where the output is full.
int Cp1255ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    const TCodePage& page = Page1255();
    int read = 0;
    int written = 0;
    const int inSize = *inlen;
    const int outSize = *outlen;
    while (read < inSize) {
        const char16_t u = page.ToUnicode(in[read]);
        unsigned char buf[3];
        int n;
        if (u < 0x80) {
            buf[0] = static_cast<unsigned char>(u);
            n = 1;
        } else if (u < 0x800) {
            buf[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
            buf[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 2;
        } else {
            buf[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
            buf[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            buf[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 3;
        }
        if (written + n > outSize)
            break;
        for (int i = 0; i < n; ++i)
            out[written++] = buf[i];
        ++read;
    }
    *inlen = read;
    *outlen = written;
    return written;
}

// UTF-8 to windows-1255. A character the page lacks stops the conversion
// with -2, which libxml2 answers by writing it as a character reference and
// going on; an incomplete sequence at the end waits for more input.
int Utf8ToCp1255(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    const TCodePage& page = Page1255();
    int read = 0;
    int written = 0;
    const int inSize = in ? *inlen : 0;
    const int outSize = *outlen;
    int result = 0;
    while (read < inSize && written < outSize) {
        const unsigned char lead = in[read];
        int n;
        char32_t cp;
        if (lead < 0x80) {
            n = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            n = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            n = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            n = 4;
            cp = lead & 0x07;
        } else {
            result = -2;
            break;
        }
        if (read + n > inSize)
            break;
        bool bad = false;
        for (int i = 1; i < n; ++i) {
            const unsigned char c = in[read + i];
            if ((c & 0xC0) != 0x80)
                bad = true;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (bad) {
            result = -2;
            break;
        }
        const int byte = cp <= 0xFFFF ? page.FromUnicode(char16_t(cp)) : -1;
        if (byte < 0) {
            result = -2;
            break;
        }
        out[written++] = static_cast<unsigned char>(byte);
        read += n;
    }
    *inlen = read;
    *outlen = written;
    return result < 0 ? result : written;
}

// What a parse keeps beside the parser's context (its _private): why it
// failed, and the element handler that the depth check stands in front of.
struct TXmlParseState : TXmlErrorKeeper
{
    startElementNsSAX2Func StartElement = nullptr;
};

TXmlParseState* ParseStateOf(void* context)
{
    return static_cast<TXmlParseState*>(TXmlErrorKeeper::Of(context));
}

// Where the start tag the parser has just read opens, as the parser counts
// lines and columns (a line ends at a line feed; a column is a character).
// The parser stands at the tag's closing ">" or "/>" then, and the "<" is the
// last one before it, as no "<" can stand inside a tag. Where the parser has
// already let go of that part of its input, the place it stands at is told.
void LocateStartTag(const xmlParserInput& input, TXmlParseError& error)
{
    error.Line = input.line;
    error.Column = input.col;
    const xmlChar* const base = input.base;
    const xmlChar* const cur = input.cur;
    if (!base || !cur || cur <= base)
        return;
    const xmlChar* open = cur - 1;
    while (open > base && *open != '<')
        --open;
    if (*open != '<')
        return;
    int lineFeeds = 0;
    int characters = 0; // from the "<" to where the parser stands
    for (const xmlChar* p = open; p < cur; ++p) {
        if (*p == '\n')
            ++lineFeeds;
        else if ((*p & 0xC0) != 0x80)
            ++characters;
    }
    if (lineFeeds == 0) {
        error.Column = input.col - characters;
        return;
    }
    // The tag goes over lines: its line's start has to be at hand.
    const xmlChar* lineStart = open;
    while (lineStart > base && lineStart[-1] != '\n')
        --lineStart;
    if (lineStart == base && input.consumed != 0)
        return;
    int column = 1;
    for (const xmlChar* p = lineStart; p < open; ++p)
        if ((*p & 0xC0) != 0x80)
            ++column;
    error.Line = input.line - lineFeeds;
    error.Column = column;
}

// Refuses the first element nested deeper than kMaxXmlDepth, in the
// program's words and at its "<", as the XML layout of the break-line dialog
// does. The parser's own check counts only the levels open around an element
// (so it would take one level more), and its text names an option of its
// own that nobody here can set.
void StartElementWithinDepth(void* data, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount,
                             int defaultedCount, const xmlChar** attributes)
{
    auto* context = static_cast<xmlParserCtxtPtr>(data);
    TXmlParseState* state = ParseStateOf(context);
    // nameNr counts the elements open around this one (in the text of an
    // entity, which a context of its own reads, from that text's start, as
    // the parser's own check counts).
    if (state && context->nameNr >= kMaxXmlDepth) {
        TXmlParseError tooDeep;
        LocateStartTag(*context->input, tooDeep);
        tooDeep.Reason = QStringLiteral("The elements are nested more than %1 levels deep.").arg(kMaxXmlDepth);
        state->Stop(context, tooDeep);
        // As the parser does with a fatal error of its own: the document is
        // not taken, and nothing further is read.
        context->wellFormed = 0;
        xmlStopParser(context);
        return;
    }
    const startElementNsSAX2Func build =
        state && state->StartElement ? state->StartElement : &xmlSAX2StartElementNs;
    build(data, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
}

// Nothing outside the document is ever read: external entities and the
// external DTD subset resolve to nothing.
xmlParserInputPtr RefuseEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

} // namespace

void InitXMLSupport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The parser's own depth check, one level behind the check in front
        // of its element handler (which counts the element itself), so that
        // the document is refused there, in the program's words, whatever
        // the constant.
        xmlParserMaxDepth = kMaxXmlDepth;
        // Makes the handler and registers it under its name; libxml2 looks
        // registered handlers up before iconv.
        Page1255();
        xmlNewCharEncodingHandler("windows-1255", &Cp1255ToUtf8, &Utf8ToCp1255);
    });
}

TXmlDocPtr ParseXMLSafely(const QByteArray& bytes, TXmlParseError& error)
{
    return ParseXMLSafely(bytes.constData(), bytes.size(), error);
}

TXmlDocPtr ParseXMLSafely(const char* data, qsizetype size, TXmlParseError& error, bool dropIndentation)
{
    InitXMLSupport();
    error = {};
    if (size > INT_MAX) {
        error.Reason = QStringLiteral("The document is too large.");
        return {};
    }
    if (size <= 0) {
        error.Line = 1;
        error.Reason = QStringLiteral("Document is empty");
        return {};
    }
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(data, int(size));
    if (!context) {
        error.Reason = QStringLiteral("The XML parser could not be started.");
        return {};
    }
    // No XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID or HUGE: entities stay
    // references, no DTD is read, and the parser's limits hold.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (dropIndentation)
        options |= XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    xmlCtxtUseOptions(context, options);
    // The options leave these as the process-wide defaults were; whatever
    // another part of the program set, this parse loads and expands nothing.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    context->sax->resolveEntity = &RefuseEntity;
    context->sax->externalSubset = &IgnoreExternalSubset;
    TXmlParseState state;
    context->userData = context;
    state.Attach(context);
    state.StartElement = context->sax->startElementNs;
    context->sax->startElementNs = &StartElementWithinDepth;
    xmlParseDocument(context);
    TXmlDocPtr doc(context->myDoc);
    context->myDoc = nullptr;
    if (!context->wellFormed || !doc) {
        error = state.Reason();
        if (error.Reason.isEmpty())
            error.Reason = QStringLiteral("The text is not well-formed XML.");
        doc.reset();
    }
    xmlFreeParserCtxt(context);
    return doc;
}

bool IsValidXMLName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // The check sees UTF-8 up to its first NUL, and a lone surrogate would
    // reach it as U+FFFD, a name character: neither is a character of a name.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isNull())
            return false;
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    // The name classes the parser reads documents with (those of the fifth
    // edition of XML 1.0): whatever name the view loaded, it can save. The
    // namespace form (prefix and local part) is no rule here, as the parser
    // takes "a:b:c" or ":a" too, only telling the namespace layer.
    const QByteArray utf8 = name.toUtf8();
    return xmlValidateNameValue(reinterpret_cast<const xmlChar*>(utf8.constData())) != 0;
}

QString IndentedXML(xmlDoc* doc)
{
    InitXMLSupport();
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        throw std::bad_alloc();
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> hold(buffer, &xmlBufferFree);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    if (!save)
        throw std::runtime_error("the document could not be written out");
    const long written = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || written < 0)
        throw std::runtime_error("the document could not be written out");
    return Utf8Text(QByteArrayView(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer)));
}

QString XmlDeclarationOf(const char* data, qsizetype size)
{
    // The declaration is ASCII and comes first: the head of the document,
    // read as its byte-order mark (or the pattern of "<?" in UTF-16) says.
    const QByteArrayView bytes(data, std::min<qsizetype>(size, 1024));
    QString head;
    const auto utf16 = [&](qsizetype from, bool littleEndian) {
        for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
            head += QChar(char16_t(lo | (hi << 8)));
        }
    };
    if (bytes.startsWith("\xFF\xFE"))
        utf16(2, true);
    else if (bytes.startsWith("\xFE\xFF"))
        utf16(2, false);
    else if (bytes.size() >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?' && bytes[3] == 0)
        utf16(0, true);
    else if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] == '?')
        utf16(0, false);
    else
        head = QString::fromLatin1(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
    if (!head.startsWith(QLatin1String("<?xml")) || head.size() < 6 || !head[5].isSpace())
        return {};
    const qsizetype end = head.indexOf(QLatin1String("?>"));
    return end < 0 ? QString() : head.left(end + 2);
}
