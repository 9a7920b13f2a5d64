#pragma once

// The encoder's text format: salted, authenticated and versioned.
//
//   "$OVE1$" + Base64( kdf id (1 byte, 1 = Argon2id 1.3)
//                      | operations limit (u32, little-endian)
//                      | memory limit in KiB (u32, little-endian)
//                      | salt (16) | nonce (24)
//                      | ciphertext of the UTF-8 text with its 16-byte tag )
//
// The key is derived from the secret with Argon2id; the cipher is
// XChaCha20-Poly1305 with the marker and the header as associated data, so that
// neither can be changed unnoticed. The marker holds "$", which Base64 never
// does, so a text in this format cannot be taken for an older one.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Where a sealed or opened text is written: Reserve hands out room for size
// UTF-16 units, and Keep then keeps the first size of them. A large result is
// so written once, straight where the caller wants it.
class TTextRoom
{
public:
    virtual char16_t* Reserve(qsizetype size) = 0;
    virtual void Keep(qsizetype size) = 0;

protected:
    ~TTextRoom() = default;
};

class TStringRoom final : public TTextRoom
{
public:
    explicit TStringRoom(QString& text) : m_text(text) {}
    char16_t* Reserve(qsizetype size) override
    {
        m_text = QString(size, Qt::Uninitialized);
        return reinterpret_cast<char16_t*>(m_text.data());
    }
    void Keep(qsizetype size) override { m_text.truncate(size); }

private:
    QString& m_text;
};

class TSealedText
{
public:
    struct TLimits
    {
        uint32_t OpsLimit;
        uint32_t MemLimitKiB;
    };

    static QLatin1StringView Marker() { return QLatin1StringView("$OVE1$"); }

    // The limits new texts are written with.
    static TLimits DefaultLimits();

    // True when the text (after leading white space) is in this format.
    static bool IsSealed(QStringView text);

    // Seals plain with a key derived from secret; fresh salt and nonce each time.
    static QString Seal(QByteArrayView plain, QByteArrayView secret, TLimits limits = DefaultLimits());
    // Seals the UTF-8 form of text into out.
    static void SealText(QStringView text, QByteArrayView secret, TTextRoom& out, TLimits limits = DefaultLimits());

    // The plain bytes, or nothing when the secret is wrong or the text is
    // damaged. Limits beyond those of the strongest setting count as damage,
    // so that a crafted text cannot make the program spend unbounded memory or
    // time.
    static std::optional<QByteArray> Open(QStringView text, QByteArrayView secret);
    // The same, read as UTF-8 into out; false (out untouched) when it cannot
    // be opened.
    static bool OpenText(QStringView text, QByteArrayView secret, TTextRoom& out);

    // The secret of a key file: a 64-byte digest of its bytes, read in pieces.
    // Nothing when the file cannot be read.
    static std::optional<QByteArray> KeyFileSecret(const QString& path);
};
