/*
 * Shows the mail settings in a form and writes them back to the shared InternetPrefs object. The
 * constructor copies the settings into the fields, and nothing flows back until OK runs accept,
 * which closes the dialog only when Store returns true. Cancel goes to reject and stores nothing.
 * A new setting therefore needs a line in both the constructor and Store.
 */
#include "tools/mail/SmtpSettingsDlg.h"

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/ui/Dialogs.h"
#include "tools/mail/SmtpMail.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TSmtpSettingsDlg::TSmtpSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SmtpSettingsDlg"));
    setWindowTitle(QStringLiteral("SMTP Settings"));
    auto* form = new QFormLayout(this);
    SenderEdit = new QLineEdit(this);
    SenderEdit->setPlaceholderText(QStringLiteral("Name <name@example.org>"));
    HostEdit = new QLineEdit(this);
    HostEdit->setPlaceholderText(QStringLiteral("smtp.example.org:587"));
    LoginEdit = new QLineEdit(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    AllowPlainLocalBox = new QCheckBox(QStringLiteral("Allow a server on this computer without encryption"), this);
    form->addRow(QStringLiteral("Sender address:"), SenderEdit);
    form->addRow(QStringLiteral("SMTP server:"), HostEdit);
    form->addRow(QStringLiteral("Login:"), LoginEdit);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    form->addRow(AllowPlainLocalBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSmtpSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSmtpSettingsDlg::reject);
    form->addRow(buttons);
    // Without InternetPrefs the fields stay blank, and Store then refuses, so OK cannot close the
    // dialog.
    if (InternetPrefs) {
        SenderEdit->setText(InternetPrefs->SenderAddress);
        HostEdit->setText(InternetPrefs->SmtpHost);
        LoginEdit->setText(InternetPrefs->SmtpLogin);
        PasswordEdit->setText(InternetPrefs->SmtpPassword);
        AllowPlainLocalBox->setChecked(InternetPrefs->SmtpAllowPlainLocal);
    }
    resize(420, sizeHint().height());
}

bool TSmtpSettingsDlg::Store()
{
    const QString host = HostEdit->text().trimmed();
    // An empty host passes, so the user can clear the server. This test comes before the first
    // assignment, so a refused name leaves every setting untouched.
    if (!host.isEmpty() && SmtpUrlOfHost(host).isEmpty()) {
        ShowMessageDlg(QStringLiteral("\"%1\" is not a server name; write it as host or host:port.").arg(host),
                       mtWarning, mbOK, 0, QStringLiteral("SMTP Settings"));
        return false;
    }
    if (!InternetPrefs)
        return false;
    // Trimmed after HeaderSafe, because a line break at either end has become a blank by then.
    InternetPrefs->SenderAddress = HeaderSafe(SenderEdit->text()).trimmed();
    InternetPrefs->SmtpHost = host;
    InternetPrefs->SmtpLogin = LoginEdit->text().trimmed();
    // Taken exactly as typed, unlike the login, since a blank can be part of a password.
    InternetPrefs->SmtpPassword = PasswordEdit->text();
    InternetPrefs->SmtpAllowPlainLocal = AllowPlainLocalBox->isChecked();
    if (RegistryHandler)
        RegistryHandler->SaveGeneralPreferences();
    return true;
}

void TSmtpSettingsDlg::accept()
{
    // On a refusal the base class is not called, so the dialog stays open with the typed text.
    if (Store())
        QDialog::accept();
}
