#pragma once

// The main window's status bar: thirteen panels side by side at fixed
// widths (panel 6 takes what the window gains or loses), the text panels and
// the eight indicator buttons, the hover texts, the two drop-down popups of
// the Paste+ and clipboard buttons, and the circular progress. Clicks and
// hovers become dispatcher events; the view commands set texts, colours,
// captions and glyphs through IStatusBar.

#include "core/dispatch/EventIds.h"
#include "core/dispatch/Services.h"
#include "app/shared/StatusPanelEdges.h"
#include "app/shared/ToolStrip.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

#include <array>

class QLabel;
class TBarManager;
class TOvEventHandler;

// A status button whose arrow part is the program's: a press on the arrow
// calls OnArrow instead of opening a menu where the button stands.
class TStatusDropButton : public QToolButton
{
    Q_OBJECT

public:
    using QToolButton::QToolButton;
    std::function<void()> OnArrow;

    // A captioned button draws its caption and arrow as one group, at the
    // panel's left: the style puts the arrow at the panel's right edge, where
    // it touches the next panel's caption ("PASTE+ vCLIPBOARD"). A press on
    // the arrow, or right of it, is a press on the arrow.
    struct TDropLayout
    {
        QRect Caption;
        QRect Arrow;
    };
    TDropLayout DropLayout() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool GroupsItsArrow() const;
    bool OnArrowPart(const QPoint& pos) const;
};

// The circular progress: a ring that fills with the position (0 to 100).
class TCircularProgress : public QWidget
{
public:
    explicit TCircularProgress(QWidget* parent);
    void SetPosition(int position);
    int Position() const { return m_position; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_position = 0;
    // Without a position to show, a short arc turns every 100 ms, so that a
    // long load or save is seen to be working.
    int m_phase = 0;
    int m_timer = 0;
};

class TOvStatusBar : public QStatusBar, public IStatusBar
{
    Q_OBJECT

public:
    explicit TOvStatusBar(QWidget* parent = nullptr);

    // The dispatcher its clicks and hovers go to, the bar manager of the
    // popups and the level items, and the window the popups are placed in.
    void Bind(TOvEventHandler* dispatcher, TBarManager* bars, QWidget* window);

    // The panels' widths (panel 0 keeps its own, which only the commands set).
    void SetPanelWidths(const TStatusPanelWidths& widths);
    // The widths with the caret's position and the line count wide enough
    // for their longest texts (lines numbered in eight digits) in the bar's
    // font.
    TStatusPanelWidths FitTextPanels(TStatusPanelWidths widths) const;
    QToolButton* Button(int panel) const;
    QLabel* Label(int panel) const;
    TCircularProgress* Progress() const { return m_progress; }
    // The circular progress, made (hidden) on the first call.
    TCircularProgress* CircularProgress();
    // The edges the popups are placed by.
    TStatusPanelEdges Edges() const { return ComputeStatusPanelEdges(m_widths); }

    // The hover text a button gives at a height inside it (empty outside the
    // band of rows 3 to 15); the highlight-level button answers through
    // evHighlightLevelHint and gives an empty text here.
    QString HoverText(int panel) const;
    static bool InHoverBand(int y) { return y >= 3 && y <= 15; }
    // A click on a button, as the user's (the common test first).
    void ClickButton(int panel);
    // The arrow of the Paste+ or clipboard button: opens its popup.
    void OpenDropDown(int panel);

    // IStatusBar
    QString PanelText(int panel) const override;
    void SetPanelText(int panel, const QString& text) override;
    void SetPanelHint(int panel, const QString& hint) override;
    QString PanelHint(int panel) const;
    int PanelWidth(int panel) const override;
    void SetPanelWidth(int panel, int width) override;
    int PanelLeft(int panel) const override;
    bool HasButton(int panel) const override;
    void SetButtonTextColor(int panel, const QColor& colour) override;
    QColor ButtonTextColor(int panel) const override;
    void SetButtonCaption(int panel, const QString& caption) override;
    QString ButtonCaption(int panel) const override;
    void SetButtonVisible(int panel, bool visible) override;
    bool ButtonVisible(int panel) const override;
    void SetButtonGlyph(int panel, const QPixmap& glyph) override;
    void SetButtonCancelsWork(int panel, bool cancels) override;
    void RepaintNow() override;
    void Invalidate() override;
    void SetProgressPosition(int position) override;
    void ShowProgress(int left) override;
    void HideProgress() override;
    void SetPaintStyle(int style) override;
    int PaintStyle() const override { return m_paintStyle; }
    void SetButtonLook(int panel, const QColor& face, const QColor& defaultColour, bool painted) override;
    bool ButtonPainted(int panel) const override;
    QColor ButtonFace(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    int PanelOfButton(const QObject* button) const;
    bool ClickAllowed() const;
    void CycleHighlightLevel();
    void Hover(int panel, int y);
    // Puts a button's face and text colour together into its palette.
    void ApplyButtonPalette(int panel);

    QPointer<TOvEventHandler> m_dispatcher;
    QPointer<TBarManager> m_bars;
    QPointer<QWidget> m_window;
    TStatusPanelWidths m_widths = StatusPanelDesignWidths;
    std::array<QString, StatusPanelCount> m_texts;
    std::array<QString, StatusPanelCount> m_hints;
    std::array<QLabel*, StatusPanelCount> m_labels{};
    std::array<QToolButton*, StatusPanelCount> m_buttons{};
    std::array<QColor, StatusPanelCount> m_colours;
    std::array<QColor, StatusPanelCount> m_faces;
    std::array<QColor, StatusPanelCount> m_defaultColours;
    std::array<bool, StatusPanelCount> m_painted{};
    int m_paintStyle = 0;
    QWidget* m_area = nullptr;
    TCircularProgress* m_progress = nullptr;
};
