#pragma once

// The key dialog of the encoder, "Choose KeyFile or Password", and the four
// procedures the automation object runs through it. One dialog serves one call.
//
// New texts are written sealed (SealedText.h); texts of the older RC4 form are
// still read. A key file is used only when the edit holds the absolute path of
// an existing regular file (the browse button puts one there); anything else is
// a password, used exactly as typed. A password that encrypts is typed twice,
// since a mistyped one would lock the text away for good; one that decrypts,
// and a key file, once.

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class TTextRoom;
class QLineEdit;
class QPushButton;

// Zeroes the characters of a typed password in place, then empties the string
// (the zeroed buffer stays with it until it goes).
void WipeTypedKey(QString& key);

class TEncoderFrm : public QDialog
{
    Q_OBJECT

public:
    TEncoderFrm();
    ~TEncoderFrm() override;

    // result receives the sealed text; nothing is written when the text is
    // blank, the user cancels or the key cannot be had.
    void EncodeText(QStringView text, TTextRoom& result);
    // result receives the plain text; nothing is written when the user cancels
    // or the text cannot be decoded (wrong key, damaged text), which the user is told. A result of the
    // older form, which has no check of the key, is first shown to the user when
    // it is short or does not look like text, and taken only when they agree.
    void DecodeText(QStringView text, TTextRoom& result);
    // Writes the sealed text and CR LF to fileName, replacing it. Returns -1.
    int EncodeToFile(const QString& text, const QString& fileName);
    // Reads fileName before asking for the key; text changes only when it was
    // decoded. A missing file raises an error.
    void DecodeFromFile(const QString& fileName, QString& text);

    // True when the edit text names a key file rather than a password.
    static bool IsKeyFile(const QString& editText);
    // The key material of the older form: a key file's text, lines joined with
    // CR LF and blanks and control characters trimmed from both ends, followed
    // directly by the path as typed; a password as typed. In the system code
    // page. Nothing when the key file cannot be read.
    static std::optional<QByteArray> GetKeyMaterial(const QString& editText);
    // The secret of the sealed form: a key file's digest, a password in UTF-8.
    static std::optional<QByteArray> GetKeySecret(const QString& editText);

    static bool IsBlank(QStringView text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OkBtnClick();
    void BrowseKeyFileBtnClick();
    // Shows the dialog; the edit text when the user chose OK. With confirm,
    // a typed password has to be typed a second time, the same.
    std::optional<QString> AskForKey(bool confirm);
    // The second edit is for a typed password only: a key file is not typed.
    void KeyFileEditChange();
    bool Seal(QStringView text, const QString& key, TTextRoom& sealed);
    bool Unseal(QStringView text, const QString& key, TTextRoom& plain);

    QLabel* Image1;
    // Says what the edit takes: the window's title is all that says it
    // otherwise, and a desktop without title bars shows none.
    QLabel* KeyLabel;
    QWidget* EditPanel;
    QLineEdit* KeyFileEdit;
    // The password once more, shown when encrypting.
    QLabel* ConfirmLabel;
    QWidget* ConfirmPanel;
    QLineEdit* ConfirmEdit;
    QPushButton* BrowseKeyFileBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    bool m_confirming = false;
};
