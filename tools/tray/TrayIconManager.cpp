#include "tools/tray/TrayIconManager.h"

#include "core/log/BrnLoggerU.h"

TTrayIconManager::TTrayIconManager(std::unique_ptr<ITrayBackend> backend) : m_backend(std::move(backend))
{
    m_backend->OnPrimaryClick = [this] {
        // Written whatever the debug preference says: a tray that does not
        // answer is hard to find otherwise.
        if (BrnLogger)
            BrnLogger->LogDebug(QStringLiteral("WM_ICONTRAY"), QStringLiteral("OnTrayMessage - WM_LBUTTONDOWN"),
                                QStringLiteral("TTrayIconManager"));
        if (OnLeftClick)
            OnLeftClick();
    };
}

TTrayIconManager::~TTrayIconManager()
{
    m_backend->OnPrimaryClick = nullptr;
}

void TTrayIconManager::AddIcon(const QIcon& icon)
{
    m_icon = icon;
    m_backend->SetIcon(icon);
    m_shown = true;
    Update();
}

void TTrayIconManager::ShowIcon(bool explicitly, bool value)
{
    m_shown = explicitly ? value : !m_shown;
    Update();
}

void TTrayIconManager::SetTip(const QString& text)
{
    if (text == m_tipText)
        return;
    m_tipText = text;
    m_backend->SetToolTip(text.left(MaxTipLength));
}

void TTrayIconManager::RemoveIcon()
{
    m_shown = false;
    m_backend->SetVisible(false);
    m_backend->SetContextMenu(nullptr);
    m_icon = QIcon();
    m_backend->SetIcon(m_icon);
}

void TTrayIconManager::SetContextMenu(QMenu* menu)
{
    m_backend->SetContextMenu(menu);
}

bool TTrayIconManager::Available() const
{
    return m_backend->Available();
}

void TTrayIconManager::Update()
{
    // Without a notification area nothing is shown; the wish is kept, and a
    // later call shows the icon once a tray host is there.
    m_backend->SetVisible(m_shown && m_backend->Available());
}
