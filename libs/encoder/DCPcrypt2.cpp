/*
 * Holds the shared part of the ciphers: key size checks, the keyed flag, Base64 wrapping of
 * enciphered bytes, and keying from a hash digest. The actual work goes through virtual methods of
 * the derived classes.
 */
#include "libs/encoder/DCPcrypt2.h"

#include "libs/encoder/DCPbase64.h"

#include <cstring>
#include <vector>

void TDCP_cipher::Init(const void*, int sizeInBits, const void*)
{
    // The old key goes before the size is checked, so a rejected size leaves the cipher unkeyed.
    if (m_initialized)
        Wipe();
    if (sizeInBits <= 0 || sizeInBits % 4 != 0 || sizeInBits > GetMaxKeySize())
        throw EDCP_cipher("Invalid key size");
    m_initialized = true;
}

void TDCP_cipher::Wipe()
{
    m_initialized = false;
}

QByteArray TDCP_cipher::EncryptText(QByteArrayView text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    Encrypt(text.data(), result.data(), std::size_t(text.size()));
    return Base64Encode(result);
}

QByteArray TDCP_cipher::DecryptText(QByteArrayView text)
{
    QByteArray result = Base64Decode(text);
    // Input and output are the same buffer, so a derived Decrypt must work in place.
    Decrypt(result.constData(), result.data(), std::size_t(result.size()));
    return result;
}

void TDCP_cipher::InitHashedKey(QByteArrayView key, const std::function<std::unique_ptr<TDCP_hash>()>& newHash)
{
    if (m_initialized)
        Wipe();
    std::vector<uint8_t> digest;
    // The digest is the key: it does not outlive its use.
    auto wipeDigest = [&digest] {
        if (!digest.empty())
            std::memset(digest.data(), 0xFF, digest.size());
    };
    try {
        std::unique_ptr<TDCP_hash> hash = newHash();
        // Also catches the base class default of -1.
        if (hash->GetHashSize() < 8)
            throw EDCP_cipher("no digest");
        digest.resize(std::size_t(hash->GetHashSize() / 8));
        hash->Init();
        hash->UpdateStr(key);
        hash->Final(digest.data());
        // A longer digest is cut: 160 bits with a maximum of 128 keys with the first 16 bytes.
        const int bits = std::min(GetMaxKeySize(), hash->GetHashSize());
        hash.reset();
        Init(digest.data(), bits, nullptr);
    } catch (...) {
        wipeDigest();
        throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
    }
    wipeDigest();
}
