#pragma once

#include "libs/encoder/DCPcrypt2.h"

#include <array>

// SHA-1 as published in FIPS 180-1.
class TDCP_sha1 final : public TDCP_hash
{
public:
    ~TDCP_sha1() override;

    int GetId() const override { return 2; }
    QString GetAlgorithm() const override { return QStringLiteral("SHA1"); }
    int GetHashSize() const override { return 160; }
    // Hashes the published test texts and compares the digests.
    static bool SelfTest();

    void Init() override;
    void Final(uint8_t* digest) override;
    void Wipe() override;
    void Update(const void* buffer, std::size_t size) override;

private:
    void Compress();

    std::array<uint32_t, 5> m_chain {};
    std::array<uint8_t, 64> m_block {};
    std::size_t m_index = 0;
    uint64_t m_bitCount = 0;
};
