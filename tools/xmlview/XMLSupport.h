#pragma once

// libxml2 as the XML view uses it: the one safe way to parse a document, the
// windows-1255 conversion taken from our own code-page table, name checks,
// and the indented text of a document.

#include "core/text/XmlParseError.h"
#include "core/text/XmlText.h"

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

// Owns a parsed or built document.
struct TXmlDocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;

// Sets up libxml2 once for the process and registers windows-1255 as a
// character encoding served by platform/codepage's table, so that what is
// written and read in that encoding never depends on iconv. Safe to call
// again; every function below calls it.
void InitXMLSupport();

// Parses bytes (encoding from the document's declaration or byte-order mark)
// with no network, no external DTD or entity loaded, entities left as
// references rather than expanded, and libxml2's size limits in force.
// Elements nested deeper than kMaxXmlDepth are refused at the first one past
// it. Nothing is ever fetched, whatever the document names. On failure
// returns null and fills error with the error that stopped the parse (a
// recoverable one before or after it is not why).
TXmlDocPtr ParseXMLSafely(const QByteArray& bytes, TXmlParseError& error);
// The same over bytes that stay valid until it returns (a mapped file).
// dropIndentation leaves out the text nodes that only indent elements
// (whitespace between elements), for a reader that ignores them anyway, and
// keeps short texts inside their nodes: a document then takes far less memory.
TXmlDocPtr ParseXMLSafely(const char* data, qsizetype size, TXmlParseError& error, bool dropIndentation = false);

// Whether the text is a name an element or attribute may carry: an XML name
// as the parser reads one, so that every name of a loaded document passes.
bool IsValidXMLName(const QString& name);

// The document as indented text, without an XML declaration: every node
// kept as it is (comments, CDATA sections, processing instructions, entity
// references, the document type), elements laid out on lines of their own
// where they hold no text. Throws std::runtime_error when it cannot be
// written out.
QString IndentedXML(xmlDoc* doc);

// The XML declaration the bytes of a document start with ("<?xml ... ?>"),
// as written, in whatever encoding the bytes are (a byte-order mark and
// UTF-16 without one are recognised); empty when there is none.
QString XmlDeclarationOf(const char* data, qsizetype size);

// libxml2 text as a QString, a leading U+FEFF kept.
inline QString XmlString(const xmlChar* text)
{
    return Utf8Text(reinterpret_cast<const char*>(text));
}
