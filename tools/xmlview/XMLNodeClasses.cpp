/*
 * Keeps the stored names and values of elements and attributes in step with the tree and list
 * items that show them. An edit of a row enters at TListDataObject::Update, which changes the row
 * and then passes the texts on by ItemKind. An element's setters refresh its items, while the
 * attribute methods change only the stored data. Attributes are found by name through
 * IndexOfAttribute, and a real change clears their Source.
 */
#include "tools/xmlview/XMLNodeClasses.h"

#include <QTreeWidgetItem>

void TBaseNodeObject::SetName(const QString& name)
{
    Name = name;
    Refresh();
}

void TBaseNodeObject::SetValue(const QString& value)
{
    Value = value;
    Refresh();
}

void TBaseNodeObject::Refresh()
{
    // Either item may be absent; the text is stored all the same.
    if (TreeNode)
        TreeNode->setText(0, Name);
    if (ListItem) {
        ListItem->setText(0, Name);
        ListItem->setText(1, Value);
    }
}

int TXMLNodeObject::IndexOfAttribute(const QString& name) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TXMLNodeObject::AddAttribute(const QString& name, const QString& value)
{
    const int existing = IndexOfAttribute(name);
    // With "id" stored, adding "ID" returns the index of "id" and drops the new value.
    if (existing >= 0)
        return existing;
    m_attributes.push_back({name.trimmed(), value.trimmed()});
    return int(m_attributes.size()) - 1;
}

bool TXMLNodeObject::GetAttribute(int index, QString& name, QString& value) const
{
    // On false, name and value stay as the caller passed them.
    if (index < 0 || index >= int(m_attributes.size()))
        return false;
    name = m_attributes[size_t(index)].Name;
    value = m_attributes[size_t(index)].Value;
    return true;
}

void TXMLNodeObject::SetAttributeValue(const QString& name, const QString& value)
{
    const int index = IndexOfAttribute(name);
    if (index < 0)
        return;
    TAttributeData& attribute = m_attributes[size_t(index)];
    // Saving an equal value must leave Source alone, or the attribute would no longer be written
    // back as the document had it.
    if (attribute.Value == value.trimmed())
        return;
    attribute.Value = value.trimmed();
    attribute.Source = nullptr;
}

void TXMLNodeObject::RenameAttribute(const QString& oldName, const QString& newName, const QString& newValue)
{
    const int index = IndexOfAttribute(oldName);
    if (index < 0)
        return;
    TAttributeData& attribute = m_attributes[size_t(index)];
    // The lookup ignores case but this comparison does not, so renaming "id" to "ID" counts as a
    // change.
    if (attribute.Name == newName.trimmed() && attribute.Value == newValue.trimmed())
        return;
    attribute.Name = newName.trimmed();
    attribute.Value = newValue.trimmed();
    attribute.Source = nullptr;
}

const void* TXMLNodeObject::AttributeSource(int index) const
{
    return index >= 0 && index < int(m_attributes.size()) ? m_attributes[size_t(index)].Source : nullptr;
}

void TXMLNodeObject::SetAttributeSource(int index, const void* source)
{
    if (index >= 0 && index < int(m_attributes.size()))
        m_attributes[size_t(index)].Source = source;
}

void TListDataObject::Update(const QString& newName, const QString& newValue)
{
    if (!ListItem)
        return;
    // Read before the row is overwritten, as the old caption is the key that finds the attribute
    // to rename.
    const QString formerCaption = ListItem->text(0);
    ListItem->setText(0, newName);
    ListItem->setText(1, newValue);
    if (!NodeObject)
        return;
    if (ItemKind == likSelected || ItemKind == likChild) {
        NodeObject->SetName(newName);
        NodeObject->SetValue(newValue);
    } else if (ItemKind == likAttribute) {
        // A blank caption gives no old name to look up, so the new name must already be an
        // attribute of the element; otherwise nothing is stored.
        if (formerCaption.isEmpty())
            NodeObject->SetAttributeValue(newName, newValue);
        else
            NodeObject->RenameAttribute(formerCaption, newName, newValue);
    }
}
