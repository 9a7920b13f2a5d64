#pragma once

// A tray backend for tests: records what the manager asks of it and lets a
// test say whether the desktop has a tray and click the icon.

#include "tools/tray/TrayBackend.h"

#include <QMenu>

class TFakeTrayBackend : public ITrayBackend
{
public:
    bool TrayPresent = true;
    bool Visible = false;
    QIcon Icon;
    QString ToolTip;
    QPointer<QMenu> Menu;
    int ToolTipCalls = 0;
    int ShowCalls = 0; // hidden -> visible
    int HideCalls = 0; // visible -> hidden

    bool Available() const override { return TrayPresent; }
    void SetIcon(const QIcon& icon) override { Icon = icon; }
    void SetToolTip(const QString& tip) override
    {
        ToolTip = tip;
        ++ToolTipCalls;
    }
    void SetVisible(bool visible) override
    {
        if (visible && !Visible)
            ++ShowCalls;
        if (!visible && Visible)
            ++HideCalls;
        Visible = visible;
    }
    bool IsVisible() const override { return Visible; }
    void SetContextMenu(QMenu* menu) override { Menu = menu; }

    void Click()
    {
        if (OnPrimaryClick)
            OnPrimaryClick();
    }
};
