#pragma once

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/SecretStoreU.h"
#include "platform/registry/Registry.h"

#include "support/TempFolders.h"

#include <QFile>

// A fresh config and data folder with the preference holders of the program.
class SettingsTest : public TempFoldersTest
{
protected:
    QString UserReg() const { return Folders().ConfigDir() + QStringLiteral("user.reg"); }

    QByteArray UserRegText() const
    {
        QFile file(UserReg());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A registry object on the product key's sub-key (created when asked).
    static TRegistry ProductKey(const QString& subKey, bool create = true)
    {
        TRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\") + subKey, create);
        return reg;
    }

    TPreferencesHandler m_holders;
    TMemorySecretStore m_secrets;
};
