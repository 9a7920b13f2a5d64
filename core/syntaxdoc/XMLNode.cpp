/*
 * Wraps libxml2 trees in documents that own them and in node handles that read and write them. A
 * handle holds an anchor element that exists and a list of schema steps below it that may not.
 * Reads go through Resolve, which adds nothing to the tree; writes that change something use
 * Materialize, which creates the missing elements and moves the anchor down. Handles hold raw
 * pointers, so removed nodes and replaced trees are parked in the document and freed with it.
 * Values are checked before a write touches the tree.
 */
#include "core/syntaxdoc/XMLNode.h"

#include "core/text/XmlParseError.h"
#include "core/text/XmlText.h"
#include "platform/posix/WholeFile.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <mutex>

namespace {

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool IsElement(const xmlNode* node, const char* tag)
{
    // An element in a namespace does not match, even with the right name. The type goes first
    // because other node kinds do not hold a tag name in name.
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), tag) == 0;
}

// The text of a node's text and CDATA children. Entity references are left
// out: the document's own entities are never expanded.
QString DirectText(const xmlNode* node)
{
    // Text a, a CDATA section b and text c are joined to abc; comments and nested elements between
    // them are skipped.
    QByteArray text;
    for (const xmlNode* child = node->children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    return Utf8Text(text);
}

bool IsXmlText(const QString& text)
{
    return FindNonXmlChar(text) < 0;
}

int ChildOrder(const TNodeSchema& schema, const xmlChar* tag)
{
    int index = 0;
    for (const TChildSchema* child = schema.Children; child && child->Tag; ++child, ++index)
        if (xmlStrEqual(X(child->Tag), tag))
            return index;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// TSyntaxDocument

TSyntaxDocument::TSyntaxDocument(xmlDoc* doc, const QString& fileName) : m_doc(doc), m_fileName(fileName) {}

TSyntaxDocument::~TSyntaxDocument()
{
    // Retired nodes go before the trees, because xmlFreeNode looks up the dictionary of the
    // document a node belongs to. They are unlinked, so freeing the trees would not reach them.
    for (xmlNode* node : m_retiredNodes)
        xmlFreeNode(node);
    for (xmlDoc* doc : m_retiredDocs)
        xmlFreeDoc(doc);
    xmlFreeDoc(m_doc);
}

std::shared_ptr<TSyntaxDocument> TSyntaxDocument::Create()
{
    InitLibrary();
    return std::shared_ptr<TSyntaxDocument>(new TSyntaxDocument(xmlNewDoc(X("1.0")), QString()));
}

// The caller owns the returned tree; a refused text leaves neither tree nor parser behind, just
// the exception. A null encoding leaves the choice to the byte order mark or the XML declaration.
xmlDoc* TSyntaxDocument::Parse(const QByteArray& xml, const QString& sourceName, const char* encoding)
{
    InitLibrary();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        throw ESyntaxDocError(QStringLiteral("%1: the XML parser could not be started.").arg(sourceName));
    // The errors are kept to say why the text was refused, never printed.
    TXmlErrorKeeper errors;
    errors.Attach(context);
    // No network, no entity substitution, no external DTD or entities.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // XML_PARSE_NOBLANKS drops the indentation between elements, which lets Xml() indent the
    // output afresh. The encoded name lives until the call ends.
    xmlDoc* doc = xmlCtxtReadMemory(context, xml.constData(), int(xml.size()),
                                    sourceName.isEmpty() ? nullptr : QFile::encodeName(sourceName).constData(),
                                    encoding, options);
    QString problem;
    if (!doc || !context->wellFormed) {
        const TXmlParseError error = errors.Reason();
        if (!error.Reason.isEmpty())
            problem = QStringLiteral("line %1: %2").arg(error.Line).arg(error.Reason);
        else
            problem = QStringLiteral("the text is not well-formed XML");
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(context);
    if (!doc)
        throw ESyntaxDocError((sourceName.isEmpty() ? QStringLiteral("XML text") : sourceName) + QStringLiteral(", ") +
                              problem);
    return doc;
}

std::shared_ptr<TSyntaxDocument> TSyntaxDocument::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESyntaxDocError(QStringLiteral("%1: the file cannot be read: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    return std::shared_ptr<TSyntaxDocument>(new TSyntaxDocument(Parse(bytes, fileName, nullptr), fileName));
}

std::shared_ptr<TSyntaxDocument> TSyntaxDocument::FromXml(const QByteArray& xml, const QString& sourceName)
{
    return std::shared_ptr<TSyntaxDocument>(new TSyntaxDocument(Parse(xml, sourceName, nullptr), QString()));
}

void TSyntaxDocument::SetXml(const QByteArray& xml)
{
    // Parsing comes first, so a refused text throws with the old tree still in place.
    xmlDoc* doc = Parse(xml, m_fileName, nullptr);
    // Handles bound earlier still point into the old tree; they go on showing its content until
    // the caller binds again.
    m_retiredDocs.push_back(m_doc);
    m_doc = doc;
    m_changed = true;
}

void TSyntaxDocument::SetXml(const QString& xml)
{
    // The text is Unicode already, whatever its declaration says.
    xmlDoc* doc = Parse(xml.toUtf8(), m_fileName, "UTF-8");
    m_retiredDocs.push_back(m_doc);
    m_doc = doc;
    m_changed = true;
}

QByteArray TSyntaxDocument::Xml() const
{
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &text, &size, "UTF-8", 1);
    QByteArray bytes(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    return bytes;
}

void TSyntaxDocument::SaveToFile(const QString& fileName)
{
    const QByteArray bytes = Xml();
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason))
        throw ESyntaxDocError(QStringLiteral("%1: the file cannot be written: %2").arg(fileName, reason));
    // Reached only after a successful write, so a failure keeps the old name and the changed mark.
    m_fileName = fileName;
    m_changed = false;
}

void TSyntaxDocument::Retire(xmlNode* node)
{
    // Takes over the node, which must already be unlinked; one still in a tree would be freed
    // twice by the destructor.
    m_retiredNodes.push_back(node);
}

// ---------------------------------------------------------------------------
// TXMLNode

TXMLNode::TXMLNode(TSyntaxDocumentPtr document, xmlNode* anchor, const TNodeSchema* anchorSchema,
                   std::vector<const TNodeSchema*> missing)
    : m_document(std::move(document)), m_anchor(anchor), m_anchorSchema(anchorSchema), m_missing(std::move(missing))
{
}

const TNodeSchema& TXMLNode::NodeSchema() const
{
    // The last missing step names the element the handle stands for, whether or not it exists yet;
    // with no steps left that is the anchor.
    return m_missing.empty() ? *m_anchorSchema : *m_missing.back();
}

QString TXMLNode::NodeName() const
{
    return QString::fromLatin1(NodeSchema().Tag);
}

bool TXMLNode::SameNode(const TXMLNode& other) const
{
    // A handle to an absent element equals nothing, not even itself.
    xmlNode* mine = Resolve();
    return mine && mine == other.Resolve();
}

xmlNode* TXMLNode::FindChild(xmlNode* parent, const char* tag)
{
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsElement(child, tag))
            return child;
    return nullptr;
}

// Places the new element after the last one with its tag, or else before the first child that
// comes later in the schema. With the order A, B, C and a parent holding A and C, creating B gets
// order 1, passes A at 0 and stops at C at 2. With no such child, or a tag the schema does not
// list, it goes to the end.
xmlNode* TXMLNode::CreateChild(xmlNode* parent, const TNodeSchema& parentSchema, const char* tag)
{
    xmlNode* node = xmlNewDocNode(parent->doc, nullptr, X(tag), nullptr);
    xmlNode* lastSame = nullptr;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsElement(child, tag))
            lastSame = child;
    if (lastSame)
        return xmlAddNextSibling(lastSame, node);
    const int order = ChildOrder(parentSchema, X(tag));
    xmlNode* before = nullptr;
    if (order >= 0) {
        for (xmlNode* child = parent->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const int childOrder = ChildOrder(parentSchema, child->name);
            if (childOrder > order) {
                before = child;
                break;
            }
        }
    }
    return before ? xmlAddPrevSibling(before, node) : xmlAddChild(parent, node);
}

