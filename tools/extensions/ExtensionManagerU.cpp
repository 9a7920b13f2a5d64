#include "tools/extensions/ExtensionManagerU.h"

#include <QAction>

// Bodies follow; until then every request does nothing.

TExtensionManagerFrm::TExtensionManagerFrm(IExtensionManagerHost& host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
}

TExtensionManagerFrm::~TExtensionManagerFrm() = default;

bool TExtensionManagerFrm::ConnectGUI() { return false; }
void TExtensionManagerFrm::GetGUI(ComPtr<ICoGUI>&) {}
void TExtensionManagerFrm::ShowGUIForm(int, int) {}
void TExtensionManagerFrm::RefreshGUIDocClassList() {}
void TExtensionManagerFrm::EncodeString(const QString&, QString& result) { result.clear(); }
void TExtensionManagerFrm::DecodeString(const QString&, QString& result) { result.clear(); }
int TExtensionManagerFrm::EditSyntax(QObject*) { return 2; }
int TExtensionManagerFrm::EditSyntax(const QString&, const QString&, const QString&) { return 2; }
void TExtensionManagerFrm::LoadExtensionBar() {}
void TExtensionManagerFrm::LoadExtensions() {}
void TExtensionManagerFrm::AddExtensionButton(TOleCollection&, int) {}
void TExtensionManagerFrm::AddBarButton(const TVariant&, const QString&, const QImage*, int, bool, const QString&) {}
void TExtensionManagerFrm::AddFtpClientButton() {}
void TExtensionManagerFrm::AddHexEditorButton() {}
void TExtensionManagerFrm::ExtensionButtonClick(QAction*) {}
void TExtensionManagerFrm::BuiltInButtonClick(QAction*) {}
void TExtensionManagerFrm::UnloadExtensions() {}
void TExtensionManagerFrm::ExtensionBarCheckBoxClick() {}
void TExtensionManagerFrm::FormShow() {}
void TExtensionManagerFrm::CloseBtnClick() { hide(); }
void TExtensionManagerFrm::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
bool TExtensionManagerFrm::CreateGUI() { return false; }
void TExtensionManagerFrm::InstallButton(QAction*) {}

namespace {
IExtensionManagerHost* g_host = nullptr;
TExtensionManagerFrm* g_instance = nullptr;
} // namespace

TExtensionManagerFrm* ExtensionManagerFrm()
{
    if (!g_instance && g_host)
        g_instance = new TExtensionManagerFrm(*g_host);
    return g_instance;
}

TExtensionManagerFrm* ExistingExtensionManagerFrm() { return g_instance; }

void SetExtensionManagerHost(IExtensionManagerHost* host) { g_host = host; }

void FreeExtensionManagerFrm() { delete std::exchange(g_instance, nullptr); }

TVariant BitmapToVariant(const QImage&) { return {}; }
QImage VariantToBitmap(const VARIANT&) { return {}; }
