#pragma once

// The program's icon in the notification area. It keeps what the program
// wants (shown or not, the tip) apart from what the desktop can give: where
// there is no tray the icon stays off, and the commands that would hide the
// window ask Available() first, so a window is never hidden with no way back.
//
// A primary click is passed on through OnLeftClick (the window decides
// between minimising and bringing itself back); a secondary click opens the
// context menu the window gave.

#include "core/dispatch/Services.h"
#include "tools/tray/TrayBackend.h"

#include <functional>
#include <memory>

class TTrayIconManager : public ITrayIcon
{
public:
    // The most of a tip the notification area shows.
    static constexpr int MaxTipLength = 127;

    explicit TTrayIconManager(std::unique_ptr<ITrayBackend> backend);
    ~TTrayIconManager() override;

    // Gives the icon its picture and adds it (Shown := true).
    void AddIcon(const QIcon& icon);
    // Explicit: Shown := Value; otherwise Shown toggles. The icon is then
    // added or taken away.
    void ShowIcon(bool explicitly, bool value);
    // The tip: only a changed text reaches the notification area; at most
    // MaxTipLength characters; an empty text shows no tip.
    void SetTip(const QString& text) override;
    QString TipText() const { return m_tipText; }
    // Takes the icon away for good and forgets its picture.
    void RemoveIcon();
    void SetContextMenu(QMenu* menu);

    // --- ITrayIcon ------------------------------------------------------
    bool Available() const override;
    bool Shown() const override { return m_shown; }
    void SetShown(bool shown) override { ShowIcon(true, shown); }

    ITrayBackend& Backend() const { return *m_backend; }

    // A primary click on the icon, after its debug line.
    std::function<void()> OnLeftClick;

private:
    void Update();

    std::unique_ptr<ITrayBackend> m_backend;
    QIcon m_icon;
    QString m_tipText;
    bool m_shown = false;
};
