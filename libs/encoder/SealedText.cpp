/*
 * Seals text under a secret and opens it again. The sealed form is a marker followed by the Base64
 * of a header, the ciphertext and a tag. SealBuffer and OpenSealed do the work for the public
 * methods: each derives a key from the secret with the salt and cost limits in the header, then
 * encrypts or decrypts in place with XChaCha20-Poly1305. Marker and header are authenticated along
 * with the text, so a change to either makes opening fail.
 */
#include "libs/encoder/SealedText.h"

#include "libs/encoder/DCPbase64.h"
#include "libs/encoder/DCPcrypt2.h"

#include <QFile>
#include <QStringDecoder>

#include <sodium.h>

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kKdfArgon2id13 = 1;
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The derivation kind lies at offset 0, the operations limit at 1, the memory limit in KiB at 5,
// the salt at 9 and the nonce at 25, 49 bytes in all.
constexpr std::size_t kHeaderBytes = 1 + 4 + 4 + kSaltBytes + kNonceBytes;

// Stored texts depend on these sizes; other values stop the build instead of changing the format
// unnoticed.
static_assert(kSaltBytes == 16 && kNonceBytes == 24 && kTagBytes == 16);

void EnsureSodium()
{
    // sodium_init returns 1 when it has already run, so calling this before each operation does no
    // harm.
    if (sodium_init() < 0)
        throw std::runtime_error("The cryptography library cannot be started.");
}

// Low byte first whatever the machine's own order: 65536 is stored as 00 00 01 00.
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
    // sodium_free overwrites the bytes before it releases them.
    ~TDerivedKey() { sodium_free(m_key); }
    // A copy would free the same memory a second time.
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

// Sealing and opening must build the same bytes here, or the tag will not match. The header has to
// be complete before the call.
QByteArray AssociatedData(const uint8_t* header)
{
    QByteArray data = QByteArray(TSealedText::Marker().data(), TSealedText::Marker().size());
    data.append(reinterpret_cast<const char*>(header), qsizetype(kHeaderBytes));
    return data;
}

} // namespace

TSealedText::TLimits TSealedText::DefaultLimits()
{
    // The library gives its memory limit in bytes, while the header holds KiB.
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE / 1024};
}

bool TSealedText::IsSealed(QStringView text)
{
    // Looks at the marker alone, so a damaged text still counts as sealed and is refused later by
    // OpenSealed.
    return text.trimmed().startsWith(Marker());
}

namespace {

// Base64 of several pieces as if they were one, straight into UTF-16.
class TBase64Writer
{
public:
    explicit TBase64Writer(char16_t* out) : m_out(out) {}

    // Encodes whole groups of three bytes and carries the rest over to the next call, so the
    // pieces join without a break. The 49 header bytes give 64 characters and leave one byte,
    // which waits for the first two of the ciphertext.
    void Append(const uint8_t* data, std::size_t size)
    {
        while (m_carried > 0 && m_carried < 3 && size > 0) {
            m_carry[m_carried++] = *data++;
            --size;
        }
        if (m_carried == 3) {
            m_out += Base64EncodeBuffer(m_carry, m_out, 3);
            m_carried = 0;
        }
        const std::size_t whole = size - size % 3;
        m_out += Base64EncodeBuffer(data, m_out, whole);
        // The carry cannot overflow: if it still holds one or two bytes here, the loop above has
        // used up the input and size is 0.
        for (std::size_t i = whole; i < size; ++i)
            m_carry[m_carried++] = data[i];
    }

    // Writes the last one or two carried bytes, so it comes once, after the last Append.
    char16_t* Finish()
    {
        m_out += Base64EncodeBuffer(m_carry, m_out, m_carried);
        m_carried = 0;
        return m_out;
    }

private:
    char16_t* m_out;
    uint8_t m_carry[3] {};
    std::size_t m_carried = 0;
};

// Encrypts plain where it lies: the text is large, and a second buffer of its
// size would be fresh memory to clear.
void SealBuffer(QByteArray& plain, QByteArrayView secret, TSealedText::TLimits limits, TTextRoom& room)
{
    EnsureSodium();
    uint8_t header[kHeaderBytes];
    header[0] = kKdfArgon2id13;
    PutU32(header + 1, limits.OpsLimit);
    PutU32(header + 5, limits.MemLimitKiB);
    uint8_t* salt = header + 9;
    uint8_t* nonce = salt + kSaltBytes;
    // A new salt and nonce for each call make the same text and secret give a different result
    // every time.
    randombytes_buf(salt, kSaltBytes);
    randombytes_buf(nonce, kNonceBytes);

    TDerivedKey key;
    if (!key.Derive(secret, salt, limits.OpsLimit, limits.MemLimitKiB))
        throw std::runtime_error("There is not enough memory to derive the key.");

    const QByteArray associated = AssociatedData(header);
    auto* data = reinterpret_cast<unsigned char*>(plain.data());
    const std::size_t size = std::size_t(plain.size());
    uint8_t tag[kTagBytes];
    // The ciphertext is as long as the plain text and overwrites it; the tag is kept apart.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        data, tag, nullptr, data, size, reinterpret_cast<const unsigned char*>(associated.constData()),
        static_cast<unsigned long long>(associated.size()), nullptr, nonce, key.Data());

