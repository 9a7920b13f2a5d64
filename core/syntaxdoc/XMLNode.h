#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The typed access to an XML document that the syntax definitions are read
// and written through: a document object over the XML library's tree and
// small node handles into it. A handle keeps its document alive, so a node
// can outlive every other reference to the document.

struct _xmlDoc;
struct _xmlNode;

// A file or text that is not a readable XML document of the expected kind:
// missing, unreadable, not well-formed, or with another root element. The
// message names the file and, for a parse error, the line.
class ESyntaxDocError : public std::runtime_error
{
public:
    explicit ESyntaxDocError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A value that cannot be read (an absent attribute, a number that is not a
// number) or written (a character XML cannot hold).
class ESyntaxValue : public std::runtime_error
{
public:
    explicit ESyntaxValue(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A value of the definition, or the fallback when it is absent or unreadable.
template <class Read, class T>
T ReadOr(Read&& read, T fallback)
{
    try {
        return read();
    } catch (const ESyntaxValue&) {
        return fallback;
    }
}

// The element table behind the node classes: for each element its
// attributes and its children in the order they are declared. New children
// are placed in that order.
enum class TValueType { Int, Bool, Text };
enum class TChildKind {
    Element, // a child element with a node class of its own
    Text, // a child element holding text
    Repeated, // any number of child elements of one node class
};

struct TNodeSchema;

struct TAttributeSchema
{
    const char* Name; // nullptr ends a list
    TValueType Type;
};

struct TChildSchema
{
    const char* Tag; // nullptr ends a list
    TChildKind Kind;
    const TNodeSchema& (*Schema)(); // nullptr for text children
};

struct TNodeSchema
{
    const char* Tag;
    const TAttributeSchema* Attributes;
    const TChildSchema* Children;
};

class TSyntaxDocument
{
public:
    // An empty document (version "1.0") without a root element.
    static std::shared_ptr<TSyntaxDocument> Create();
    // Parses a file. Throws ESyntaxDocError when it cannot be read or parsed.
    static std::shared_ptr<TSyntaxDocument> Load(const QString& fileName);
    // Parses XML bytes; the encoding comes from the XML declaration (UTF-8
    // without one). sourceName names the text in error messages.
    static std::shared_ptr<TSyntaxDocument> FromXml(const QByteArray& xml, const QString& sourceName = QString());

    ~TSyntaxDocument();
    TSyntaxDocument(const TSyntaxDocument&) = delete;
    TSyntaxDocument& operator=(const TSyntaxDocument&) = delete;

    // Replaces the whole document with a new text. On a parse error it throws
    // ESyntaxDocError and keeps the document as it was. Handles into the old
    // text stay safe to use but no longer reach this document: bind again.
    void SetXml(const QByteArray& xml);
    void SetXml(const QString& xml);

    // The document as UTF-8 text with its XML declaration, indented.
    QByteArray Xml() const;

    // Writes the document whole: into a temporary file that replaces the old
    // one only once it is complete. Throws ESyntaxDocError on failure, with
    // the old file untouched. Clears Changed.
    void SaveToFile(const QString& fileName);

    // The file the document came from, or empty.
    QString FileName() const { return m_fileName; }

    // Set by every change of a value or of the elements; cleared by saving.
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // For the node handles.
    _xmlDoc* Raw() const { return m_doc; }
    // Keeps an element taken out of the tree alive for handles that still
    // point at it.
    void Retire(_xmlNode* node);

private:
    explicit TSyntaxDocument(_xmlDoc* doc, const QString& fileName);
    static _xmlDoc* Parse(const QByteArray& xml, const QString& sourceName, const char* encoding);

    _xmlDoc* m_doc;
    std::vector<_xmlDoc*> m_retiredDocs;
    std::vector<_xmlNode*> m_retiredNodes;
    QString m_fileName;
    bool m_changed = false;
};

using TSyntaxDocumentPtr = std::shared_ptr<TSyntaxDocument>;

// A handle to one element. A handle may stand for an element that is not in
// the document yet: it reads as an empty element (its attributes are absent)
// and the first value written through it creates it and what is missing above
// it. Handles are cheap values; copies refer to the same element.
class TXMLNode
{
public:
    // Used by the node classes: the nearest element that exists (anchor) and
    // the schemas of the elements below it down to this one, which do not
    // exist yet (none when this element exists).
    TXMLNode(TSyntaxDocumentPtr document, _xmlNode* anchor, const TNodeSchema* anchorSchema,
             std::vector<const TNodeSchema*> missing = {});

    const TSyntaxDocumentPtr& Document() const { return m_document; }
    // The schema of this element's node class.
    const TNodeSchema& NodeSchema() const;
    QString NodeName() const;
    // Whether the element is in the document.
    bool Exists() const { return Resolve() != nullptr; }
    bool HasAttribute(const char* name) const;
    // The same element.
    bool SameNode(const TXMLNode& other) const;

    // What a reader of this element would fail on: every element, text child
    // and attribute of the schema below it must be there and every value must
    // read as its type. One line per problem, with the element's path; empty
    // when all is there.
    QStringList CheckAgainstSchema() const;

protected:
    int ReadInt(const char* name) const;
    bool ReadBool(const char* name) const;
    QString ReadText(const char* name) const;
    void WriteInt(const char* name, int value) const;
    void WriteBool(const char* name, bool value) const;
    void WriteText(const char* name, const QString& value) const;

    QString ReadChildText(const char* tag) const;
    void WriteChildText(const char* tag, const QString& value) const;

    template <typename T>
    T ChildNode() const
    {
        const TNodeSchema* schema = &T::Schema();
        if (_xmlNode* self = Resolve()) {
            if (_xmlNode* child = FindChild(self, schema->Tag))
                return T(m_document, child, schema);
            return T(m_document, self, &NodeSchema(), {schema});
        }
        std::vector<const TNodeSchema*> missing = m_missing;
        missing.push_back(schema);
        return T(m_document, m_anchor, m_anchorSchema, std::move(missing));
    }

    // This element seen as another handle type (a list of its children).
    template <typename T>
    T SelfAs() const
    {
        return T(m_document, m_anchor, m_anchorSchema, m_missing);
    }

    // The element, or nullptr while it is not in the document.
    _xmlNode* Resolve() const;
    // The element, created with whatever is missing above it.
    _xmlNode* Materialize() const;

    static _xmlNode* FindChild(_xmlNode* parent, const char* tag);
    // Creates a child element, placed after the last sibling of the same tag,
    // else before the first child declared after it, else at the end.
    static _xmlNode* CreateChild(_xmlNode* parent, const TNodeSchema& parentSchema, const char* tag);
    void MarkChanged() const { m_document->SetChanged(true); }

private:
    std::optional<QString> RawAttribute(const char* name) const;
    [[noreturn]] void ThrowValue(const char* name, const QString& problem) const;

    TSyntaxDocumentPtr m_document;
    mutable _xmlNode* m_anchor;
    mutable const TNodeSchema* m_anchorSchema;
    mutable std::vector<const TNodeSchema*> m_missing;
};

// The repeated child elements of one tag below a parent element: the
// Keywords and StartStopKeys sections of a syntax document, the items of a
// start-stop section, the entries of the HTML elements, the HTML colours.
template <typename TItem>
class TXMLNodeList : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;

    int Count() const;
    // The item at a 0-based index; throws ESyntaxValue outside 0..Count()-1.
    TItem Item(int index) const;
    TItem Node(int index) const { return Item(index); }
    void Clear() const;
    void Delete(int index) const;
    // Takes the item out; returns its former index, -1 when it is not here.
    int Remove(const TItem& item) const;
    // A new empty item at the end, or before the item at index.
    TItem Add() const;
    TItem Insert(int index) const;

private:
    std::vector<_xmlNode*> Items() const;
    _xmlNode* NewItem(_xmlNode* before) const;
    static const char* ItemTag() { return TItem::Schema().Tag; }
};

// The parts of the list that do not depend on the item type.
namespace OvXmlList {
std::vector<_xmlNode*> Items(_xmlNode* parent, const char* tag);
void Unlink(TSyntaxDocument& document, _xmlNode* node);
_xmlNode* InsertBefore(_xmlNode* parent, _xmlNode* before, const char* tag);
[[noreturn]] void ThrowIndex(const char* tag, int index, int count);
} // namespace OvXmlList

template <typename TItem>
std::vector<_xmlNode*> TXMLNodeList<TItem>::Items() const
{
    _xmlNode* self = Resolve();
    return self ? OvXmlList::Items(self, ItemTag()) : std::vector<_xmlNode*>();
}

template <typename TItem>
int TXMLNodeList<TItem>::Count() const
{
    return int(Items().size());
}

template <typename TItem>
TItem TXMLNodeList<TItem>::Item(int index) const
{
    const std::vector<_xmlNode*> items = Items();
    if (index < 0 || index >= int(items.size()))
        OvXmlList::ThrowIndex(ItemTag(), index, int(items.size()));
    return TItem(Document(), items[size_t(index)], &TItem::Schema());
}

template <typename TItem>
void TXMLNodeList<TItem>::Clear() const
{
    for (_xmlNode* item : Items())
        OvXmlList::Unlink(*Document(), item);
}

template <typename TItem>
void TXMLNodeList<TItem>::Delete(int index) const
{
    const std::vector<_xmlNode*> items = Items();
    if (index < 0 || index >= int(items.size()))
        OvXmlList::ThrowIndex(ItemTag(), index, int(items.size()));
    OvXmlList::Unlink(*Document(), items[size_t(index)]);
}

template <typename TItem>
int TXMLNodeList<TItem>::Remove(const TItem& item) const
{
    const std::vector<_xmlNode*> items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (item.SameNode(TItem(Document(), items[i], &TItem::Schema()))) {
            OvXmlList::Unlink(*Document(), items[i]);
            return int(i);
        }
    return -1;
}

template <typename TItem>
_xmlNode* TXMLNodeList<TItem>::NewItem(_xmlNode* before) const
{
    _xmlNode* parent = Materialize();
    _xmlNode* node = before ? OvXmlList::InsertBefore(parent, before, ItemTag())
                            : CreateChild(parent, NodeSchema(), ItemTag());
    MarkChanged();
    return node;
}

template <typename TItem>
TItem TXMLNodeList<TItem>::Add() const
{
    return TItem(Document(), NewItem(nullptr), &TItem::Schema());
}

template <typename TItem>
TItem TXMLNodeList<TItem>::Insert(int index) const
{
    const std::vector<_xmlNode*> items = Items();
    if (index < 0 || index > int(items.size()))
        OvXmlList::ThrowIndex(ItemTag(), index, int(items.size()));
    _xmlNode* before = index < int(items.size()) ? items[size_t(index)] : nullptr;
    return TItem(Document(), NewItem(before), &TItem::Schema());
}
