#pragma once

// The notification-area icon as the window system offers it. The manager
// above it holds the program's state (shown, tip); a backend only puts that
// on the screen and reports the primary click.

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

class ITrayBackend
{
public:
    virtual ~ITrayBackend() = default;
    // Whether the desktop has a notification area now. Many have none (and
    // the offscreen platform never has one); a tray host may also start or
    // stop while the program runs.
    virtual bool Available() const = 0;
    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetToolTip(const QString& tip) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // The menu of a secondary click; the backend does not own it.
    virtual void SetContextMenu(QMenu* menu) = 0;

    // A click with the primary button on the icon.
    std::function<void()> OnPrimaryClick;
};

// QSystemTrayIcon: the XEmbed tray or a StatusNotifier host.
class TQtTrayBackend : public ITrayBackend
{
public:
    TQtTrayBackend();
    ~TQtTrayBackend() override;

    bool Available() const override;
    void SetIcon(const QIcon& icon) override;
    void SetToolTip(const QString& tip) override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override;
    void SetContextMenu(QMenu* menu) override;

    QSystemTrayIcon* Icon() const { return m_icon.get(); }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
