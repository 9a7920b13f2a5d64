#pragma once

// The base classes of the encoder's hash and cipher family.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class EDCP_hash : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EDCP_cipher : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TDCP_hash
{
public:
    virtual ~TDCP_hash() = default;

    virtual int GetId() const { return -1; }
    virtual QString GetAlgorithm() const { return {}; }
    virtual int GetHashSize() const { return -1; } // in bits

    // Starts a digest.
    virtual void Init() = 0;
    // Writes the digest (GetHashSize() / 8 bytes) and forgets the state: a new
    // Init is needed before the next digest.
    virtual void Final(uint8_t* digest) = 0;
    virtual void Wipe() = 0;
    virtual void Update(const void* buffer, std::size_t size) = 0;

    void UpdateStr(QByteArrayView text) { Update(text.data(), std::size_t(text.size())); }

    bool Initialized() const { return m_initialized; }

protected:
    bool m_initialized = false;
};

class TDCP_cipher
{
public:
    virtual ~TDCP_cipher() = default;

    virtual int GetId() const { return -1; }
    virtual QString GetAlgorithm() const { return {}; }
    virtual int GetMaxKeySize() const { return -1; } // in bits

    // Keys the cipher with the first sizeInBits / 8 bytes of key. A keyed
    // cipher is wiped first; a size of 0, one that is not a multiple of 4 or
    // one above GetMaxKeySize raises "Invalid key size".
    virtual void Init(const void* key, int sizeInBits, const void* initVector);
    // Forgets the key state.
    virtual void Wipe();
    // Back to the state right after Init.
    virtual void Reset() {}
    virtual void Encrypt(const void* in, void* out, std::size_t count) = 0;
    virtual void Decrypt(const void* in, void* out, std::size_t count) = 0;

    // Enciphers the bytes and returns their Base64 form.
    QByteArray EncryptText(QByteArrayView text);
    // Decodes Base64 and returns the deciphered bytes.
    QByteArray DecryptText(QByteArrayView text);

    // Keys the cipher with the digest of key made by a hash of the given kind;
    // any failure raises "Unable to allocate sufficient memory for hash digest".
    void InitHashedKey(QByteArrayView key, const std::function<std::unique_ptr<TDCP_hash>()>& newHash);
    template <class THash>
    void InitHashedKey(QByteArrayView key)
    {
        InitHashedKey(key, [] { return std::make_unique<THash>(); });
    }

    bool Initialized() const { return m_initialized; }

protected:
    bool m_initialized = false;
};
