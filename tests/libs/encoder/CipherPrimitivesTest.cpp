/*
 * Pins a SHA-1 hash, an RC4 cipher and Base64 routines to fixed expected values, so a change in
 * their output shows here first. The cipher tests lean on the hash: a key derived by InitHashedKey
 * is compared with one built by the Sha1 helper. State lives in each cipher or hash object, so the
 * tests also fix which calls must come first and what Reset, Wipe and a failed key setup leave
 * behind.
 */
#include "libs/encoder/DCPbase64.h"
#include "libs/encoder/DCPrc4.h"
#include "libs/encoder/DCPsha1.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns 40 hex characters, not the 20 raw bytes; a caller that wants the digest as a key must
// undo that with fromHex.
QByteArray Sha1(QByteArrayView data)
{
    TDCP_sha1 hash;
    QByteArray digest(20, '\0');
    hash.Init();
    hash.UpdateStr(data);
    hash.Final(reinterpret_cast<uint8_t*>(digest.data()));
    return digest.toHex();
}

TEST(Sha1, MatchesThePublishedDigests)
{
    struct Case
    {
        QByteArray Text;
        const char* Digest;
    };
    // The FIPS 180-1 vectors, and lengths around the end of a block, where
    // the length field needs a block of its own.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {QByteArray(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {QByteArray(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {QByteArray(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {QByteArray(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
    };
    // Padding adds one marker byte and an eight-byte length: 55 + 9 = 64 just fills a block, 56 +
    // 9 = 65 spills into a second. 119 is 64 + 55, the same edge one block later.
    for (const Case& c : cases)
        EXPECT_EQ(Sha1(c.Text), QByteArray(c.Digest)) << c.Text.size();

    // A million "a" fed in uneven pieces.
    TDCP_sha1 hash;
    hash.Init();
    // 997 is 15 * 64 + 37, so pieces keep starting at different offsets within a block. 1003 full
    // pieces make 999991 bytes, and the last one is cut to 9.
    const QByteArray piece(997, 'a');
    int left = 1000000;
    while (left > 0) {
        const int take = std::min(left, int(piece.size()));
        hash.Update(piece.constData(), std::size_t(take));
        left -= take;
    }
    QByteArray digest(20, '\0');
    hash.Final(reinterpret_cast<uint8_t*>(digest.data()));
    EXPECT_EQ(digest.toHex(), QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));

    EXPECT_TRUE(TDCP_sha1::SelfTest());
    EXPECT_EQ(hash.GetId(), 2);
    EXPECT_EQ(hash.GetAlgorithm(), QStringLiteral("SHA1"));
    // Sizes are in bits here: 160 for the 20 bytes Final writes.
    EXPECT_EQ(hash.GetHashSize(), 160);
}

TEST(Sha1, NeedsInitBeforeEachDigest)
{
    TDCP_sha1 hash;
    uint8_t digest[20];
    EXPECT_THROW(hash.Update("a", 1), EDCP_hash);
    hash.Init();
    // Final is allowed with no data in between, and it ends the digest: Update and Final both
    // throw until the next Init.
    hash.Final(digest);
    try {
        hash.Update("a", 1);
        FAIL();
    } catch (const EDCP_hash& e) {
        EXPECT_STREQ(e.what(), "Hash not initialized");
    }
    EXPECT_THROW(hash.Final(digest), EDCP_hash);
}

const uint8_t kRfcKey[5] = {0x01, 0x02, 0x03, 0x04, 0x05};

// The by-value parameter serves as input and output, so the caller's bytes stay as they were.
QByteArray Encrypt(TDCP_rc4& cipher, QByteArray data)
{
    cipher.Encrypt(data.constData(), data.data(), std::size_t(data.size()));
    return data.toHex();
}

TEST(Rc4, MatchesTheKeyStreamAndRestartsItsIndexesOnEveryCall)
{
    TDCP_rc4 cipher;
    // The key length is in bits, 40 for the five bytes. Encrypting zeros exposes the bare key
    // stream, since XOR with zero changes nothing.
    cipher.Init(kRfcKey, 40, nullptr);
    // RFC 6229, key 0102030405, offset 0.
    EXPECT_EQ(Encrypt(cipher, QByteArray(16, '\0')), QByteArray("b2396305f03dc027ccc3524a0a1118a8"));

    cipher.Reset();
    EXPECT_EQ(Encrypt(cipher, QByteArray(5, '\0')), QByteArray("b2396305f0"));
    // The permutation goes on, the indexes start again: not the stream's
    // continuation 3dc027ccc3.
    EXPECT_EQ(Encrypt(cipher, QByteArray(5, '\0')), QByteArray("839b0660e6"));
    // Two calls have altered the permutation by now; Reset brings back the one the key set up,
    // without another Init.
    cipher.Reset();
    EXPECT_EQ(Encrypt(cipher, QByteArray(5, '\0')), QByteArray("b2396305f0"));

    EXPECT_TRUE(TDCP_rc4::SelfTest());
    EXPECT_EQ(cipher.GetId(), 19);
    EXPECT_EQ(cipher.GetAlgorithm(), QStringLiteral("RC4"));
    EXPECT_EQ(cipher.GetMaxKeySize(), 2048);

    cipher.Wipe();
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_THROW(Encrypt(cipher, "x"), EDCP_cipher);
}

