#include "libs/encoder/SealedText.h"

#include "libs/encoder/DCPbase64.h"
#include "libs/encoder/DCPcrypt2.h"

#include <QFile>

#include <sodium.h>

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kKdfArgon2id13 = 1;
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHeaderBytes = 1 + 4 + 4 + kSaltBytes + kNonceBytes;

static_assert(kSaltBytes == 16 && kNonceBytes == 24 && kTagBytes == 16);

void EnsureSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("The cryptography library cannot be started.");
}

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A derived key in guarded memory, wiped when it goes.
class TDerivedKey
{
public:
    TDerivedKey() : m_key(static_cast<uint8_t*>(sodium_malloc(kKeyBytes)))
    {
        if (!m_key)
            throw std::bad_alloc();
    }
    ~TDerivedKey() { sodium_free(m_key); }
    TDerivedKey(const TDerivedKey&) = delete;
    TDerivedKey& operator=(const TDerivedKey&) = delete;

    uint8_t* Data() { return m_key; }

    // False when the memory for the derivation cannot be had.
    bool Derive(QByteArrayView secret, const uint8_t* salt, uint32_t opsLimit, uint32_t memLimitKiB)
    {
        return crypto_pwhash(m_key, kKeyBytes, secret.data(), static_cast<unsigned long long>(secret.size()), salt,
                             opsLimit, std::size_t(memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13)
               == 0;
    }

private:
    uint8_t* m_key;
};

QByteArray AssociatedData(const uint8_t* header)
{
    QByteArray data = QByteArray(TSealedText::Marker().data(), TSealedText::Marker().size());
    data.append(reinterpret_cast<const char*>(header), qsizetype(kHeaderBytes));
    return data;
}

} // namespace

TSealedText::TLimits TSealedText::DefaultLimits()
{
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE / 1024};
}

bool TSealedText::IsSealed(QStringView text)
{
    return text.trimmed().startsWith(Marker());
}

QString TSealedText::Seal(QByteArrayView plain, QByteArrayView secret, TLimits limits)
{
    EnsureSodium();
    uint8_t header[kHeaderBytes];
    header[0] = kKdfArgon2id13;
    PutU32(header + 1, limits.OpsLimit);
    PutU32(header + 5, limits.MemLimitKiB);
    uint8_t* salt = header + 9;
    uint8_t* nonce = salt + kSaltBytes;
    randombytes_buf(salt, kSaltBytes);
    randombytes_buf(nonce, kNonceBytes);

    TDerivedKey key;
    if (!key.Derive(secret, salt, limits.OpsLimit, limits.MemLimitKiB))
        throw std::runtime_error("There is not enough memory to derive the key.");

    const QByteArray associated = AssociatedData(header);
    QByteArray sealed(qsizetype(kHeaderBytes + std::size_t(plain.size()) + kTagBytes), Qt::Uninitialized);
    std::memcpy(sealed.data(), header, kHeaderBytes);
    unsigned long long cipherLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(sealed.data()) + kHeaderBytes, &cipherLength,
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char*>(associated.constData()),
        static_cast<unsigned long long>(associated.size()), nullptr, nonce, key.Data());
    return Marker() + QString::fromLatin1(Base64Encode(sealed));
}

std::optional<QByteArray> TSealedText::Open(QStringView text, QByteArrayView secret)
{
    EnsureSodium();
    const QStringView body = text.trimmed();
    if (!body.startsWith(Marker()))
        return std::nullopt;
    QByteArray sealed;
    try {
        sealed = Base64Decode(body.mid(Marker().size()).toLatin1());
    } catch (const EDCP_cipher&) {
        return std::nullopt;
    }
    if (std::size_t(sealed.size()) < kHeaderBytes + kTagBytes)
        return std::nullopt;
    const auto* header = reinterpret_cast<const uint8_t*>(sealed.constData());
    const uint32_t opsLimit = GetU32(header + 1);
    const uint64_t memLimit = uint64_t(GetU32(header + 5)) * 1024;
    if (header[0] != kKdfArgon2id13 || opsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN
        || opsLimit > crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE || memLimit < crypto_pwhash_argon2id_MEMLIMIT_MIN
        || memLimit > crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE)
        return std::nullopt;

    TDerivedKey key;
    if (!key.Derive(secret, header + 9, opsLimit, uint32_t(memLimit / 1024)))
        throw std::runtime_error("There is not enough memory to derive the key.");

    const QByteArray associated = AssociatedData(header);
    const std::size_t cipherLength = std::size_t(sealed.size()) - kHeaderBytes;
    QByteArray plain(qsizetype(cipherLength - kTagBytes), Qt::Uninitialized);
    unsigned long long plainLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr,
            reinterpret_cast<const unsigned char*>(sealed.constData()) + kHeaderBytes, cipherLength,
            reinterpret_cast<const unsigned char*>(associated.constData()),
            static_cast<unsigned long long>(associated.size()), header + 9 + kSaltBytes, key.Data())
        != 0)
        return std::nullopt;
    plain.resize(qsizetype(plainLength));
    return plain;
}

std::optional<QByteArray> TSealedText::KeyFileSecret(const QString& path)
{
    EnsureSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    char buffer[65536];
    for (;;) {
        const qint64 read = file.read(buffer, sizeof(buffer));
        if (read < 0) {
            sodium_memzero(&state, sizeof(state));
            sodium_memzero(buffer, sizeof(buffer));
            return std::nullopt;
        }
        if (read == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer), std::size_t(read));
    }
    sodium_memzero(buffer, sizeof(buffer));
    QByteArray digest(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()), std::size_t(digest.size()));
    return digest;
}
