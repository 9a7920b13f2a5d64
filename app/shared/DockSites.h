#pragma once

// The main window's dock sites and their panels.
//
// A site is one dock widget on an edge of the main window (dxBottomDockSite,
// dxRightDockSite, dxLeftDockSite) whose inside is a small main window of
// its own, the site's tab container, holding the site's panels as one tabbed
// group. The site shows or hides as a whole without changing which of its
// panels are open, so "Toggle Right Dock" can hide the site and bring it
// back with the same panels.
//
// A panel is "open" while the user or a command has it open, whatever its
// site shows and whichever tab of the group is in front. That state is kept
// here and never derived from visibilityChanged, which also fires when
// another tab is chosen.
//
// Commands and tools find a panel by name (FindDockPanel) and put their
// content into it on demand (TDockPanel::SetContent) instead of making docks
// of their own.

#include <QDockWidget>
#include <QList>
#include <QPointer>

#include <functional>

class QMainWindow;

class TDockPanel : public QDockWidget
{
    Q_OBJECT

public:
    TDockPanel(const QString& name, const QString& caption, QWidget* parent = nullptr);

    bool IsOpen() const { return m_open; }
    void SetOpen(bool open) { setVisible(open); }
    // Opens the panel and brings it to the front of its group.
    void Activate();
    // The panel's content; replaces the empty placeholder. The panel takes
    // the widget.
    void SetContent(QWidget* content);
    // Whether content other than the placeholder has been given.
    bool HasContent() const;

    // Asked when the user closes the panel; false keeps it open.
    std::function<bool(TDockPanel* panel)> OnCloseQuery;
    // After the user closed the panel.
    std::function<void(TDockPanel* panel)> OnClose;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_open = true;
};

class TDockSite : public QDockWidget
{
    Q_OBJECT

public:
    // The site on the window's area, hidden; its tab container is named
    // containerName.
    TDockSite(const QString& name, const QString& containerName, Qt::DockWidgetArea area, QMainWindow* window);
    ~TDockSite() override;

    // The inner window that holds the panels.
    QMainWindow* Container() const { return m_container; }
    // A new panel, open, tabbed with the others (the first one in front).
    TDockPanel* AddPanel(const QString& name, const QString& caption);
    // The site's panels in the order they were added (those still there).
    QList<TDockPanel*> Panels() const;
    TDockPanel* Panel(const QString& name) const;
    // Whether a panel of the site other than except is open.
    bool AnyOpen(const TDockPanel* except = nullptr) const;
    // The panel in front of the group; nullptr when none is open.
    TDockPanel* ActivePanel() const;

    // The site's own state, apart from which panels are open.
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { setVisible(shown); }
    void setVisible(bool visible) override;

    // The front panel of the group changed (a click on a tab or a panel
    // brought to the front).
    std::function<void(TDockPanel* child)> OnActiveChildChanged;

private:
    QMainWindow* m_container = nullptr;
    Qt::DockWidgetArea m_area;
    // Guarded: whoever put content into a panel may delete it.
    QList<QPointer<TDockPanel>> m_panels;
    QPointer<TDockPanel> m_active;
    bool m_shown = false;
    // Given its first size when it first showed.
    bool m_sized = false;

    friend class TDockPanel;
};

// By object name, anywhere under the window; nullptr when there is none.
TDockSite* FindDockSite(const QWidget* window, const QString& name);
TDockPanel* FindDockPanel(const QWidget* window, const QString& name);
// The site that holds the panel.
TDockSite* SiteOf(const TDockPanel* panel);
