#pragma once

// The tree of a registry root in memory and its text form. Private to the
// registry store.

#include "platform/registry/RegistryStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TRegNamedValue
{
    QString Name; // empty: the key's default (unnamed) value
    TRegValueData Data;
};

struct TRegNode
{
    QString Name;
    std::vector<TRegNamedValue> Values; // in creation order
    std::vector<std::unique_ptr<TRegNode>> Keys; // in creation order

    TRegNode* FindKey(const QString& name) const;
    TRegNode* FindOrAddKey(const QString& name);
    bool RemoveKey(const QString& name);
    TRegNamedValue* FindValue(const QString& name);
    void SetValue(const QString& name, const TRegValueData& data);
    bool RemoveValue(const QString& name);
};

// The key at path below root, or nullptr.
TRegNode* FindRegPath(TRegNode& root, const QStringList& path);
// The key at path below root, created where missing.
TRegNode* CreateRegPath(TRegNode& root, const QStringList& path);

// The text of a whole root: a comment line, then one section per key in tree
// order ("[Software\Maker]"), each with its values:
//   "Name"="text"   "Name"=expand:"%HOME%/x"   "Name"=dword:0000000a
//   "Name"=hex:01,ff   @="the default value"
// Strings escape \\ \" \n \r \t and other control characters as \xHH.
QByteArray WriteRegistryText(const TRegNode& root);

// Reads that text. A line that cannot be read is skipped and described in
// problems ("line 12: ..."); everything else is kept.
std::unique_ptr<TRegNode> ReadRegistryText(const QByteArray& bytes, QStringList& problems);
