// The encoder library as the program uses it: loaded by class id from the
// built System/ folder, its key dialog answered headless.

#include "tests/libs/encoder/ModalDriver.h"

#include "libs/encoder/DCPbase64.h"
#include "libs/encoder/DCPrc4.h"
#include "libs/encoder/DCPsha1.h"
#include "libs/encoder/EncoderU.h"
#include "libs/encoder/SealedText.h"
#include "libs/encoder/brnTools_TLB.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

#include <dlfcn.h>
#include <sodium.h>

namespace {

const QString kCannotDecode = QStringLiteral("The text could not be decoded: wrong password or key file, or damaged text.");

// The questions asked before an old-format result replaces anything.
QString Unchecked(const QString& preview)
{
    return QStringLiteral("This text is in the old format, which cannot tell a wrong password or key file from the "
                          "right one. It decodes to:\n\n\u201C%1\u201D\n\nUse it?")
        .arg(preview);
}
QString Doubtful(const QString& preview)
{
    return QStringLiteral("The decoded text does not look like text; the password or key file may be wrong:\n\n"
                          "\u201C%1\u201D\n\nUse it anyway?")
        .arg(preview);
}

// Cheap limits for texts made by the tests themselves; the library writes with
// its own, and reads whatever a text names within the allowed range.
constexpr TSealedText::TLimits kCheap {1, 8};

QString OldForm(const QByteArray& keyMaterial, const QByteArray& plain)
{
    TDCP_rc4 cipher;
    cipher.InitHashedKey<TDCP_sha1>(keyMaterial);
    return QString::fromLatin1(cipher.EncryptText(plain));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Encoder : public TempFoldersTest
{
protected:
    // The library from the built program folder, for these tests only.
    static void SetUpTestSuite() { s_programDir.emplace("ORVANTA_PROGRAM_DIR", OV_PROGRAM_BIN_DIR); }
    static void TearDownTestSuite() { s_programDir.reset(); }
    static inline std::optional<TScopedEnv> s_programDir;

    void SetUp() override
    {
        TempFoldersTest::SetUp();
        m_tools = CobrnToolsObj::Create();
        ASSERT_TRUE(m_tools);
    }

    QString EncodeString(const QString& text)
    {
        TBstr result;
        EXPECT_EQ(m_tools->EncodeString(TBstr(text), result.Receive()), S_OK);
        return result.ToQString();
    }
    QString DecodeString(const QString& text)
    {
        TBstr result;
        EXPECT_EQ(m_tools->DecodeString(TBstr(text), result.Receive()), S_OK);
        return result.ToQString();
    }

    ComPtr<IbrnToolsObj> m_tools;
};

TEST_F(Encoder, RoundTripsTextInTheNewFormat)
{
    // A leading byte-order mark is part of the text and comes back too.
    const QString text = QStringLiteral("\uFEFFGr\u00FC\u00DFe \u2014 \u65E5\u672C\u8A9E \U0001F600\r\nline two");
    TModalDriver driver;
    driver.Key(QStringLiteral(" pass word")).Key(QStringLiteral(" pass word")).Key(QStringLiteral(" pass word"));

    const QString first = EncodeString(text);
    const QString second = EncodeString(text);
    EXPECT_TRUE(first.startsWith(QStringLiteral("$OVE1$"))) << first.toStdString();
    EXPECT_NE(first, second); // fresh salt and nonce every time
    EXPECT_FALSE(first.contains(u'\n'));

    // Decoded by name as well, the way an outside caller binds late.
    TVariant decoded = DispCall(m_tools.As<IDispatch>().Get(), u"decodestring", {TVariant(second)});
    EXPECT_EQ(decoded.ToString(), text);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.Messages().isEmpty());

    // The object came from the built library, not from the units this test links.
    void* library = dlopen(OV_PROGRAM_BIN_DIR "/System/brnTools.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    if (library)
        dlclose(library);
}

// A mistyped password would lock an encrypted text away for good: encrypting
// asks for a typed password twice and goes on only when the two agree.
// Decrypting asks once, and a key file is not typed at all.
TEST_F(Encoder, AnEncryptingPasswordIsTypedTwiceAndTheTwoMustAgree)
{
    const QString differ = QStringLiteral("The two passwords differ. Type the same password in both boxes: a text "
                                          "encrypted with a mistyped password cannot be decrypted.");
    {
        // Refused, and asked again: only the agreed password encrypts.
        TModalDriver driver;
        driver.KeyTwice(QStringLiteral("secret"), QStringLiteral("secert")).Answer().Key(QStringLiteral("secret"));
        const QString sealed = EncodeString(QStringLiteral("text"));
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(driver.Messages(), QStringList {differ});
        EXPECT_EQ(driver.ConfirmAsked(), QList<bool>({true, true}));
        TModalDriver decode;
        decode.Key(QStringLiteral("secret"));
        EXPECT_EQ(DecodeString(sealed), QStringLiteral("text"));
        EXPECT_TRUE(decode.Done());
        EXPECT_EQ(decode.ConfirmAsked(), QList<bool>({false}));
    }
    {
        // An empty second box differs too; Cancel then encrypts nothing.
        TModalDriver driver;
        driver.KeyTwice(QStringLiteral("secret"), QString()).Answer().Press("CancelBtn");
        EXPECT_EQ(EncodeString(QStringLiteral("text")), QString());
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(driver.Messages(), QStringList {differ});
    }
    {
        // Encrypting into a file asks twice as well, and writes nothing on a refusal.
        const QString file = Folders().Path(QStringLiteral("refused.txt"));
        TModalDriver driver;
        driver.KeyTwice(QStringLiteral("pw"), QStringLiteral("pW")).Answer().Press("CancelBtn");
        int32_t value = 0;
        EXPECT_EQ(m_tools->EncodeFile(TBstr(u"file text"), 1, TBstr(file), 2, &value), S_OK);
        EXPECT_EQ(value, -1);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(driver.Messages(), QStringList {differ});
    }
    {
        // A key file, picked or given by its path, is taken at once.
        const QString keyFile = Folders().Path(QStringLiteral("typed.key"));
        WriteFile(keyFile, "key file bytes");
        TModalDriver driver;
        driver.Key(keyFile).Browse(keyFile);
        const QString byPath = EncodeString(QStringLiteral("keyed"));
        const QString picked = EncodeString(QStringLiteral("keyed"));
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.Messages().isEmpty());
        EXPECT_EQ(driver.ConfirmAsked(), QList<bool>({false}));
        EXPECT_TRUE(byPath.startsWith(QStringLiteral("$OVE1$")));
        EXPECT_TRUE(picked.startsWith(QStringLiteral("$OVE1$")));
    }
}

TEST_F(Encoder, DecodesTheOlderForm)
{
    struct Case
    {
        const char16_t* Password;
        const char* Encoded;
        QString Plain;
    };
    // RC4 keyed by the SHA-1 digest of the password, Base64, in code page 1252.
    const Case cases[] = {
        {u"secret", "A5OA", QStringLiteral("abc")},
        {u"secret", "KpSPSes7wsj+DMka0Q==", QStringLiteral("Hello, World!")},
        {u"password", "SAM5whs2YTccnAELVpaT4RHjOw==", QStringLiteral("The quick brown fox")},
        {u" secret", "YzlS", QStringLiteral("abc")}, // the blank is part of the key
        {u"secret", "AZCFzA==", QStringLiteral("caf\u00E9")},
        {u"secret", "KpSPSes7\r\nwsj+DMka0Q==\r\n", QStringLiteral("Hello, World!")},
        {u"secret", "YWJ", QString()}, // too short: nothing, and no complaint
    };
    // The old form cannot tell a wrong key, so a short result is shown before
    // it is taken.
    for (const Case& c : cases) {
        TModalDriver driver;
        driver.Key(QString::fromUtf16(c.Password));
        if (!c.Plain.isEmpty())
            driver.Answer(QMessageBox::Yes);
        EXPECT_EQ(DecodeString(QString::fromLatin1(c.Encoded)), c.Plain) << c.Encoded;
        EXPECT_TRUE(driver.Done()) << c.Encoded;
        EXPECT_EQ(driver.Messages(), c.Plain.isEmpty() ? QStringList() : QStringList {Unchecked(c.Plain)}) << c.Encoded;
    }

    // A long text that decodes to nothing but text is taken without a question.
    const QByteArray letter = "Dear Sir,\r\n\tthe meeting moves to Friday at 10:00 \x80 20 a head.\r\nRegards\r\n";
    ASSERT_GE(letter.size(), 64);
    TModalDriver driver;
    driver.Key(QStringLiteral("secret"));
    EXPECT_EQ(DecodeString(OldForm("secret", letter)), QString::fromLatin1(letter).replace(u'\x80', u'\u20AC'));
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.Messages().isEmpty());
}