    const std::size_t sealedBytes = kHeaderBytes + size + kTagBytes;
    // Base64 turns each started group of three bytes into four characters: a 5-byte text makes 49
    // + 5 + 16 = 70 bytes, hence 24 groups and 96 characters after the marker.
    const qsizetype length = TSealedText::Marker().size() + qsizetype(4 * ((sealedBytes + 2) / 3));
    char16_t* out = room.Reserve(length);
    for (const char c : TSealedText::Marker())
        *out++ = char16_t(c);
    TBase64Writer writer(out);
    writer.Append(header, kHeaderBytes);
    writer.Append(data, size);
    writer.Append(tag, kTagBytes);
    writer.Finish();
    room.Keep(length);
}

} // namespace

QString TSealedText::Seal(QByteArrayView plain, QByteArrayView secret, TLimits limits)
{
    // A deep copy, because SealBuffer encrypts in place and the caller's bytes must stay as they
    // are.
    QByteArray bytes(plain.data(), plain.size());
    QString sealed;
    TStringRoom room(sealed);
    SealBuffer(bytes, secret, limits, room);
    return sealed;
}

void TSealedText::SealText(QStringView text, QByteArrayView secret, TTextRoom& out, TLimits limits)
{
    QByteArray bytes = text.toUtf8();
    SealBuffer(bytes, secret, limits, out);
}

namespace {

// Decrypts the sealed text into its own decoded bytes; the plain text then
// lies at kHeaderBytes. Empty when the secret is wrong or the text is damaged.
std::optional<QByteArray> OpenSealed(QStringView text, QByteArrayView secret, qsizetype* plainSize)
{
    EnsureSodium();
    const QStringView body = text.trimmed();
    if (!body.startsWith(TSealedText::Marker()))
        return std::nullopt;
    const QStringView encoded = body.mid(TSealedText::Marker().size());
    // Room for the most the characters can yield, cut to the real size after decoding: 96
    // characters reserve 72 bytes, of which 70 may remain.
    QByteArray sealed((encoded.size() / 4) * 3, Qt::Uninitialized);
    try {
        sealed.resize(qsizetype(Base64DecodeBuffer(reinterpret_cast<const char16_t*>(encoded.utf16()), sealed.data(),
                                                   std::size_t(encoded.size()))));
    } catch (const EDCP_cipher&) {
        return std::nullopt;
    }
    // At least 65 bytes are needed, or the header reads would pass the end and the size computed
    // below would wrap. Exactly 65 is a sealed empty text.
    if (std::size_t(sealed.size()) < kHeaderBytes + kTagBytes)
        return std::nullopt;
    // This points into sealed, which must not be resized or shared while header is in use.
    const auto* header = reinterpret_cast<const uint8_t*>(sealed.constData());
    const uint32_t opsLimit = GetU32(header + 1);
    // Widened before multiplying, so that a large value cannot wrap around and pass the range
    // check.
    const uint64_t memLimit = uint64_t(GetU32(header + 5)) * 1024;
    // The limits come from the text and are not authenticated yet, so they are checked before the
    // derivation spends time and memory on them.
    if (header[0] != kKdfArgon2id13 || opsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN
        || opsLimit > crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE || memLimit < crypto_pwhash_argon2id_MEMLIMIT_MIN
        || memLimit > crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE)
        return std::nullopt;

    TDerivedKey key;
    // Lack of memory throws, so that it is not mistaken for a wrong secret.
    if (!key.Derive(secret, header + 9, opsLimit, uint32_t(memLimit / 1024)))
        throw std::runtime_error("There is not enough memory to derive the key.");

    const QByteArray associated = AssociatedData(header);
    const std::size_t size = std::size_t(sealed.size()) - kHeaderBytes - kTagBytes;
    auto* data = reinterpret_cast<unsigned char*>(sealed.data()) + kHeaderBytes;
    // The tag follows the ciphertext. A mismatch cannot tell a wrong secret from a damaged text,
    // so both give the same empty result.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            data, nullptr, data, size, data + size, reinterpret_cast<const unsigned char*>(associated.constData()),
            static_cast<unsigned long long>(associated.size()), header + 9 + kSaltBytes, key.Data())
        != 0)
        return std::nullopt;
    *plainSize = qsizetype(size);
    return sealed;
}

} // namespace

std::optional<QByteArray> TSealedText::Open(QStringView text, QByteArrayView secret)
{
    qsizetype size = 0;
    std::optional<QByteArray> sealed = OpenSealed(text, secret, &size);
    if (!sealed)
        return std::nullopt;
    // Copies out the plain bytes alone, leaving the header before them and the tag after them
    // behind.
    return sealed->sliced(qsizetype(kHeaderBytes), size);
}

bool TSealedText::OpenText(QStringView text, QByteArrayView secret, TTextRoom& out)
{
    qsizetype size = 0;
    const std::optional<QByteArray> sealed = OpenSealed(text, secret, &size);
    // Nothing has been reserved in out yet, so a failure leaves it untouched.
    if (!sealed)
        return false;
    // A leading U+FEFF is part of the text and stays.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // requiredSpace is an upper bound; Keep then cuts the room to what was decoded, as three UTF-8
    // bytes may become a single UTF-16 unit.
    char16_t* room = out.Reserve(decoder.requiredSpace(size));
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(room),
                                              QByteArrayView(sealed->constData() + kHeaderBytes, size));
    out.Keep(end - reinterpret_cast<const QChar*>(room));
    return true;
}

// Hashes the file's content in 64 KiB pieces into a BLAKE2b digest. The path is not part of it, so
// a moved or renamed key file still gives the same secret. An empty file has a digest too; only a
// failed open or read returns nothing.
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
        // Key bytes may already be in the hash state and the buffer, so both are wiped before
        // leaving early.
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
