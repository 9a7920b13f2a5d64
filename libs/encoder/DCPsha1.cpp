/*
 * Computes a SHA-1 digest over data handed in pieces. Init comes first; Update gathers bytes into
 * a 64-byte block, and Compress folds each full block into the five chaining words. Final pads the
 * message, writes the digest and wipes the object, so another Init is needed before the next
 * message.
 */
#include "libs/encoder/DCPsha1.h"

#include <cstring>

namespace {

// bits must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t Rotl(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

TDCP_sha1::~TDCP_sha1()
{
    if (m_initialized)
        Wipe();
}

void TDCP_sha1::Init()
{
    // Drops a partial block and bit count left by an unfinished message. It also clears
    // m_initialized, so the flag is set after it.
    Wipe();
    m_chain = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    m_initialized = true;
}

void TDCP_sha1::Wipe()
{
    m_chain.fill(0);
    m_block.fill(0);
    m_index = 0;
    m_bitCount = 0;
    m_initialized = false;
}

void TDCP_sha1::Compress()
{
    uint32_t w[80];
    // Words are read high byte first: 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(m_block[4 * i]) << 24 | uint32_t(m_block[4 * i + 1]) << 16 | uint32_t(m_block[4 * i + 2]) << 8
               | uint32_t(m_block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = m_chain[0], b = m_chain[1], c = m_chain[2], d = m_chain[3], e = m_chain[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    m_chain[0] += a;
    m_chain[1] += b;
    m_chain[2] += c;
    m_chain[3] += d;
    m_chain[4] += e;
    std::memset(w, 0, sizeof(w));
    // Final relies on this clearing: the padding zeros between the 0x80 byte and the length are
    // never written there.
    m_block.fill(0);
    m_index = 0;
}

void TDCP_sha1::Update(const void* buffer, std::size_t size)
{
    if (!m_initialized)
        throw EDCP_hash("Hash not initialized");
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    m_bitCount += uint64_t(size) * 8;
    while (size > 0) {
        // With m_index at 60 and 10 bytes given, 4 fill the block, Compress empties it, and the
        // next round stores the other 6.
        const std::size_t take = std::min(size, m_block.size() - m_index);
        std::memcpy(m_block.data() + m_index, bytes, take);
        m_index += take;
        bytes += take;
        size -= take;
        if (m_index == m_block.size())
            Compress();
    }
}

void TDCP_sha1::Final(uint8_t* digest)
{
    if (!m_initialized)
        throw EDCP_hash("Hash not initialized");
    const uint64_t bits = m_bitCount;
    // There is room for this byte, since Update compresses a block as soon as it is full and
    // m_index stays below 64.
    m_block[m_index++] = 0x80;
    // The length takes the last 8 bytes of a block: when they are not free,
    // this block is finished and another one follows.
    if (m_index > 56)
        Compress();
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    Compress();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(m_chain[i] >> (24 - 8 * j));
    Wipe();
}

bool TDCP_sha1::SelfTest()
{
    struct Vector
    {
        const char* Text;
        uint8_t Digest[20];
    };
    // The second text has 56 bytes, so the 0x80 byte brings m_index to 57 and Final needs a second
    // block; the first text fits in one.
    static const Vector vectors[] = {
        {"abc",
         {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E, 0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0,
          0xD8, 0x9D}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE, 0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46,
          0x70, 0xF1}},
    };
    for (const Vector& vector : vectors) {
        TDCP_sha1 hash;
        uint8_t digest[20];
        hash.Init();
        hash.UpdateStr(vector.Text);
        hash.Final(digest);
        if (std::memcmp(digest, vector.Digest, sizeof(digest)) != 0)
            return false;
    }
    return true;
}