TEST_F(Encoder, TheSealedLayoutIsTheOneStoredTextsHave)
{
    // "$OVE1$" + Base64(kdf id | operations | memory KiB | salt | nonce |
    // ciphertext | tag), the marker and header as associated data: built and
    // read here with libsodium's combined calls, not the encoder's own.
    ASSERT_GE(sodium_init(), 0);
    const QByteArray plain("stored caf\xC3\xA9 text");
    auto keyFor = [](const QByteArray& header) {
        QByteArray key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, Qt::Uninitialized);
        EXPECT_EQ(crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), std::size_t(key.size()), "right", 5,
                                reinterpret_cast<const unsigned char*>(header.constData()) + 9, 1, 8 * 1024,
                                crypto_pwhash_ALG_ARGON2ID13),
                  0);
        return key;
    };
    QByteArray header(49, '\0');
    header[0] = 1;
    header[1] = 1; // one pass
    header[5] = 8; // 8 KiB
    for (int i = 9; i < 49; ++i)
        header[i] = char(i);
    const QByteArray key = keyFor(header);
    const QByteArray associated = QByteArray("$OVE1$") + header;
    QByteArray cipher(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    unsigned long long cipherLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(cipher.data()), &cipherLength,
        reinterpret_cast<const unsigned char*>(plain.constData()), std::size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(associated.constData()), std::size_t(associated.size()), nullptr,
        reinterpret_cast<const unsigned char*>(header.constData()) + 25,
        reinterpret_cast<const unsigned char*>(key.constData()));
    const QString stored = QStringLiteral("$OVE1$") + QString::fromLatin1(Base64Encode(QByteArray(header + cipher)));
    EXPECT_EQ(TSealedText::Open(stored, "right"), plain);

    const QString ours = TSealedText::Seal(plain, "right", kCheap);
    ASSERT_TRUE(ours.startsWith(QStringLiteral("$OVE1$")));
    const QByteArray sealed = Base64Decode(ours.mid(6).toLatin1());
    ASSERT_EQ(sealed.size(), 49 + plain.size() + 16);
    const QByteArray ourHeader = sealed.left(49);
    const QByteArray ourKey = keyFor(ourHeader);
    const QByteArray ourAssociated = QByteArray("$OVE1$") + ourHeader;
    QByteArray opened(plain.size(), Qt::Uninitialized);
    unsigned long long openedLength = 0;
    EXPECT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                  reinterpret_cast<unsigned char*>(opened.data()), &openedLength, nullptr,
                  reinterpret_cast<const unsigned char*>(sealed.constData()) + 49, std::size_t(sealed.size() - 49),
                  reinterpret_cast<const unsigned char*>(ourAssociated.constData()), std::size_t(ourAssociated.size()),
                  reinterpret_cast<const unsigned char*>(ourHeader.constData()) + 25,
                  reinterpret_cast<const unsigned char*>(ourKey.constData())),
              0);
    EXPECT_EQ(opened, plain);
}

