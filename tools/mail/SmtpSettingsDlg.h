#pragma once

// "SMTP Settings": the sender, the server, the login and its password, and
// whether a server on this computer may go without encryption. The values
// go to the internet settings; the password to the keyring only.

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TSmtpSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSmtpSettingsDlg(QWidget* parent = nullptr);

    QLineEdit* SenderEdit = nullptr;
    QLineEdit* HostEdit = nullptr;
    QLineEdit* LoginEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* AllowPlainLocalBox = nullptr;

    // Checks the fields and stores them; false, with a message and the
    // settings unchanged, for a server name that cannot be used.
    bool Store();

    void accept() override;
};
