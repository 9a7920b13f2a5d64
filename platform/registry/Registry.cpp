/*
 * Reads and writes typed values in a registry-like store, relative to a current key. Opening a key
 * resolves its name to a list of path parts and keeps that list in m_path; no handle is held, so
 * each later call passes RootKey and m_path to the store afresh. Reads check the stored type
 * before they hand a value out. Changes to values and the deletion of keys are refused while the
 * current key is open read-only.
 */
#include "platform/registry/Registry.h"

#include <algorithm>

TRegistry::TRegistry(TRegistryStore* store)
    : m_store(store ? *store : TRegistryStore::Process())
{
}

// With m_path at A, "B\C" gives A, B, C, while "\B" gives just B, since a leading separator starts
// from the root. An empty key gives m_path itself. One invalid name rejects the whole key.
std::optional<QStringList> TRegistry::Resolve(const QString& key) const
{
    QStringList path = key.startsWith(u'\\') ? QStringList() : m_path;
    // Empty names between separators ("a\\b", a trailing "\") are left out.
    for (const QString& name : key.split(u'\\', Qt::SkipEmptyParts)) {
        if (!TRegistryStore::IsValidKeyName(name))
            return std::nullopt;
        path << name;
    }
    return path;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const auto path = Resolve(key);
    if (!path)
        return false;
    const bool ok = canCreate ? m_store.CreateKey(RootKey, *path) : m_store.KeyExists(RootKey, *path);
    // On failure the key opened before stays current, along with its read-only state.
    if (ok) {
        m_path = *path;
        m_readOnly = false;
    }
    return ok;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    const auto path = Resolve(key);
    if (!path || !m_store.KeyExists(RootKey, *path))
        return false;
    m_path = *path;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    // An empty path is the root, so relative names start there again and writing is allowed.
    m_path.clear();
    m_readOnly = false;
}

bool TRegistry::KeyExists(const QString& key)
{
    const auto path = Resolve(key);
    return path && m_store.KeyExists(RootKey, *path);
}

bool TRegistry::ValueExists(const QString& name)
{
    return m_store.ReadValue(RootKey, m_path, name).has_value();
}

TRegDataType TRegistry::GetDataType(const QString& name)
{
    const auto data = m_store.ReadValue(RootKey, m_path, name);
    return data ? data->Type : TRegDataType::rdUnknown;
}

std::optional<QString> TRegistry::ReadString(const QString& name)
{
    const auto data = m_store.ReadValue(RootKey, m_path, name);
    // Both string types are accepted, and the text comes back as stored, with no variables
    // expanded here.
    if (!data || (data->Type != TRegDataType::rdString && data->Type != TRegDataType::rdExpandString))
        return std::nullopt;
    return data->Text;
}

std::optional<int> TRegistry::ReadInteger(const QString& name)
{
    const auto data = m_store.ReadValue(RootKey, m_path, name);
    if (!data || data->Type != TRegDataType::rdInteger)
        return std::nullopt;
    return static_cast<int>(data->Number);
}

std::optional<bool> TRegistry::ReadBool(const QString& name)
{
    const auto number = ReadInteger(name);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QByteArray> TRegistry::ReadBinary(const QString& name)
{
    const auto data = m_store.ReadValue(RootKey, m_path, name);
    if (!data || data->Type != TRegDataType::rdBinary)
        return std::nullopt;
    return data->Bytes;
}

bool TRegistry::Write(const QString& name, const TRegValueData& data)
{
    if (m_readOnly)
        return false;
    return m_store.WriteValue(RootKey, m_path, name, data);
}

bool TRegistry::WriteString(const QString& name, const QString& value)
{
    return Write(name, TRegValueData::String(value));
}

bool TRegistry::WriteExpandString(const QString& name, const QString& value)
{
    return Write(name, TRegValueData::String(value, TRegDataType::rdExpandString));
}

bool TRegistry::WriteInteger(const QString& name, int value)
{
    // Numbers are stored unsigned: -1 is kept as 4294967295, and the cast in ReadInteger turns it
    // back into -1.
    return Write(name, TRegValueData::Integer(static_cast<quint32>(value)));
}

bool TRegistry::WriteBool(const QString& name, bool value)
{
    return WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::WriteBinary(const QString& name, const QByteArray& value)
{
    return Write(name, TRegValueData::Binary(value));
}

bool TRegistry::DeleteValue(const QString& name)
{
    return !m_readOnly && m_store.DeleteValue(RootKey, m_path, name);
}

bool TRegistry::DeleteKey(const QString& key)
{
    // An empty key resolves to the current key itself, so that is the one deleted.
    const auto path = Resolve(key);
    return !m_readOnly && path && m_store.DeleteKey(RootKey, *path);
}

QStringList TRegistry::GetValueNames()
{
    // A key the store has no answer for looks the same as one without values: an empty list.
    return m_store.ValueNames(RootKey, m_path).value_or(QStringList());
}

QStringList TRegistry::GetKeyNames()
{
    return m_store.KeyNames(RootKey, m_path).value_or(QStringList());
}

bool TRegistry::HasSubKeys()
{
    return !GetKeyNames().isEmpty();
}