TEST_F(Encoder, AWrongKeyOrDamagedTextGivesNothingAndSaysSo)
{
    const QString sealed = TSealedText::Seal("the document", "right", kCheap);
    QString flipped = sealed;
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == u'A' ? u'B' : u'A';
    // Limits above the strongest setting are taken for damage before any work.
    QByteArray header(1 + 4 + 4 + 16 + 24 + 16 + 4, '\0');
    header[0] = 1;
    header[1] = 2;
    const uint32_t tooMuchKiB = 1024 * 1024 + 1;
    for (int i = 0; i < 4; ++i)
        header[5 + i] = char(tooMuchKiB >> (8 * i));
    const QString greedy = QStringLiteral("$OVE1$") + QString::fromLatin1(Base64Encode(header));

    struct Case
    {
        const char* Why;
        QString Text;
        QString Password;
    };
    const Case cases[] = {
        {"wrong password", sealed, QStringLiteral("wrong")},
        {"flipped byte", flipped, QStringLiteral("right")},
        {"cut short", sealed.left(30), QStringLiteral("right")},
        {"not Base64", sealed + QStringLiteral("!"), QStringLiteral("right")},
        {"greedy limits", greedy, QStringLiteral("right")},
        {"old form, not Base64", QStringLiteral("Hello world!"), QStringLiteral("right")},
    };
    for (const Case& c : cases) {
        TModalDriver driver;
        driver.Key(c.Password).Answer();
        EXPECT_EQ(DecodeString(c.Text), QString()) << c.Why;
        EXPECT_TRUE(driver.Done()) << c.Why;
        EXPECT_EQ(driver.Messages(), QStringList {kCannotDecode}) << c.Why;
    }

    TModalDriver driver;
    driver.Key(QStringLiteral("right"));
    EXPECT_EQ(DecodeString(sealed), QStringLiteral("the document"));
    EXPECT_TRUE(driver.Done());
}