xmlNode* TXMLNode::Resolve() const
{
    xmlNode* node = m_anchor;
    for (const TNodeSchema* step : m_missing) {
        node = FindChild(node, step->Tag);
        if (!node)
            return nullptr;
    }
    return node;
}

xmlNode* TXMLNode::Materialize() const
{
    xmlNode* node = m_anchor;
    const TNodeSchema* schema = m_anchorSchema;
    for (const TNodeSchema* step : m_missing) {
        // Looks again before creating, since another handle may have added the element in the
        // meantime; a second one would be a duplicate.
        xmlNode* child = FindChild(node, step->Tag);
        if (!child) {
            child = CreateChild(node, *schema, step->Tag);
            MarkChanged();
        }
        node = child;
        schema = step;
    }
    // Later calls start at the element itself. The anchor schema is now that of the last step, so
    // NodeSchema() gives the same answer as before.
    m_anchor = node;
    m_anchorSchema = schema;
    m_missing.clear();
    return node;
}

std::optional<QString> TXMLNode::RawAttribute(const char* name) const
{
    xmlNode* node = Resolve();
    if (!node)
        return std::nullopt;
    // An attribute can be cast to a node because both structs begin with the same fields, and its
    // value hangs below it as text children. An absent attribute gives nullopt, an empty one an
    // empty string.
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
        if (attribute->ns == nullptr && xmlStrEqual(attribute->name, X(name)))
            return DirectText(reinterpret_cast<xmlNode*>(attribute));
    return std::nullopt;
}

