#pragma once

// Why libxml2 refused a document, told the way its reader mends it: the error
// that stopped the parse, where it stands in the document.
//
// The parser reports more than that one error. A recoverable error (a
// namespace prefix nobody declared) leaves the document loadable, so it is
// never the reason a document was refused. After a fatal error the parser
// reads on without building anything and reports what follows from the
// first (an element left open at the end, content after the end). And the
// markup in an entity's text is read by a context of its own that counts
// lines from the start of that text; the document's own context then fails
// at the reference. So the reason is the first fatal error of the document's
// own context; the others stand in only when there is none.
//
// For files that include libxml2 themselves: the header brings its headers.

#include "core/text/XmlText.h"

#include <QString>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <optional>

struct TXmlParseError
{
    int Line = 0;
    int Column = 0;
    QString Reason;
};

class TXmlErrorKeeper
{
public:
    // Takes the context's errors in place of the default handler (which
    // prints them). The context's _private points to the keeper from now on;
    // a subclass may keep more there beside it.
    void Attach(xmlParserCtxtPtr context)
    {
        m_context = context;
        context->_private = this;
        context->sax->serror = &TXmlErrorKeeper::Handler;
    }

    // The keeper a context that Attach was given (or one the parser made for
    // an entity's text, which inherits _private) reports to; null for none.
    static TXmlErrorKeeper* Of(void* context)
    {
        return context ? static_cast<TXmlErrorKeeper*>(static_cast<xmlParserCtxtPtr>(context)->_private) : nullptr;
    }

    // The parser's structured error handler; its data is the reporting
    // context (the default userData).
    static void Handler(void* data, xmlErrorPtr error)
    {
        if (TXmlErrorKeeper* keeper = Of(data); keeper && error)
            keeper->Take(*error);
    }

    // One error as the parser reports it; warnings are no reason.
    void Take(const xmlError& error)
    {
        if (error.level < XML_ERR_ERROR)
            return;
        TXmlParseError told{error.line, error.int2, Utf8Text(error.message).trimmed()};
        Keep(error.level == XML_ERR_FATAL && error.ctxt == m_context, std::move(told));
    }

    // A stop of the caller's own (a limit it enforces) in context, which it
    // has stopped as the parser stops at a fatal error.
    void Stop(const xmlParserCtxt* context, TXmlParseError error) { Keep(context == m_context, std::move(error)); }

    // Why the parse of the attached context failed; Reason empty when
    // nothing at all was reported.
    TXmlParseError Reason() const
    {
        if (m_stop)
            return *m_stop;
        if (m_other)
            return *m_other;
        TXmlParseError last;
        if (m_context) {
            last.Line = m_context->lastError.line;
            last.Column = m_context->lastError.int2;
            last.Reason = Utf8Text(m_context->lastError.message).trimmed();
        }
        return last;
    }

private:
    void Keep(bool stopsDocument, TXmlParseError error)
    {
        std::optional<TXmlParseError>& slot = stopsDocument ? m_stop : m_other;
        if (!slot)
            slot = std::move(error);
    }

    const xmlParserCtxt* m_context = nullptr;
    // The first fatal error of the document's own context, and the first of
    // any other error, which stands in when there is none.
    std::optional<TXmlParseError> m_stop;
    std::optional<TXmlParseError> m_other;
};