TEST_F(Encoder, OldFormWithAWrongKeyAsksBeforeGivingBinary)
{
    const QString encoded = QStringLiteral("KpSPSes7wsj+DMka0Q=="); // "Hello, World!" with "secret"
    const QString doubtful = QStringLiteral("The decoded text does not look like text");
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("secreT")).Answer(QMessageBox::No);
        EXPECT_EQ(DecodeString(encoded), QString());
        ASSERT_EQ(driver.Messages().size(), 1);
        EXPECT_TRUE(driver.Messages()[0].startsWith(doubtful)) << driver.Messages()[0].toStdString();
        EXPECT_TRUE(driver.Done());
    }
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("secreT")).Answer(QMessageBox::Yes);
        EXPECT_EQ(DecodeString(encoded).size(), 13);
        EXPECT_TRUE(driver.Done());
    }

    // What no text holds: control characters but tab, CR and LF, and the bytes
    // code page 1252 leaves undefined. Shown in the preview as replacement marks.
    struct Case
    {
        QByteArray Plain;
        QString Preview;
    };
    const Case cases[] = {
        {"page\fbreak", u"page\uFFFDbreak"_qs},
        {"rub\x7Fout", u"rub\uFFFDout"_qs},
        {"undefined \x81 byte", u"undefined \uFFFD byte"_qs},
        {"escape \x1B[0m and a much longer tail that runs past the preview", u"escape \uFFFD[0m and a much longer tail that \u2026"_qs},
    };
    for (const Case& c : cases) {
        TModalDriver driver;
        driver.Key(QStringLiteral("secret")).Answer(QMessageBox::No);
        EXPECT_EQ(DecodeString(OldForm("secret", c.Plain)), QString()) << c.Plain.toStdString();
        EXPECT_EQ(driver.Messages(), QStringList {Doubtful(c.Preview)});
        EXPECT_TRUE(driver.Done());
    }

    // A long text under a wrong key: the bytes give it away.
    const QByteArray letter(200, 'x');
    TModalDriver driver;
    driver.Key(QStringLiteral("not the key")).Answer(QMessageBox::No);
    EXPECT_EQ(DecodeString(OldForm("secret", letter)), QString());
    ASSERT_EQ(driver.Messages().size(), 1);
    EXPECT_TRUE(driver.Messages()[0].startsWith(doubtful));
}

// A short old text whose result the user turns down leaves the document's text
// as it was, for a string and for a file alike.
TEST_F(Encoder, ARefusedOldResultLeavesTheInputAlone)
{
    const QString file = Folders().Path(QStringLiteral("old.txt"));
    WriteFile(file, "A5OA\r\n"); // "abc" with "secret"
    TModalDriver driver;
    driver.Key(QStringLiteral("secret")).Answer(QMessageBox::No);
    TBstr text(u"previous");
    int32_t value = 0;
    EXPECT_EQ(m_tools->DecodeFile(TBstr(file), text.InOut(), &value), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("previous"));
    driver.Key(QStringLiteral("secret")).Answer(QMessageBox::No);
    EXPECT_EQ(DecodeString(QStringLiteral("A5OA")), QString());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.Messages(), (QStringList {Unchecked(QStringLiteral("abc")), Unchecked(QStringLiteral("abc"))}));

    driver.Key(QStringLiteral("secret")).Answer(QMessageBox::Yes);
    EXPECT_EQ(m_tools->DecodeFile(TBstr(file), text.InOut(), &value), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("abc"));
    EXPECT_TRUE(driver.Done());
}

