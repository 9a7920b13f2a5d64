/*
 * Runs the RC4 key schedule and XORs data with the key stream that follows from it. Init builds
 * the 256-byte permutation and keeps a second copy, Encrypt shuffles the working copy as it goes,
 * and Reset puts the saved copy back so that the same stream can be produced again.
 */
#include "libs/encoder/DCPrc4.h"

#include <cstring>
#include <utility>

TDCP_rc4::~TDCP_rc4()
{
    Wipe();
}

void TDCP_rc4::Init(const void* key, int sizeInBits, const void* initVector)
{
    TDCP_cipher::Init(key, sizeInBits, initVector);
    // Fewer than 8 bits would leave no key byte to cycle over.
    if (sizeInBits < 8) {
        // The base Init has already run, so its state goes together with both tables before the
        // throw.
        Wipe();
        throw EDCP_cipher("Invalid key size");
    }
    const auto* bytes = static_cast<const uint8_t*>(key);
    const std::size_t length = std::size_t(sizeInBits / 8);
    for (int i = 0; i < 256; ++i)
        m_state[i] = uint8_t(i);
    uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        // The key repeats over the 256 steps: with a 5-byte key, step 7 uses bytes[2].
        j = uint8_t(j + m_state[i] + bytes[i % length]);
        std::swap(m_state[i], m_state[j]);
    }
    m_scheduled = m_state;
}

void TDCP_rc4::Wipe()
{
    m_state.fill(0xFF);
    m_scheduled.fill(0xFF);
    TDCP_cipher::Wipe();
}

void TDCP_rc4::Reset()
{
    if (m_initialized)
        m_state = m_scheduled;
}

void TDCP_rc4::Encrypt(const void* in, void* out, std::size_t count)
{
    if (!m_initialized)
        throw EDCP_cipher("Cipher not initialized");
    const auto* source = static_cast<const uint8_t*>(in);
    auto* target = static_cast<uint8_t*>(out);
    uint8_t i = 0, j = 0;
    for (std::size_t n = 0; n < count; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + m_state[i]);
        std::swap(m_state[i], m_state[j]);
        // The index wraps at 256, so 200 + 100 picks entry 44. Each byte is read before its place
        // is written, so in and out may be the same buffer.
        target[n] = source[n] ^ m_state[uint8_t(m_state[i] + m_state[j])];
    }
}

bool TDCP_rc4::SelfTest()
{
    // RFC 6229: key 01 02 03 04 05, the first bytes of the key stream.
    const uint8_t key[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    const uint8_t plain[5] = {0, 0, 0, 0, 0};
    const uint8_t expected[5] = {0xB2, 0x39, 0x63, 0x05, 0xF0};
    TDCP_rc4 cipher;
    cipher.Init(key, 40, nullptr);
    uint8_t block[5];
    cipher.Encrypt(plain, block, sizeof(block));
    const bool encrypted = std::memcmp(block, expected, sizeof(block)) == 0;
    cipher.Reset();
    cipher.Decrypt(block, block, sizeof(block));
    return encrypted && std::memcmp(block, plain, sizeof(block)) == 0;
}
