#pragma once

#include "platform/registry/RegistryStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A registry object: a root, an open key, and reads and writes of the values
// of that key. Every call goes to the store at once, so two objects (or two
// processes) see each other's writes.
//
// Key paths use "\" between names. A path that starts with "\" is taken from
// the root; any other path from the open key. With no key open the root itself
// is the current key.
//
// A typed read answers nullopt for a missing value and for a value of another
// type; a string read takes plain and expandable strings (unexpanded).
class TRegistry
{
public:
    // An object on store, or on the process's store.
    explicit TRegistry(TRegistryStore* store = nullptr);

    TRootKey RootKey = HKEY_CURRENT_USER;

    // Opens a key; with canCreate a missing key is created (and written).
    bool OpenKey(const QString& key, bool canCreate);
    // Opens an existing key for reading; writes through it fail.
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    // The open key's path below the root, "\"-separated; empty for the root.
    QString CurrentPath() const { return m_path.join(u'\\'); }

    bool KeyExists(const QString& key);
    bool ValueExists(const QString& name);
    TRegDataType GetDataType(const QString& name);

    std::optional<QString> ReadString(const QString& name);
    std::optional<int> ReadInteger(const QString& name);
    std::optional<bool> ReadBool(const QString& name); // an integer, non-zero is true
    std::optional<QByteArray> ReadBinary(const QString& name);

    bool WriteString(const QString& name, const QString& value);
    bool WriteExpandString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool WriteBool(const QString& name, bool value); // stored as the integer 0 or 1
    bool WriteBinary(const QString& name, const QByteArray& value);

    // False when the value or key did not exist. DeleteKey takes everything below it.
    bool DeleteValue(const QString& name);
    bool DeleteKey(const QString& key);

    // Names in creation order; empty when the key does not exist.
    QStringList GetValueNames();
    QStringList GetKeyNames();
    bool HasSubKeys();

private:
    // The key path a key argument names; nullopt when it holds an invalid name.
    std::optional<QStringList> Resolve(const QString& key) const;
    bool Write(const QString& name, const TRegValueData& data);

    TRegistryStore& m_store;
    QStringList m_path;
    bool m_readOnly = false;
};
