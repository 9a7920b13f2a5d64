#pragma once

// libxml2 and libxslt as the XML view uses them: the one safe way to parse a
// document, the windows-1255 conversion taken from our own code-page table,
// name checks, and the identity transform that writes a tree out indented.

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

// Why a parse failed, as the parser tells it.
struct TXmlParseError
{
    int Line = 0;
    int Column = 0;
    QString Reason;
};

// Sets up libxml2 once for the process and registers windows-1255 as a
// character encoding served by platform/codepage's table, so that what is
// written and read in that encoding never depends on iconv. Safe to call
// again; every function below calls it.
void InitXMLSupport();

// Parses bytes (encoding from the document's declaration or byte-order mark)
// with no network, no external DTD or entity loaded, entities left as
// references rather than expanded, and libxml2's size and depth limits in
// force. Nothing is ever fetched, whatever the document names. On failure
// returns null and fills error.
TXmlDocPtr ParseXMLSafely(const QByteArray& bytes, TXmlParseError& error);
// The same over bytes that stay valid until it returns (a mapped file).
// dropIndentation leaves out the text nodes that only indent elements
// (whitespace between elements), for a reader that ignores them anyway, and
// keeps short texts inside their nodes: a document then takes far less memory.
TXmlDocPtr ParseXMLSafely(const char* data, qsizetype size, TXmlParseError& error, bool dropIndentation = false);

// Whether the text is a name an element or attribute may carry: an XML name,
// with at most one prefix ("p:name").
bool IsValidXMLName(const QString& name);

// Runs the identity stylesheet (copy every attribute and node, output method
// xml, indent yes, encoding windows-1255) over the document and returns the
// serialised result: the declaration version 1.0 / encoding windows-1255, the
// text in that code page, characters it lacks as character references.
// Throws std::runtime_error with the processor's reason on failure.
QByteArray TransformToWindows1255(xmlDoc* doc);

// libxml2 text as a QString, a leading U+FEFF kept.
inline QString XmlString(const xmlChar* text)
{
    return Utf8Text(reinterpret_cast<const char*>(text));
}
