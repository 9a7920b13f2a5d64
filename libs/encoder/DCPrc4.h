#pragma once

#include "libs/encoder/DCPcrypt2.h"

#include <array>

// The RC4 stream cipher with its standard key schedule. Both indexes start at
// 0 on every Encrypt or Decrypt call while the permutation goes on from the last
// call, so one message is processed in one call (or after Reset).
class TDCP_rc4 final : public TDCP_cipher
{
public:
    TDCP_rc4() { Wipe(); }
    ~TDCP_rc4() override;

    int GetId() const override { return 19; }
    QString GetAlgorithm() const override { return QStringLiteral("RC4"); }
    int GetMaxKeySize() const override { return 2048; }
    // Enciphers a 5-byte block with a 40-bit key, compares it with the
    // published value, then deciphers it again after Reset.
    static bool SelfTest();

    void Init(const void* key, int sizeInBits, const void* initVector) override;
    void Wipe() override;
    void Reset() override;
    void Encrypt(const void* in, void* out, std::size_t count) override;
    void Decrypt(const void* in, void* out, std::size_t count) override { Encrypt(in, out, count); }

private:
    std::array<uint8_t, 256> m_state {};
    std::array<uint8_t, 256> m_scheduled {};
};
