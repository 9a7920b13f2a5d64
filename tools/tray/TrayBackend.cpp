#include "tools/tray/TrayBackend.h"

#include <QMenu>
#include <QSystemTrayIcon>

TQtTrayBackend::TQtTrayBackend() : m_icon(std::make_unique<QSystemTrayIcon>())
{
    // Trigger is the primary button's click (on its release); the secondary
    // button opens the context menu by itself.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && OnPrimaryClick)
                             OnPrimaryClick();
                     });
}

TQtTrayBackend::~TQtTrayBackend()
{
    // The menu belongs to the window, which may already be gone.
    m_icon->hide();
}

bool TQtTrayBackend::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQtTrayBackend::SetIcon(const QIcon& icon)
{
    m_icon->setIcon(icon);
}

void TQtTrayBackend::SetToolTip(const QString& tip)
{
    m_icon->setToolTip(tip);
}

void TQtTrayBackend::SetVisible(bool visible)
{
    m_icon->setVisible(visible);
}

bool TQtTrayBackend::IsVisible() const
{
    return m_icon->isVisible();
}

void TQtTrayBackend::SetContextMenu(QMenu* menu)
{
    m_icon->setContextMenu(menu);
}
