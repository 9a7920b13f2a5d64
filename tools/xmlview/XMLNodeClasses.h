#pragma once

// What the XML view keeps of a document: one object per element, linked to
// the tree node that shows it and, while the list shows it, to its list row;
// and one data object per list row. Texts are Unicode, so whatever a
// document holds survives an edit and a save.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QTreeWidgetItem;

class TBaseNodeObject
{
public:
    virtual ~TBaseNodeObject() = default;

    QString Name;
    QString Value;
    QTreeWidgetItem* TreeNode = nullptr;
    QTreeWidgetItem* ListItem = nullptr;

    // Store the text, then show it: the tree node's label becomes Name; the
    // list row, when there is one, shows Name and Value.
    void SetName(const QString& name);
    void SetValue(const QString& value);

protected:
    void Refresh();
};

struct TAttributeData
{
    QString Name;
    QString Value;
    // The attribute of the document it was read from, while it is unchanged
    // (an xmlAttr): written back as it stands there, untrimmed and with its
    // entity references.
    const void* Source = nullptr;
};

// One element with its attributes in document order. Attribute names are
// unique without regard to case.
class TXMLNodeObject : public TBaseNodeObject
{
public:
    // The index of the attribute of that name when there is one (nothing
    // changes); else appends it, name and value trimmed, and returns its index.
    int AddAttribute(const QString& name, const QString& value);
    bool GetAttribute(int index, QString& name, QString& value) const;
    int AttributeCount() const { return int(m_attributes.size()); }
    int IndexOfAttribute(const QString& name) const;
    // Both change the attribute only when the name or the trimmed value
    // differs; a changed attribute no longer stands for its source.
    void SetAttributeValue(const QString& name, const QString& value);
    void RenameAttribute(const QString& oldName, const QString& newName, const QString& newValue);
    // The source of the attribute at that index (see TAttributeData).
    const void* AttributeSource(int index) const;
    void SetAttributeSource(int index, const void* source);

    // An attribute of the document whose name differs only in case from one
    // listed: not shown, but written back as it was, after the first
    // position listed attributes (document order).
    struct TKeptAttribute
    {
        int Position = 0;
        const void* Source = nullptr;
    };
    void KeepAttribute(const void* source) { m_kept.push_back({AttributeCount(), source}); }
    const std::vector<TKeptAttribute>& KeptAttributes() const { return m_kept; }

private:
    std::vector<TAttributeData> m_attributes;
    std::vector<TKeptAttribute> m_kept;
};

// The kind of a list row.
enum TListItemKind : unsigned char {
    likSelected = 1, // the element selected in the tree
    likAttribute = 2, // one of its attributes
    likChild = 3, // one of its child elements
};

// The data of one list row.
class TListDataObject
{
public:
    unsigned char ItemKind = likSelected;
    QTreeWidgetItem* ListItem = nullptr;
    // The element; for an attribute, the element that owns it.
    TXMLNodeObject* NodeObject = nullptr;

    // The row shows the new name and value, then the element (kinds 1 and 3)
    // or the attribute (kind 2) takes them.
    void Update(const QString& newName, const QString& newValue);
};
