#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Where secrets (the SMTP password) are kept: the desktop's keyring, never the
// settings file or a log. Without a keyring a secret lives in memory for the
// run only.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // Calls done with the secret kept for account, or nullopt when there is
    // none. done may be called before ReadSecret returns or later, from the
    // event loop, once the keyring answers.
    virtual void ReadSecret(const QString& account, std::function<void(std::optional<QString>)> done) = 0;
    virtual void WriteSecret(const QString& account, const QString& secret) = 0;
    virtual void DeleteSecret(const QString& account) = 0;
};

// Keeps secrets in memory for the run; answers at once.
class TMemorySecretStore : public ISecretStore
{
public:
    void ReadSecret(const QString& account, std::function<void(std::optional<QString>)> done) override;
    void WriteSecret(const QString& account, const QString& secret) override;
    void DeleteSecret(const QString& account) override;

private:
    QHash<QString, QString> m_secrets;
};

// The desktop keyring (Secret Service) under the service name "Orvanta", with
// a copy in memory for the run, which is what remains when the keyring cannot
// be reached or refuses.
class TKeyringSecretStore : public ISecretStore
{
public:
    void ReadSecret(const QString& account, std::function<void(std::optional<QString>)> done) override;
    void WriteSecret(const QString& account, const QString& secret) override;
    void DeleteSecret(const QString& account) override;

    // A session bus is there to reach a keyring through.
    static bool SessionBusPresent();

private:
    TMemorySecretStore m_memory;
};

// The store of the process: the keyring when a session bus is present, else
// memory only.
ISecretStore& ProcessSecretStore();