TEST(Rc4, RefusesKeySizesItCannotUse)
{
    const QByteArray key(300, '\x5a');
    // 4 and 6 bits are less than a byte, and 2056 is 257 bytes, one more than the 2048-bit
    // maximum.
    for (int bits : {0, 4, 6, 2056, -8}) {
        TDCP_rc4 cipher;
        try {
            cipher.Init(key.constData(), bits, nullptr);
            // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining sizes are
            // still tried.
            ADD_FAILURE() << bits;
        } catch (const EDCP_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid key size") << bits;
        }
        EXPECT_FALSE(cipher.Initialized()) << bits;
    }
    TDCP_rc4 cipher;
    cipher.Init(key.constData(), 160, nullptr);
    EXPECT_TRUE(cipher.Initialized());
    cipher.Init(key.constData(), 2048, nullptr);
    EXPECT_TRUE(cipher.Initialized());

    TDCP_rc4 fresh;
    try {
        Encrypt(fresh, "x");
        FAIL();
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Cipher not initialized");
    }
}

// A hash whose digest no cipher takes as a key.
class TOddHash final : public TDCP_hash
{
public:
    int GetHashSize() const override { return 4; }
    void Init() override { m_initialized = true; }
    void Final(uint8_t* digest) override { digest[0] = 0; }
    void Wipe() override {}
    void Update(const void*, std::size_t) override {}
};

TEST(Rc4, HashedKeyIsTheWholeSha1Digest)
{
    TDCP_rc4 hashed;
    hashed.InitHashedKey<TDCP_sha1>("secret");
    QByteArray digest = QByteArray::fromHex(Sha1("secret"));
    TDCP_rc4 direct;
    direct.Init(digest.constData(), 160, nullptr);
    EXPECT_EQ(Encrypt(hashed, "some text"), Encrypt(direct, "some text"));

    TDCP_rc4 keyed;
    keyed.InitHashedKey<TDCP_sha1>("secret");
    EXPECT_EQ(keyed.EncryptText(""), QByteArray());
    keyed.Reset();
    EXPECT_EQ(keyed.EncryptText("abc"), QByteArray("A5OA"));
    // Decrypting must start from the same permutation as encrypting did; without this Reset the
    // key stream would differ and "abc" would not come back.
    keyed.Reset();
    EXPECT_EQ(keyed.DecryptText("A5OA"), QByteArray("abc"));

    try {
        keyed.InitHashedKey<TOddHash>("secret");
        FAIL();
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Unable to allocate sufficient memory for hash digest");
    }
    // The object held a working key before the failed call; it must not go on encrypting with that
    // old key.
    EXPECT_FALSE(keyed.Initialized());
}

TEST(Base64, EncodesAndDecodesLikeTheStandard)
{
    struct Case
    {
        QByteArray Plain;
        QByteArray Encoded;
    };
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {QByteArray("\xff\xfe\x00", 3), "//4A"},
    };
    // The UTF-16 forms give the same results.
    auto encode16 = [](const QByteArray& plain) {
        // Four units for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8.
        std::u16string out(4 * ((plain.size() + 2) / 3), u'\0');
        out.resize(Base64EncodeBuffer(plain.constData(), out.data(), std::size_t(plain.size())));
        return QString::fromStdU16String(out);
    };
    auto decode16 = [](const QString& text) {
        // An upper bound, cut to the returned count: "YQ==" reserves 3 bytes and yields 1, and
        // skipped white space only makes the estimate larger.
        QByteArray out((text.size() / 4) * 3, Qt::Uninitialized);
        out.resize(qsizetype(Base64DecodeBuffer(reinterpret_cast<const char16_t*>(text.utf16()), out.data(),
                                                std::size_t(text.size()))));
        return out;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Encode(c.Plain), c.Encoded);
        EXPECT_EQ(Base64Decode(c.Encoded), c.Plain);
        EXPECT_EQ(encode16(c.Plain), QString::fromLatin1(c.Encoded));
        EXPECT_EQ(decode16(QString::fromLatin1(c.Encoded)), c.Plain);
    }

    // These decode only, as encoding would not give back the white space or the dropped rest.
    const Case decodes[] = {
        {"", "YWJ"}, // a short rest is ignored
        {"abc", "YWJj\r\n"},
        {"abc", "YW\r\nJj"}, // a line break inside the text
        {"abc", " Y W\tJ j "},
        {"abcab", "YWJjYWI=\r\n"},
        {"a", "YQ= =\r\n"},
        {"abcabcabc", "YWJjY\r\nWJjYWJj"}, // whole groups again after a break inside one
        {"abcabcab", "YWJjYWJj YWI="},
    };
    for (const Case& c : decodes) {
        EXPECT_EQ(Base64Decode(c.Encoded), c.Plain) << c.Encoded.toStdString();
        EXPECT_EQ(decode16(QString::fromLatin1(c.Encoded)), c.Plain) << c.Encoded.toStdString();
    }

    // Fill marks only end the text: a value after one is damage, not data.
    for (const char* bad : {"YW!j", "=WJj", "Y=Jj", "YWJj\x01", "YWJ\xc3\xa9", "YQ=j", "YQ==YQ==", "YWI=YWJj",
                            "YQ==\r\nYW", "YQ==="}) {
        try {
            Base64Decode(bad);
            ADD_FAILURE() << bad;
        } catch (const EDCP_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid Base64 text");
        }
    }
    // A unit beyond Latin-1 is no letter of the alphabet, whatever its low byte.
    for (const QString& bad : {QStringLiteral("YW\u0141j"), QStringLiteral("YWJj\u4E2B\u4E2B\u4E2B\u4E2B"),
                               QStringLiteral("YWJ\u00E9")}) {
        // The low byte of U+0141 is 0x41, "A", and that of U+4E2B is 0x2B, "+". A decoder that
        // narrowed units to bytes would accept both texts.
        try {
            decode16(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const EDCP_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid Base64 text");
        }
    }
}

} // namespace