// The typed password is zeroed where it lay, not just let go; a buffer that
// belongs to another string as well is left to it.
TEST(EncoderKey, ATypedKeyIsZeroedInPlace)
{
    QString key = QString::fromUtf8("pass word \u00E9");
    const QChar* data = key.constData();
    const qsizetype size = key.size();
    WipeTypedKey(key);
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(key.constData(), data); // still its buffer, so reading it is sound
    for (qsizetype i = 0; i < size; ++i)
        EXPECT_EQ(data[i].unicode(), 0) << i;

    QString shared = QString::fromUtf8("shared");
    QString copy = shared;
    WipeTypedKey(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(shared, QStringLiteral("shared"));
    QString literal = QStringLiteral("literal");
    WipeTypedKey(literal);
    EXPECT_TRUE(literal.isEmpty());
}

TEST_F(Encoder, KeyFilesPickedOrGivenByAbsolutePath)
{
    const QString keyFile = Folders().Path(QStringLiteral("my.key"));
    WriteFile(keyFile, QByteArray("\x00\x01 binary key \xff", 16));

    TModalDriver driver;
    driver.Browse(keyFile);
    const QString sealed = EncodeString(QStringLiteral("with a key file"));
    ASSERT_TRUE(driver.Done());
    ASSERT_TRUE(sealed.startsWith(QStringLiteral("$OVE1$")));

    // The new form keys on the file's bytes, so the file works from anywhere.
    const QString moved = Folders().Path(QStringLiteral("moved.key"));
    ASSERT_TRUE(QFile::rename(keyFile, moved));
    TModalDriver typed;
    typed.Key(moved);
    EXPECT_EQ(DecodeString(sealed), QStringLiteral("with a key file"));
    EXPECT_TRUE(typed.Done());

    // The older form keys on the file's trimmed text followed by the path as given.
    const QString oldKeyFile = Folders().Path(QStringLiteral("old.key"));
    WriteFile(oldKeyFile, "  first line\nsecond line \r\n\r\n");
    const QByteArray material = "first line\r\nsecond line" + oldKeyFile.toLatin1();
    EXPECT_EQ(TEncoderFrm::GetKeyMaterial(oldKeyFile), std::optional<QByteArray>(material));
    TModalDriver old;
    old.Key(oldKeyFile).Answer(QMessageBox::Yes);
    EXPECT_EQ(DecodeString(OldForm(material, "old secret")), QStringLiteral("old secret"));
    EXPECT_TRUE(old.Done());
}

TEST_F(Encoder, ARelativeNameIsAlwaysAPassword)
{
    const QString folder = Folders().Root();
    WriteFile(folder + QStringLiteral("/secret.key"), "file contents");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);

    struct Case
    {
        QString Edit;
        bool KeyFile;
    };
    const Case cases[] = {
        {QStringLiteral("secret.key"), false},
        {QStringLiteral("./secret.key"), false},
        {folder + QStringLiteral("/secret.key"), true},
        {folder, false}, // a folder is no key file
        {folder + QStringLiteral("/missing.key"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TEncoderFrm::IsKeyFile(c.Edit), c.KeyFile) << c.Edit.toStdString();
        if (!c.KeyFile) {
            EXPECT_EQ(TEncoderFrm::GetKeySecret(c.Edit), std::optional<QByteArray>(c.Edit.toUtf8()));
        }
    }
    EXPECT_EQ(TEncoderFrm::GetKeyMaterial(QStringLiteral("secret.key")), std::optional<QByteArray>("secret.key"));
    QDir::setCurrent(previous);
}

TEST_F(Encoder, AnUnreadableKeyFileStopsTheCall)
{
    QString keyFile = Folders().Path(QStringLiteral("locked.key"));
    WriteFile(keyFile, "key");
    QFile::setPermissions(keyFile, QFileDevice::Permissions());
    // A user who reads files regardless of their permissions still cannot
    // read this regular file: its first page is never mapped.
    if (QFile(keyFile).open(QIODevice::ReadOnly))
        keyFile = QStringLiteral("/proc/self/mem");
    ASSERT_TRUE(TEncoderFrm::IsKeyFile(keyFile));
    TModalDriver driver;
    driver.Key(keyFile).Answer();
    EXPECT_EQ(EncodeString(QStringLiteral("text")), QString());
    EXPECT_EQ(driver.Messages(), QStringList {QStringLiteral("The key file cannot be read.")});
}

TEST_F(Encoder, RefusalsAndCancels)
{
    {
        // Blank text: a warning and no dialog.
        TModalDriver driver;
        driver.Answer();
        EXPECT_EQ(EncodeString(QStringLiteral(" \t\r\n")), QString());
        EXPECT_EQ(driver.Messages(), QStringList {QStringLiteral("Empty text or only spaces NOT ALLOWED")});
    }
    {
        // OK on an empty edit: a warning, and the dialog stays for Cancel.
        TModalDriver driver;
        driver.Press("OkBtn").Answer().Press("CancelBtn");
        EXPECT_EQ(EncodeString(QStringLiteral("text")), QString());
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(driver.Messages(),
                  QStringList {QStringLiteral(
                      "The Key filename cannot be left empty if you want to continue to Encode your file...")});
    }
    {
        TModalDriver driver;
        driver.Press("CancelBtn");
        EXPECT_EQ(DecodeString(QStringLiteral("A5OA")), QString());
        EXPECT_TRUE(driver.Done());
    }
}

TEST_F(Encoder, FilesRoundTripAndFailuresLeaveTheTextAlone)
{
    const QString file = Folders().Path(QStringLiteral("sealed.txt"));
    TModalDriver driver;
    driver.Key(QStringLiteral("pw"));
    int32_t value = 0;
    EXPECT_EQ(m_tools->EncodeFile(TBstr(u"file text"), 1, TBstr(file), 2, &value), S_OK);
    EXPECT_EQ(value, -1);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("$OVE1$"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), 1);

    driver.Key(QStringLiteral("pw"));
    TBstr text(u"previous");
    EXPECT_EQ(m_tools->DecodeFile(TBstr(file), text.InOut(), &value), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("file text"));
    EXPECT_EQ(value, 0);

    // A wrong password or a cancel leaves the text as it was.
    driver.Key(QStringLiteral("wrong")).Answer().Press("CancelBtn");
    text = TBstr(u"previous");
    EXPECT_EQ(m_tools->DecodeFile(TBstr(file), text.InOut(), &value), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("previous"));
    EXPECT_EQ(m_tools->DecodeFile(TBstr(file), text.InOut(), &value), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("previous"));

    // Blank text writes nothing and still answers -1.
    const QString blankFile = Folders().Path(QStringLiteral("blank.txt"));
    driver.Answer();
    EXPECT_EQ(m_tools->EncodeFile(TBstr(u"   "), 0, TBstr(blankFile), 0, &value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(QFile::exists(blankFile));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.Messages().last(), QStringLiteral("No text or only spaces NOT ALLOWED"));
}

TEST_F(Encoder, AMissingFileToDecodeIsAnErrorWithTheFileName)
{
    const QString missing = Folders().Path(QStringLiteral("missing.txt"));
    TBstr text(u"kept");
    int32_t value = 0;
    const HRESULT hr = m_tools->DecodeFile(TBstr(missing), text.InOut(), &value);
    EXPECT_EQ(hr, E_UNEXPECTED);
    try {
        OleCheck(hr);
        FAIL();
    } catch (const EOleSysError& e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
    }
    EXPECT_EQ(text.ToQString(), QStringLiteral("kept"));
}

TEST_F(Encoder, ServesOneSingleSinkConnectionPoint)
{
    ComPtr<IConnectionPointContainer> container = m_tools.As<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IbrnToolsObjEvents::Iid, point.Receive()), S_OK);
    IID iid;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IbrnToolsObjEvents::Iid);
    EXPECT_EQ(container->FindConnectionPoint(IbrnToolsObj::Iid, point.Receive()), CONNECT_E_NOCONNECTION);
}

} // namespace
