#pragma once

// The tree of a registry root in memory and its text form. Private to the
// registry store.

#include "platform/registry/RegistryStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TRegNamedValue
{
    QString Name; // empty: the key's default (unnamed) value
    TRegValueData Data;
};

// Keys and values are added and removed through the member functions only, so
// that a key with many of them finds a name by its index rather than by
// comparing every name.
struct TRegNode
{
    QString Name;
    std::vector<TRegNamedValue> Values; // in creation order
    std::vector<std::unique_ptr<TRegNode>> Keys; // in creation order

    TRegNode() = default;
    // Frees the keys below without one call per level, so that no depth of
    // nesting runs out of stack.
    ~TRegNode();
    TRegNode(const TRegNode&) = delete;
    TRegNode& operator=(const TRegNode&) = delete;

    TRegNode* FindKey(const QString& name) const;
    TRegNode* FindOrAddKey(const QString& name);
    bool RemoveKey(const QString& name);
    TRegNamedValue* FindValue(const QString& name);
    void SetValue(const QString& name, const TRegValueData& data);
    bool RemoveValue(const QString& name);

    // From this many keys or values on, a key keeps an index of their names.
    static constexpr size_t IndexFrom = 32;

private:
    // By case-folded name (RegNameKey). Built once a list reaches IndexFrom;
    // the value index is dropped when a value goes and built again when needed.
    std::unique_ptr<QHash<QString, TRegNode*>> m_keyIndex;
    std::unique_ptr<QHash<QString, size_t>> m_valueIndex;
};

// No setting nests keys anywhere near this deep (nor do the registries such
// files come from allow more); a deeper key in a file is refused as damage,
// and the store makes none.
inline constexpr qsizetype kMaxRegKeyDepth = 512;

// A key path can be stored: valid names, at most kMaxRegKeyDepth of them.
bool IsValidRegPath(const QStringList& path);

// What names are told apart by in an index: two names compare equal without
// regard to case (as QString::compare does) exactly when their keys are equal.
QString RegNameKey(const QString& name);

// The key at path below root, or nullptr.
TRegNode* FindRegPath(TRegNode& root, const QStringList& path);
// The key at path below root, created where missing.
TRegNode* CreateRegPath(TRegNode& root, const QStringList& path);

// The text of a whole root: a comment line, then a section for each key in
// tree order ("[Software\Maker]") with its values:
//   "Name"="text"   "Name"=expand:"%HOME%/x"   "Name"=dword:0000000a
//   "Name"=hex:01,ff   @="the default value"
// Strings escape \\ \" \n \r \t, other control characters as \xHH and a
// lone surrogate (half of a pair without the other half) as \uHHHH.
// A key with no values of its own and keys below it has no section: the
// sections below name it, and reading them makes it in the same place. So a
// deep key's path is written once, not again for every key on it.
QByteArray WriteRegistryText(const TRegNode& root);

// Reads that text. A line that cannot be read is skipped and described in
// problems ("line 12: ..."); everything else is kept. A key nested deeper
// than kMaxRegKeyDepth is such a line.
std::unique_ptr<TRegNode> ReadRegistryText(const QByteArray& bytes, QStringList& problems);
