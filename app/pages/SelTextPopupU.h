#pragma once

// The "Selection Popup" bar that shows next to selected text. The page
// collection decides when it shows; this class gives access to the bar and
// keeps two flags: Hover (the mouse is over it) and Blocked (the automatic
// logic must neither show nor hide it).
//
// Docked, the bar sits in a tool-bar area like any other and is left alone.
// Floating, it is not a window of its own but a child of the main window
// laid over its contents: a top-level tool window would be placed by the
// compositor on Wayland and could not be made translucent without one on
// X11, while a child goes where it is told and fades through an opacity
// effect everywhere (also offscreen). Its position is kept in screen
// coordinates at the interface and inside the window.

#include "core/dispatch/PageServices.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QGraphicsOpacityEffect;
class QMainWindow;
class QToolBar;

class TSelTextPopup : public QObject, public ISelectionPopup
{
    Q_OBJECT

public:
    // The opacity while the mouse is elsewhere, of 255.
    static constexpr int IdleAlpha = 175;

    TSelTextPopup();
    ~TSelTextPopup() override;

    // The bar it works on and the window it floats over; until then (and
    // once either is gone) nothing shows.
    void AttachBar(QToolBar* bar, QMainWindow* window);
    QToolBar* Bar() const { return m_bar; }

    bool IsVisible() const;
    // Shows or hides the bar when it floats and Blocked is not set; nothing
    // otherwise.
    void SetVisible(bool value);
    // In a tool-bar area of the window.
    bool IsDocked() const;
    // The floating position on the screen.
    int GetLeft() const;
    int GetTop() const;
    void SetPosition(QPoint globalPos);
    // 0 (clear) to 255 (opaque).
    void SetAlpha(int value);
    int Alpha() const { return m_alpha; }
    bool GetHover() const { return m_hover; }
    bool GetBlocked() const { return m_blocked; }

    // --- ISelectionPopup --------------------------------------------------
    bool Visible() const override { return IsVisible(); }
    bool Blocked() const override { return m_blocked; }
    void SetBlocked(bool blocked) override { m_blocked = blocked; }
    bool Hover() const override { return m_hover; }
    // The mouse coming over the bar makes it opaque; leaving fades it again.
    void SetHover(bool hover) override;
    void ShowAt(QPoint globalPos) override;
    QSize Size() const override;
    void Hide() override { SetVisible(false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A bar that floats as a window of its own becomes the overlay child.
    void MakeOverlay();
    bool IsOverlay() const;
    void ApplyAlpha();

    QPointer<QToolBar> m_bar;
    // The bar as the filter meets it: events still reach it while its
    // destructor runs, when it is no longer a QToolBar and m_bar must not be
    // read.
    QObject* m_barObject = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<QGraphicsOpacityEffect> m_effect;
    int m_alpha = IdleAlpha;
    bool m_hover = false;
    bool m_blocked = false;
};
