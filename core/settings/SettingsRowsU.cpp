/*
 * Reads and writes typed settings, each call opening its own TRegistry on the store chosen at
 * construction. ReadRow and WriteRow turn a row's key into a path below the product key and let
 * the field's type pick the matching typed call under the current user's root. Reads do not report
 * failure: they fall back to a fixed value, the default or the old content. Writes, deletes and
 * existence tests return false when the key cannot be opened.
 */
#include "core/settings/SettingsRowsU.h"

#include "platform/registry/Registry.h"

namespace {

// Joins several lambdas into one callable, so std::visit picks the one whose parameter type fits
// the variant's current alternative.
template <class... Ts>
struct TOverloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

} // namespace

TSettingsAccess::TSettingsAccess(TStringReadRule rule, TRegistryStore* store)
    : m_store(store ? store : &TRegistryStore::Process()), m_rule(rule)
{
}

bool TSettingsAccess::ReadBool(TRootKey root, const QString& key, const QString& name, bool canCreate, bool defaultValue)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    if (!reg.OpenKey(key, canCreate))
        return false;
    return reg.ReadBool(name).value_or(defaultValue);
}

int TSettingsAccess::ReadInteger(TRootKey root, const QString& key, const QString& name, bool canCreate, int defaultValue)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    if (!reg.OpenKey(key, canCreate))
        return 0;
    if (const auto value = reg.ReadInteger(name))
        return *value;
    // The result of this write is ignored, so the read still answers with the default when storing
    // it fails.
    if (canCreate)
        reg.WriteInteger(name, defaultValue);
    return defaultValue;
}

void TSettingsAccess::ReadString(TRootKey root, const QString& key, QString& dest, const QString& defaultValue,
                                 bool canCreate, const QString& name)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    // Returning early leaves dest as the caller had it.
    if (!reg.OpenKey(key, canCreate))
        return;
    const auto value = reg.ReadString(name);
    if (!value || (value->isEmpty() && m_rule == TStringReadRule::EmptyUsesDefault))
        dest = defaultValue;
    else
        dest = *value;
}

bool TSettingsAccess::WriteBool(TRootKey root, const QString& key, const QString& name, bool value)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    return reg.OpenKey(key, true) && reg.WriteBool(name, value);
}

bool TSettingsAccess::WriteInteger(TRootKey root, const QString& key, const QString& name, int value)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    return reg.OpenKey(key, true) && reg.WriteInteger(name, value);
}

bool TSettingsAccess::WriteString(TRootKey root, const QString& key, const QString& name, const QString& value)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    return reg.OpenKey(key, true) && reg.WriteString(name, value);
}

bool TSettingsAccess::DeleteValue(TRootKey root, const QString& key, const QString& name)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    return reg.OpenKey(key, false) && reg.DeleteValue(name);
}

bool TSettingsAccess::ValueExists(TRootKey root, const QString& key, const QString& name)
{
    TRegistry reg(m_store);
    reg.RootKey = root;
    return reg.OpenKey(key, false) && reg.ValueExists(name);
}

void TSettingsAccess::ReadRow(const QString& key, const QString& name, unsigned flags,
                              const TSettingValue& defaultValue, TFieldRef field)
{
    const QString path = kProductKey + key;
    const bool create = flags & sfCreate;
    // With sfCreate the read itself may make the key, so the missing-key test applies to rows
    // without that flag.
    if ((flags & sfDefaultWhenKeyMissing) && !create) {
        TRegistry reg(m_store);
        if (!reg.KeyExists(path)) {
            // std::get throws std::bad_variant_access when the default's type differs from the
            // field's; SameSettingType tests for such a pair.
            std::visit([&](auto* target) { *target = std::get<std::remove_pointer_t<decltype(target)>>(defaultValue); },
                       field);
            return;
        }
    }
    std::visit(TOverloaded{
                   [&](bool* target) { *target = ReadBool(HKEY_CURRENT_USER, path, name, create, std::get<bool>(defaultValue)); },
                   [&](int* target) {
                       const int fallback = std::get<int>(defaultValue);
                       *target = ReadInteger(HKEY_CURRENT_USER, path, name, create, fallback);
                       // With a default of 10, a stored 0 gives 10 and a stored 3 stays 3; the
                       // stored value is not rewritten.
                       if ((flags & sfZeroMeansDefault) && *target == 0)
                           *target = fallback;
                   },
                   [&](QString* target) {
                       ReadString(HKEY_CURRENT_USER, path, *target, std::get<QString>(defaultValue), create, name);
                   },
               },
               field);
}

bool TSettingsAccess::WriteRow(const QString& key, const QString& name, TFieldRef field)
{
    // Flags play no part here; SaveRows skips the sfNoSave rows before calling.
    const QString path = kProductKey + key;
    return std::visit(TOverloaded{
                          [&](bool* value) { return WriteBool(HKEY_CURRENT_USER, path, name, *value); },
                          [&](int* value) { return WriteInteger(HKEY_CURRENT_USER, path, name, *value); },
                          [&](QString* value) { return WriteString(HKEY_CURRENT_USER, path, name, *value); },
                      },
                      field);
}

bool SameSettingType(TFieldRef field, const TSettingValue& value)
{
    // Both variants list bool, int and QString in that order, so an int* field and an int default
    // both have index 1; a new type must go at the same place in both.
    return field.index() == value.index();
}
