#pragma once

#include "platform/registry/RegistryStore.h"

#include <QString>

#include <tuple>
#include <variant>
#include <vector>

// Settings described as rows (key, value name, field, default, flags) and read
// and written by one loop per rule instead of one hand-written line per value.

// The product's key below the current user's root.
inline const QString kProductKey = QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\");

using TSettingValue = std::variant<bool, int, QString>;
// Where a row's value lives: a field of one of the holders.
using TFieldRef = std::variant<bool*, int*, QString*>;

enum TSettingFlag : unsigned
{
    sfNone = 0,
    // The read may create its key; an integer read then also writes its default
    // back when the value is missing.
    sfCreate = 1,
    // Read but never written by this program (another component writes it).
    sfNoSave = 2,
    // A stored 0 reads as the default.
    sfZeroMeansDefault = 4,
    // Neither read nor written by the libraries' builds.
    sfProgramOnly = 8,
    // The default is true in the syntax editor library's build.
    sfTrueInSyntaxLib = 16,
    // The default also when the key cannot be opened (instead of false, 0 or
    // an unchanged string), for values the program cannot do without.
    sfDefaultWhenKeyMissing = 32,
};

// What a string read makes of a stored empty string.
enum class TStringReadRule
{
    EmptyUsesDefault, // the general settings
    EmptyKept, // the editor preferences
};

// One settings row over the holder fields that Field points into:
// Field is a std::variant of member pointers (bool T::*, int T::*, QString U::*).
template <class Field>
struct TSettingRow
{
    QString Key; // below the product key
    QString Name; // the value name, also the field's name
    Field Member;
    TSettingValue Default;
    unsigned Flags = sfNone;
};

// The reading rules of the settings readers, which never fail to their caller:
// - the key cannot be opened (missing and not to be created): a Boolean reads
//   false, an integer 0, and a string leaves its destination unchanged;
// - the value is missing or of another type: the default (an integer read that
//   may create its key writes the default back);
// - a stored empty string: the default or kept, by the string rule.
// Writes open the key with creation allowed and report success.
class TSettingsAccess
{
public:
    explicit TSettingsAccess(TStringReadRule rule, TRegistryStore* store = nullptr);

    TRegistryStore& Store() const { return *m_store; }

    bool ReadBool(TRootKey root, const QString& key, const QString& name, bool canCreate, bool defaultValue);
    int ReadInteger(TRootKey root, const QString& key, const QString& name, bool canCreate, int defaultValue);
    void ReadString(TRootKey root, const QString& key, QString& dest, const QString& defaultValue, bool canCreate,
                    const QString& name);

    bool WriteBool(TRootKey root, const QString& key, const QString& name, bool value);
    bool WriteInteger(TRootKey root, const QString& key, const QString& name, int value);
    bool WriteString(TRootKey root, const QString& key, const QString& name, const QString& value);

    // Opens the key without creating it; nothing happens when it does not exist.
    bool DeleteValue(TRootKey root, const QString& key, const QString& name);
    bool ValueExists(TRootKey root, const QString& key, const QString& name);

    // A row of the current user's settings (key below the product key) into field.
    void ReadRow(const QString& key, const QString& name, unsigned flags, const TSettingValue& defaultValue,
                 TFieldRef field);
    bool WriteRow(const QString& key, const QString& name, TFieldRef field);

private:
    TRegistryStore* m_store;
    TStringReadRule m_rule;
};

// The field of the holder a member pointer belongs to; the holders are passed
// by reference, one of each class the row table points into.
template <class C, class T, class... Holders>
TFieldRef BindMember(T C::*member, Holders&... holders)
{
    C& holder = std::get<C&>(std::tie(holders...));
    return &(holder.*member);
}

template <class Field, class... Holders>
TFieldRef BindField(const Field& field, Holders&... holders)
{
    return std::visit([&](auto member) { return BindMember(member, holders...); }, field);
}

// Reads every row, in table order.
template <class Field, class... Holders>
void LoadRows(TSettingsAccess& access, const std::vector<TSettingRow<Field>>& rows, Holders&... holders)
{
    for (const auto& row : rows)
        access.ReadRow(row.Key, row.Name, row.Flags, row.Default, BindField(row.Member, holders...));
}

// Writes every row that this program writes, in table order; false when any write failed.
template <class Field, class... Holders>
bool SaveRows(TSettingsAccess& access, const std::vector<TSettingRow<Field>>& rows, Holders&... holders)
{
    bool ok = true;
    for (const auto& row : rows)
        if (!(row.Flags & sfNoSave))
            ok = access.WriteRow(row.Key, row.Name, BindField(row.Member, holders...)) && ok;
    return ok;
}

// The type a field holds matches the type of the row's default.
bool SameSettingType(TFieldRef field, const TSettingValue& value);
