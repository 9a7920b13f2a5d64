#include "libs/encoder/EncoderU.h"

#include "libs/encoder/DCPrc4.h"
#include "libs/encoder/DCPsha1.h"
#include "libs/encoder/EncoderMessages.h"
#include "libs/encoder/SealedText.h"
#include "platform/codepage/CodePage.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/NameTypedIconProvider.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kEmptyKey = "The Key filename cannot be left empty if you want to continue to Encode your file...";
const char* const kEmptyText = "Empty text or only spaces NOT ALLOWED";
const char* const kEmptyFileText = "No text or only spaces NOT ALLOWED";
const char* const kCannotDecode = "The text could not be decoded: wrong password or key file, or damaged text.";
const char* const kUnreadableKeyFile = "The key file cannot be read.";
const char* const kPasswordsDiffer =
    "The two passwords differ. Type the same password in both boxes: a text encrypted with a mistyped password "
    "cannot be decrypted.";
const char* const kDoubtfulText =
    "The decoded text does not look like text; the password or key file may be wrong:\n\n%1\n\nUse it anyway?";
const char* const kUncheckedText =
    "This text is in the old format, which cannot tell a wrong password or key file from the right one. "
    "It decodes to:\n\n%1\n\nUse it?";

// An old-format text at least this long that decodes to nothing but text is
// taken as it is: random bytes from a wrong key pass the test below for 64
// bytes about once in ten thousand tries. Shorter results are shown first.
constexpr qsizetype kTrustedOldLength = 64;
constexpr qsizetype kPreviewLength = 40;

// The white panel behind the edit, with its grey rounded frame.
class TEditPanel final : public QWidget
{
public:
    explicit TEditPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter PaintBox4(this);
        PaintBox4.setRenderHint(QPainter::Antialiasing);
        PaintBox4.fillRect(rect(), Qt::white);
        PaintBox4.setPen(QColor(0x80, 0x80, 0x80));
        PaintBox4.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
};

// A masked edit without a frame, filling its white panel.
QLineEdit* MaskedKeyEdit(QWidget* panel, const QString& name)
{
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setFrame(false);
    edit->setEchoMode(QLineEdit::Password);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(edit);
    return edit;
}

void Wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

// Key bytes that are wiped when they go, however the call ends. A key file
// that could not be read is reported to the user right away.
class TWipedKey
{
public:
    explicit TWipedKey(std::optional<QByteArray> key) : m_key(std::move(key))
    {
        if (!m_key)
            ShowEncoderMessage(nullptr, TEncoderMessage::Error, QString::fromLatin1(kUnreadableKeyFile));
    }
    ~TWipedKey()
    {
        if (m_key)
            Wipe(*m_key);
    }
    TWipedKey(const TWipedKey&) = delete;
    TWipedKey& operator=(const TWipedKey&) = delete;

    // False when the key file could not be read (the user has been told).
    explicit operator bool() const { return m_key.has_value(); }
    const QByteArray& operator*() const { return *m_key; }

private:
    std::optional<QByteArray> m_key;
};

bool IsForeignToText(QChar c)
{
    const char16_t u = c.unicode();
    // The code page's undefined bytes decode to the C1 controls U+0080-U+009F.
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F);
}

// Old texts carry no integrity check: control characters other than tab and
// line breaks, and bytes the code page leaves undefined, hint at a wrong key.
bool LooksWrong(const QString& text)
{
    return std::any_of(text.begin(), text.end(), IsForeignToText);
}

// The start of a decoded text as one line, for the user to judge.
QString Preview(const QString& text)
{
    QString shown = text.left(kPreviewLength);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : shown)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        else if (IsForeignToText(c))
            c = QChar(QChar::ReplacementCharacter);
    return u'\u201C' + shown + (text.size() > kPreviewLength ? QStringLiteral("\u2026\u201D") : QStringLiteral("\u201D"));
}

// The file's lines joined with CR LF, blanks and control characters trimmed
// from both ends.
QByteArray KeyFileText(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ')
        --end;
    return bytes.mid(begin, end - begin);
}

} // namespace

void WipeTypedKey(QString& key)
{
    // Writing to a buffer shared with another string (or a literal) would only
    // copy it, so such a buffer is left to its other owner.
    if (key.isDetached() && !key.isEmpty())
        sodium_memzero(key.data(), std::size_t(key.size()) * sizeof(QChar));
    key.resize(0);
}

