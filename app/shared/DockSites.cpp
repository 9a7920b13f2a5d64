#include "app/shared/DockSites.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

namespace {

// What an empty panel holds until a command or tool gives it content.
constexpr const char* kPlaceholder = "ovDockPlaceholder";

// The caption bar of a site: nothing, of no size.
class TNoTitle : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

// ---------------------------------------------------------------------------
// TDockPanel

TDockPanel::TDockPanel(const QString& name, const QString& caption, QWidget* parent) : QDockWidget(caption, parent)
{
    setObjectName(name);
    auto* placeholder = new QWidget(this);
    placeholder->setProperty(kPlaceholder, true);
    setWidget(placeholder);
    // A panel floated away shows the program's picture, as its other
    // windows do.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            setWindowIcon(QApplication::windowIcon());
    });
}

void TDockPanel::setVisible(bool visible)
{
    m_open = visible;
    QDockWidget::setVisible(visible);
}

void TDockPanel::Activate()
{
    SetOpen(true);
    if (TDockSite* site = SiteOf(this))
        site->m_active = this;
    raise();
}

void TDockPanel::SetContent(QWidget* content)
{
    QWidget* old = widget();
    setWidget(content);
    if (old && old != content && old->property(kPlaceholder).toBool())
        old->deleteLater();
}

bool TDockPanel::HasContent() const
{
    return widget() && !widget()->property(kPlaceholder).toBool();
}

void TDockPanel::closeEvent(QCloseEvent* event)
{
    if (OnCloseQuery && !OnCloseQuery(this)) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
    if (event->isAccepted() && OnClose)
        OnClose(this);
}

// ---------------------------------------------------------------------------
// TDockSite

TDockSite::TDockSite(const QString& name, const QString& containerName, Qt::DockWidgetArea area,
                     QMainWindow* window)
    : QDockWidget(window), m_area(area)
{
    setObjectName(name);
    // The site is a place, not a panel: no caption bar, nothing to close or
    // float; its panels carry those.
    setTitleBarWidget(new TNoTitle(this));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // A main window is always made as a window of its own; the site's is a
    // plain child.
    m_container = new QMainWindow;
    m_container->setWindowFlags(Qt::Widget);
    m_container->setObjectName(containerName);
    // A group dragged by its caption floats whole.
    m_container->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks |
                                QMainWindow::GroupedDragging);
    setWidget(m_container);
    connect(m_container, &QMainWindow::tabifiedDockWidgetActivated, this, [this](QDockWidget* dock) {
        auto* panel = qobject_cast<TDockPanel*>(dock);
        if (panel)
            m_active = panel;
        if (OnActiveChildChanged)
            OnActiveChildChanged(panel);
    });
    window->addDockWidget(area, this);
    setVisible(false);
}

TDockSite::~TDockSite()
{
    // The tab group changes while its panels go: nobody may hear of it from
    // a site that is half gone.
    OnActiveChildChanged = nullptr;
    disconnect(m_container, nullptr, this, nullptr);
    delete m_container;
}

TDockPanel* TDockSite::AddPanel(const QString& name, const QString& caption)
{
    auto* panel = new TDockPanel(name, caption, m_container);
    panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                       QDockWidget::DockWidgetFloatable);
    m_container->addDockWidget(m_area, panel);
    const QList<TDockPanel*> panels = Panels();
    if (panels.size() > 0)
        m_container->tabifyDockWidget(panels.first(), panel);
    m_panels << panel;
    // The first panel stays in front.
    TDockPanel* first = Panels().first();
    first->raise();
    if (!m_active)
        m_active = first;
    return panel;
}

QList<TDockPanel*> TDockSite::Panels() const
{
    QList<TDockPanel*> panels;
    for (const QPointer<TDockPanel>& panel : m_panels)
        if (panel)
            panels << panel.data();
    return panels;
}

TDockPanel* TDockSite::Panel(const QString& name) const
{
    for (TDockPanel* panel : Panels())
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

bool TDockSite::AnyOpen(const TDockPanel* except) const
{
    for (const TDockPanel* panel : Panels())
        if (panel != except && panel->IsOpen())
            return true;
    return false;
}

TDockPanel* TDockSite::ActivePanel() const
{
    if (m_active && m_active->IsOpen())
        return m_active;
    for (TDockPanel* panel : Panels())
        if (panel->IsOpen())
            return panel;
    return nullptr;
}

void TDockSite::setVisible(bool visible)
{
    m_shown = visible;
    QDockWidget::setVisible(visible);
    // The first time a site shows it takes a modest share of the window, not
    // what its widest panel would like; later the user's own size stays.
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    if (!visible || m_sized || !window)
        return;
    m_sized = true;
    const bool across = m_area == Qt::LeftDockWidgetArea || m_area == Qt::RightDockWidgetArea;
    const int size = across ? std::clamp(window->width() / 3, 160, 320) : std::clamp(window->height() / 4, 120, 220);
    window->resizeDocks({this}, {size}, across ? Qt::Horizontal : Qt::Vertical);
}

// ---------------------------------------------------------------------------

TDockSite* FindDockSite(const QWidget* window, const QString& name)
{
    return window ? window->findChild<TDockSite*>(name) : nullptr;
}

TDockPanel* FindDockPanel(const QWidget* window, const QString& name)
{
    return window ? window->findChild<TDockPanel*>(name) : nullptr;
}

TDockSite* SiteOf(const TDockPanel* panel)
{
    for (QObject* up = panel ? panel->parent() : nullptr; up; up = up->parent())
        if (auto* site = qobject_cast<TDockSite*>(up))
            return site;
    return nullptr;
}
