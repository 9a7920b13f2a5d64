/*
 * Keeps passwords by account in a hash for the run and mirrors them into the desktop keyring
 * through asynchronous jobs. A write or delete changes the memory copy first and then starts a
 * job, while a read turns to the keyring only when memory has nothing. Keyring errors are logged,
 * not returned. ProcessSecretStore picks one of the two stores for the whole process.
 */
#include "core/settings/SecretStoreU.h"

#include <QFileInfo>
#include <QtDebug>

#include <qt6keychain/keychain.h>

namespace {

const QString kKeyringService = QStringLiteral("Orvanta");

// The keyring's error text names the account at most, never the secret.
void WarnKeyring(const char* what, const QString& account, const QKeychain::Job* job)
{
    // The three-argument arg() fills all places in one pass, so a %1 inside an account name is not
    // replaced.
    qWarning().noquote() << QStringLiteral("The keyring could not %1 the password of %2: %3")
                                .arg(QLatin1String(what), account, job->errorString());
}

} // namespace

void TMemorySecretStore::ReadSecret(const QString& account, std::function<void(std::optional<QString>)> done)
{
    const auto it = m_secrets.constFind(account);
    done(it == m_secrets.cend() ? std::nullopt : std::optional<QString>(*it));
}

void TMemorySecretStore::WriteSecret(const QString& account, const QString& secret)
{
    m_secrets.insert(account, secret);
}

void TMemorySecretStore::DeleteSecret(const QString& account)
{
    m_secrets.remove(account);
}

bool TKeyringSecretStore::SessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without the variable, the socket at its usual place counts too: a runtime directory of
    // /run/user/1000 is probed as /run/user/1000/bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void TKeyringSecretStore::ReadSecret(const QString& account, std::function<void(std::optional<QString>)> done)
{
    std::optional<QString> inMemory;
    // Capturing by reference works because the memory store calls back before it returns.
    m_memory.ReadSecret(account, [&](std::optional<QString> secret) { inMemory = std::move(secret); });
    if (inMemory) {
        done(inMemory);
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
    job->setInsecureFallback(false); // never a plain-text copy on disk
    job->setAutoDelete(true);
    job->setKey(account);
    // The answer comes later, so account and done are held by value; the caller's reference may be
    // gone by then.
    QObject::connect(job, &QKeychain::Job::finished, job, [account, done = std::move(done)](QKeychain::Job* finished) {
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (read->error() == QKeychain::NoError) {
            done(read->textData());
            return;
        }
        if (read->error() != QKeychain::EntryNotFound)
            WarnKeyring("read", account, read);
        done(std::nullopt);
    });
    job->start();
}

void TKeyringSecretStore::WriteSecret(const QString& account, const QString& secret)
{
    // Memory first, so a read finds the new secret at once and still does when the job fails.
    m_memory.WriteSecret(account, secret);
    auto* job = new QKeychain::WritePasswordJob(kKeyringService);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job, [account](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            WarnKeyring("store", account, finished);
    });
    job->start();
}

void TKeyringSecretStore::DeleteSecret(const QString& account)
{
    // A copy left in memory would be found by the next ReadSecret before the keyring is asked.
    m_memory.DeleteSecret(account);
    auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, job, [account](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            WarnKeyring("remove", account, finished);
    });
    job->start();
}

ISecretStore& ProcessSecretStore()
{
    static TKeyringSecretStore keyring;
    static TMemorySecretStore memory;
    // Decided at the first call and kept, so a bus that appears later is not used.
    static const bool useKeyring = TKeyringSecretStore::SessionBusPresent();
    return useKeyring ? static_cast<ISecretStore&>(keyring) : memory;
}
