#include "tools/xmlview/XMLSupport.h"

#include "platform/codepage/CodePage.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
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

void IgnoreError(void*, xmlErrorPtr) {}

// Nothing outside the document is ever read: external entities and the
// external DTD subset resolve to nothing.
xmlParserInputPtr RefuseEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void CollectXsltError(void* context, const char* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    auto* messages = static_cast<QString*>(context);
    messages->append(QString::fromUtf8(buf));
}

const char kIdentityStylesheet[] =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"xml\" indent=\"yes\" encoding=\"windows-1255\"/>\n"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

struct TStylesheetFree
{
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct TTransformContextFree
{
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct TSecurityFree
{
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};
struct TXmlFree
{
    void operator()(xmlChar* text) const { xmlFree(text); }
};

} // namespace

void InitXMLSupport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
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
    context->sax->serror = &IgnoreError;
    xmlParseDocument(context);
    TXmlDocPtr doc(context->myDoc);
    context->myDoc = nullptr;
    if (!context->wellFormed || !doc) {
        const xmlError& last = context->lastError;
        error.Line = last.line;
        error.Column = last.int2;
        error.Reason = last.message ? QString::fromUtf8(last.message).trimmed()
                                    : QStringLiteral("The text is not well-formed XML.");
        doc.reset();
    }
    xmlFreeParserCtxt(context);
    return doc;
}

bool IsValidXMLName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QByteArray utf8 = name.toUtf8();
    return xmlValidateQName(reinterpret_cast<const xmlChar*>(utf8.constData()), 0) == 0;
}

QByteArray TransformToWindows1255(xmlDoc* doc)
{
    InitXMLSupport();
    TXmlParseError parseError;
    TXmlDocPtr styleDoc = ParseXMLSafely(QByteArray(kIdentityStylesheet), parseError);
    if (!styleDoc)
        throw std::runtime_error("the identity stylesheet does not parse: " + parseError.Reason.toStdString());
    std::unique_ptr<xsltStylesheet, TStylesheetFree> style(xsltParseStylesheetDoc(styleDoc.get()));
    if (!style)
        throw std::runtime_error("the identity stylesheet was refused");
    styleDoc.release(); // the stylesheet owns its document now

    std::unique_ptr<xsltTransformContext, TTransformContextFree> context(xsltNewTransformContext(style.get(), doc));
    std::unique_ptr<xsltSecurityPrefs, TSecurityFree> security(xsltNewSecurityPrefs());
    if (!context || !security)
        throw std::runtime_error("the transformation could not be started");
    // The identity copy needs no file or network; forbid both outright.
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security.get(), option, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security.get(), context.get());
    QString messages;
    xsltSetTransformErrorFunc(context.get(), &messages, &CollectXsltError);

    TXmlDocPtr result(xsltApplyStylesheetUser(style.get(), doc, nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state != XSLT_STATE_OK)
        throw std::runtime_error(messages.trimmed().isEmpty() ? std::string("the transformation failed")
                                                              : messages.trimmed().toStdString());
    xmlChar* text = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&text, &length, result.get(), style.get()) < 0)
        throw std::runtime_error("the result could not be written out");
    std::unique_ptr<xmlChar, TXmlFree> hold(text);
    return text ? QByteArray(reinterpret_cast<const char*>(text), length) : QByteArray();
}