TEncoderFrm::TEncoderFrm() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("EncoderFrm"));
    setWindowTitle(QStringLiteral("Choose KeyFile or Password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QIcon lock = QIcon::fromTheme(QStringLiteral("dialog-password"),
                                        style()->standardIcon(QStyle::SP_MessageBoxInformation));
    Image1->setPixmap(lock.pixmap(48, 48));

    EditPanel = new TEditPanel(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    KeyFileEdit = MaskedKeyEdit(EditPanel, QStringLiteral("KeyFileEdit"));
    KeyFileEdit->setMinimumWidth(240);
    KeyLabel = new QLabel(QStringLiteral("&Password or key file:"), this);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    KeyLabel->setBuddy(KeyFileEdit);

    ConfirmPanel = new TEditPanel(this);
    ConfirmPanel->setObjectName(QStringLiteral("ConfirmPanel"));
    ConfirmEdit = MaskedKeyEdit(ConfirmPanel, QStringLiteral("ConfirmEdit"));
    ConfirmLabel = new QLabel(QStringLiteral("Confirm pass&word:"), this);
    ConfirmLabel->setObjectName(QStringLiteral("ConfirmLabel"));
    ConfirmLabel->setBuddy(ConfirmEdit);

    BrowseKeyFileBtn = new QPushButton(QStringLiteral("..."), this);
    BrowseKeyFileBtn->setObjectName(QStringLiteral("BrowseKeyFileBtn"));
    BrowseKeyFileBtn->setToolTip(QStringLiteral("Browse for a key file or simply enter a password key."));
    BrowseKeyFileBtn->setAutoDefault(false);
    BrowseKeyFileBtn->setFixedWidth(BrowseKeyFileBtn->sizeHint().height() + 8);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true); // Enter in the edit acts as OK
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    // The second edit lines up under the first, which has the browse button
    // beside it.
    auto* edits = new QGridLayout;
    edits->addWidget(KeyLabel, 0, 0, 1, 2);
    edits->addWidget(EditPanel, 1, 0);
    edits->addWidget(BrowseKeyFileBtn, 1, 1);
    edits->addWidget(ConfirmLabel, 2, 0, 1, 2);
    edits->addWidget(ConfirmPanel, 3, 0);
    edits->setColumnStretch(0, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(OkBtn);
    buttonRow->addWidget(CancelBtn);
    auto* right = new QVBoxLayout;
    right->addLayout(edits);
    right->addStretch(1);
    right->addLayout(buttonRow);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(right, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkBtn, &QPushButton::clicked, this, &TEncoderFrm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseKeyFileBtn, &QPushButton::clicked, this, &TEncoderFrm::BrowseKeyFileBtnClick);
    connect(KeyFileEdit, &QLineEdit::textChanged, this, &TEncoderFrm::KeyFileEditChange);
    KeyFileEdit->installEventFilter(this);
    setTabOrder(KeyFileEdit, ConfirmEdit);
    setTabOrder(ConfirmEdit, BrowseKeyFileBtn);
    setTabOrder(BrowseKeyFileBtn, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
}

bool TEncoderFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter after the first password goes on to the second, which is still
    // to be typed, rather than to OK.
    if (watched == KeyFileEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_confirming && ConfirmEdit->isEnabled() &&
            ConfirmEdit->text().isEmpty() && !KeyFileEdit->text().isEmpty()) {
            ConfirmEdit->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TEncoderFrm::~TEncoderFrm()
{
    KeyFileEdit->clear();
    ConfirmEdit->clear();
}

void TEncoderFrm::KeyFileEditChange()
{
    if (!m_confirming)
        return;
    const bool typed = !IsKeyFile(KeyFileEdit->text());
    if (!typed)
        ConfirmEdit->clear();
    ConfirmEdit->setEnabled(typed);
    ConfirmLabel->setEnabled(typed);
}

void TEncoderFrm::OkBtnClick()
{
    QString key = KeyFileEdit->text();
    const auto wipe = qScopeGuard([&key] { WipeTypedKey(key); });
    if (key.isEmpty()) {
        ShowEncoderMessage(this, TEncoderMessage::Warning, QString::fromLatin1(kEmptyKey));
        return;
    }
    if (m_confirming && !IsKeyFile(key)) {
        QString again = ConfirmEdit->text();
        const bool same = again == key;
        WipeTypedKey(again);
        if (!same) {
            // Nothing is encrypted until the two agree; which one is wrong
            // cannot be told, so both are typed afresh.
            ShowEncoderMessage(this, TEncoderMessage::Warning, QString::fromLatin1(kPasswordsDiffer));
            KeyFileEdit->clear();
            ConfirmEdit->clear();
            // The typing goes on here, whatever had the keys while the
            // message was up.
            activateWindow();
            KeyFileEdit->setFocus();
            return;
        }
    }
    accept();
}

void TEncoderFrm::BrowseKeyFileBtnClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("KeyFileDialog"));
    dialog.setIconProvider(NameTypedIconProvider());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Key File (*)"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        KeyFileEdit->setText(dialog.selectedFiles().constFirst());
}

std::optional<QString> TEncoderFrm::AskForKey(bool confirm)
{
    m_confirming = confirm;
    KeyFileEdit->clear();
    ConfirmEdit->clear();
    ConfirmLabel->setVisible(confirm);
    ConfirmPanel->setVisible(confirm);
    KeyFileEditChange();
    KeyFileEdit->setFocus();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int result = exec();
    ConfirmEdit->clear();
    if (result != QDialog::Accepted) {
        KeyFileEdit->clear();
        return std::nullopt;
    }
    QString key = KeyFileEdit->text();
    KeyFileEdit->clear();
    return key;
}

bool TEncoderFrm::IsBlank(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

bool TEncoderFrm::IsKeyFile(const QString& editText)
{
    // A relative name is always a password: whatever happens to lie in the
    // working folder must not become the key.
    return QDir::isAbsolutePath(editText) && QFileInfo(editText).isFile();
}

std::optional<QByteArray> TEncoderFrm::GetKeyMaterial(const QString& editText)
{
    const TCodePage& codePage = TCodePage::System();
    if (!IsKeyFile(editText))
        return codePage.Encode(editText);
    QFile file(editText);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Wipe(bytes);
        return std::nullopt;
    }
    QByteArray material = KeyFileText(bytes);
    Wipe(bytes);
    material += codePage.Encode(editText);
    return material;
}

std::optional<QByteArray> TEncoderFrm::GetKeySecret(const QString& editText)
{
    if (!IsKeyFile(editText))
        return editText.toUtf8();
    return TSealedText::KeyFileSecret(editText);
}

bool TEncoderFrm::Seal(QStringView text, const QString& key, TTextRoom& sealed)
{
    const TWipedKey secret(GetKeySecret(key));
    if (!secret)
        return false;
    TSealedText::SealText(text, *secret, sealed);
    return true;
}

bool TEncoderFrm::Unseal(QStringView text, const QString& key, TTextRoom& plain)
{
    if (TSealedText::IsSealed(text)) {
        const TWipedKey secret(GetKeySecret(key));
        if (!secret)
            return false;
        if (!TSealedText::OpenText(text, *secret, plain)) {
            ShowEncoderMessage(nullptr, TEncoderMessage::Error, QString::fromLatin1(kCannotDecode));
            return false;
        }
        return true;
    }

    // The older form: RC4 keyed by the SHA-1 digest of the key material.
    const TWipedKey material(GetKeyMaterial(key));
    if (!material)
        return false;
    TDCP_rc4 cipher;
    QByteArray bytes;
    try {
        cipher.InitHashedKey<TDCP_sha1>(*material);
        bytes = cipher.DecryptText(TCodePage::System().Encode(text));
    } catch (const EDCP_cipher&) {
        ShowEncoderMessage(nullptr, TEncoderMessage::Error, QString::fromLatin1(kCannotDecode));
        return false;
    }
    QString decoded = TCodePage::System().Decode(bytes);
    // Nothing replaces the caller's text until the user has seen a result
    // that the test above cannot vouch for.
    const bool wrong = LooksWrong(decoded);
    if ((wrong || (!decoded.isEmpty() && decoded.size() < kTrustedOldLength))
        && !ShowEncoderMessage(nullptr, TEncoderMessage::Question,
                               QString::fromLatin1(wrong ? kDoubtfulText : kUncheckedText).arg(Preview(decoded))))
        return false;
    std::copy(decoded.utf16(), decoded.utf16() + decoded.size(), plain.Reserve(decoded.size()));
    plain.Keep(decoded.size());
    return true;
}

void TEncoderFrm::EncodeText(QStringView text, TTextRoom& result)
{
    if (IsBlank(text)) {
        ShowEncoderMessage(nullptr, TEncoderMessage::Warning, QString::fromLatin1(kEmptyText));
        return;
    }
    std::optional<QString> key = AskForKey(true);
    const auto wipe = qScopeGuard([&] { if (key) WipeTypedKey(*key); });
    if (!key)
        return;
    Seal(text, *key, result);
}

void TEncoderFrm::DecodeText(QStringView text, TTextRoom& result)
{
    std::optional<QString> key = AskForKey(false);
    const auto wipe = qScopeGuard([&] { if (key) WipeTypedKey(*key); });
    if (!key)
        return;
    Unseal(text, *key, result);
}

int TEncoderFrm::EncodeToFile(const QString& text, const QString& fileName)
{
    if (IsBlank(text)) {
        ShowEncoderMessage(nullptr, TEncoderMessage::Warning, QString::fromLatin1(kEmptyFileText));
        return -1;
    }
    std::optional<QString> key = AskForKey(true);
    const auto wipe = qScopeGuard([&] { if (key) WipeTypedKey(*key); });
    if (!key)
        return -1;
    QString sealed;
    TStringRoom room(sealed);
    if (!Seal(text, *key, room))
        return -1;
    // Written whole or not at all: a failure leaves the old file as it was.
    QString reason;
    if (!WriteWholeFile(fileName, QByteArray(sealed.toLatin1() + "\r\n"), &reason))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason).toStdString());
    return -1;
}

void TEncoderFrm::DecodeFromFile(const QString& fileName, QString& text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    const QString content = TCodePage::System().Decode(file.readAll());
    file.close();
    std::optional<QString> key = AskForKey(false);
    const auto wipe = qScopeGuard([&] { if (key) WipeTypedKey(*key); });
    if (!key)
        return;
    QString plain;
    TStringRoom room(plain);
    if (Unseal(content, *key, room))
        text = plain;
}