bool TXMLNode::HasAttribute(const char* name) const
{
    return RawAttribute(name).has_value();
}

void TXMLNode::ThrowValue(const char* name, const QString& problem) const
{
    throw ESyntaxValue(QStringLiteral("%1 of <%2>: %3").arg(QString::fromLatin1(name), NodeName(), problem));
}

QString TXMLNode::ReadText(const char* name) const
{
    std::optional<QString> value = RawAttribute(name);
    if (!value)
        ThrowValue(name, QStringLiteral("the attribute is missing"));
    return *value;
}

int TXMLNode::ReadInt(const char* name) const
{
    const QString text = ReadText(name);
    bool ok = false;
    // Base 10 reads 010 as 10 and refuses $0A; blanks around the number are allowed.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        ThrowValue(name, QStringLiteral("\"%1\" is not a whole number").arg(text));
    return value;
}

bool TXMLNode::ReadBool(const char* name) const
{
    const QString text = ReadText(name).trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1")
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0")
        return false;
    ThrowValue(name, QStringLiteral("\"%1\" is neither true nor false").arg(text));
}

void TXMLNode::WriteText(const char* name, const QString& value) const
{
    // Tested before Materialize, so a refused value adds no elements.
    if (!IsXmlText(value))
        ThrowValue(name, QStringLiteral("the value holds a character that XML cannot keep"));
    const std::optional<QString> old = RawAttribute(name);
    if (old && *old == value)
        return;
    // xmlSetProp takes plain text; characters such as & are escaped when the tree is written out.
    xmlSetProp(Materialize(), X(name), X(value.toUtf8().constData()));
    MarkChanged();
}

void TXMLNode::WriteInt(const char* name, int value) const
{
    // A number written the same way is no change ("07" stays as it is).
    if (HasAttribute(name)) {
        bool ok = false;
        // ok matters when writing 0: unreadable text such as abc also converts to 0, and without
        // ok it would be left in place.
        if (RawAttribute(name)->trimmed().toInt(&ok, 10) == value && ok)
            return;
    }
    WriteText(name, QString::number(value));
}

void TXMLNode::WriteBool(const char* name, bool value) const
{
    // "TRUE" or "1" in a hand-written file is no different from "true".
    if (HasAttribute(name)) {
        const QString old = RawAttribute(name)->trimmed();
        const bool wasTrue = old.compare(u"true", Qt::CaseInsensitive) == 0 || old == u"1";
        const bool wasFalse = old.compare(u"false", Qt::CaseInsensitive) == 0 || old == u"0";
        if ((value && wasTrue) || (!value && wasFalse))
            return;
    }
    WriteText(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString TXMLNode::ReadChildText(const char* tag) const
{
    xmlNode* self = Resolve();
    xmlNode* child = self ? FindChild(self, tag) : nullptr;
    return child ? DirectText(child) : QString();
}

void TXMLNode::WriteChildText(const char* tag, const QString& value) const
{
    if (!IsXmlText(value))
        ThrowValue(tag, QStringLiteral("the text holds a character that XML cannot keep"));
    xmlNode* self = Resolve();
    xmlNode* child = self ? FindChild(self, tag) : nullptr;
    if (child && DirectText(child) == value)
        return;
    // A missing child is created even for an empty value, which marks the document changed. The
    // order in which the arguments are evaluated does not matter, since Materialize leaves the
    // handle's schema the same.
    if (!child)
        child = CreateChild(Materialize(), NodeSchema(), tag);
    // The old list is detached before it is freed, so child does not point at freed nodes. It goes
    // as a whole, comments included.
    xmlNode* old = child->children;
    child->children = nullptr;
    child->last = nullptr;
    xmlFreeNodeList(old);
    if (!value.isEmpty())
        xmlAddChild(child, xmlNewDocText(child->doc, X(value.toUtf8().constData())));
    MarkChanged();
}

namespace {

// Collects problems instead of throwing, so one pass lists them all, and calls itself for child
// elements with a growing path. Elements and attributes the schema does not list are passed over.
void CheckElement(const xmlNode* node, const TNodeSchema& schema, const QString& path, QStringList& problems)
{
    for (const TAttributeSchema* attribute = schema.Attributes; attribute && attribute->Name; ++attribute) {
        const xmlAttr* found = nullptr;
        for (const xmlAttr* a = node->properties; a && !found; a = a->next)
            if (a->ns == nullptr && xmlStrEqual(a->name, X(attribute->Name)))
                found = a;
        const QString name = QString::fromLatin1(attribute->Name);
        if (!found) {
            problems << path + QStringLiteral(": attribute ") + name + QStringLiteral(" is missing");
            continue;
        }
        const QString value = DirectText(reinterpret_cast<const xmlNode*>(found)).trimmed();
        bool ok = true;
        if (attribute->Type == TValueType::Int)
            value.toInt(&ok, 10);
        else if (attribute->Type == TValueType::Bool)
            ok = value.compare(u"true", Qt::CaseInsensitive) == 0 || value.compare(u"false", Qt::CaseInsensitive) == 0 ||
                 value == u"1" || value == u"0";
        if (!ok)
            problems << path + QStringLiteral(": attribute ") + name + QStringLiteral(" has the wrong value \"") +
                            value + u'"';
    }
    for (const TChildSchema* child = schema.Children; child && child->Tag; ++child) {
        const QString childPath = path + u'/' + QString::fromLatin1(child->Tag);
        if (child->Kind == TChildKind::Repeated) {
            // Counts the matching elements from 0, so the third one is reported with [2]; having
            // no items at all is not a problem.
            int index = 0;
            for (const xmlNode* item = node->children; item; item = item->next)
                if (IsElement(item, child->Tag))
                    CheckElement(item, child->Schema(), childPath + QStringLiteral("[%1]").arg(index++), problems);
            continue;
        }
        const xmlNode* found = nullptr;
        for (const xmlNode* c = node->children; c && !found; c = c->next)
            if (IsElement(c, child->Tag))
                found = c;
        // An absent element gives one line; its own attributes and children are not listed.
        if (!found)
            problems << childPath + QStringLiteral(" is missing");
        else if (child->Kind == TChildKind::Element)
            CheckElement(found, child->Schema(), childPath, problems);
    }
}

} // namespace

QStringList TXMLNode::CheckAgainstSchema() const
{
    QStringList problems;
    const xmlNode* node = Resolve();
    if (!node)
        problems << NodeName() + QStringLiteral(" is missing");
    else
        CheckElement(node, NodeSchema(), NodeName(), problems);
    return problems;
}

// ---------------------------------------------------------------------------
// Lists

namespace OvXmlList {

std::vector<xmlNode*> Items(xmlNode* parent, const char* tag)
{
    std::vector<xmlNode*> items;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsElement(child, tag))
            items.push_back(child);
    return items;
}

void Unlink(TSyntaxDocument& document, xmlNode* node)
{
    // Unlinking comes before Retire, so the node has one owner, the document's retired list. It is
    // not freed here because other handles may still point to it.
    xmlUnlinkNode(node);
    document.Retire(node);
    document.SetChanged(true);
}

xmlNode* InsertBefore(xmlNode* parent, xmlNode* before, const char* tag)
{
    // before must be a child of parent, which itself just supplies the document. The changed mark
    // is not set here.
    xmlNode* node = xmlNewDocNode(parent->doc, nullptr, X(tag), nullptr);
    return xmlAddPrevSibling(before, node);
}

void ThrowIndex(const char* tag, int index, int count)
{
    throw ESyntaxValue(
        QStringLiteral("<%1> %2 does not exist; there are %3").arg(QString::fromLatin1(tag)).arg(index).arg(count));
}

} // namespace OvXmlList
