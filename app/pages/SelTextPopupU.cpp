#include "app/pages/SelTextPopupU.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// Marks the bar as floating over the window, for whoever stores the layout.
const char* const kOverlayProperty = "floatingOverlay";

bool IsToolBarArea(Qt::ToolBarArea area)
{
    return area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea || area == Qt::TopToolBarArea ||
           area == Qt::BottomToolBarArea;
}

} // namespace

TSelTextPopup::TSelTextPopup() = default;

TSelTextPopup::~TSelTextPopup()
{
    if (m_bar)
        m_bar->removeEventFilter(this);
}

void TSelTextPopup::AttachBar(QToolBar* bar, QMainWindow* window)
{
    if (m_bar)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    m_barObject = bar;
    m_window = window;
    if (!m_bar || !m_window)
        return;
    // Floating is this class's business: the user docks and floats it
    // through the customisation dialog only.
    m_bar->setFloatable(false);
    m_bar->installEventFilter(this);
    MakeOverlay();
}

bool TSelTextPopup::IsOverlay() const
{
    return m_bar && m_window && !m_bar->isWindow() && m_bar->parentWidget() == m_window &&
           !IsToolBarArea(m_window->toolBarArea(m_bar));
}

bool TSelTextPopup::IsDocked() const
{
    return m_bar && m_window && !m_bar->isWindow() && !IsOverlay();
}

void TSelTextPopup::MakeOverlay()
{
    if (!m_bar || !m_window || !m_bar->isWindow())
        return;
    const bool visible = !m_bar->isHidden();
    const QPoint at = m_bar->pos();
    m_window->removeToolBar(m_bar);
    m_bar->setParent(m_window, Qt::Widget);
    m_bar->setProperty(kOverlayProperty, true);
    m_bar->adjustSize();
    m_effect = new QGraphicsOpacityEffect(m_bar);
    m_bar->setGraphicsEffect(m_effect);
    ApplyAlpha();
    SetPosition(at);
    m_bar->setVisible(visible);
    if (visible)
        m_bar->raise();
}

bool TSelTextPopup::IsVisible() const
{
    return m_bar && m_bar->isVisible();
}

void TSelTextPopup::SetVisible(bool value)
{
    if (!m_bar || IsDocked() || m_blocked)
        return;
    MakeOverlay();
    m_bar->setVisible(value);
    if (value)
        m_bar->raise();
}

int TSelTextPopup::GetLeft() const
{
    if (!m_bar)
        return 0;
    return m_bar->isWindow() ? m_bar->x() : m_bar->mapToGlobal(QPoint(0, 0)).x();
}

int TSelTextPopup::GetTop() const
{
    if (!m_bar)
        return 0;
    return m_bar->isWindow() ? m_bar->y() : m_bar->mapToGlobal(QPoint(0, 0)).y();
}

void TSelTextPopup::SetPosition(QPoint globalPos)
{
    if (!m_bar || IsDocked())
        return;
    if (m_bar->isWindow()) {
        m_bar->move(globalPos);
        return;
    }
    // Kept inside the window, so it never ends up where no one can reach it.
    QPoint at = m_window->mapFromGlobal(globalPos);
    const QSize size = m_bar->sizeHint().expandedTo(m_bar->size());
    at.setX(std::clamp(at.x(), 0, std::max(0, m_window->width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, m_window->height() - size.height())));
    m_bar->move(at);
}

void TSelTextPopup::SetAlpha(int value)
{
    m_alpha = std::clamp(value, 0, 255);
    ApplyAlpha();
}

void TSelTextPopup::ApplyAlpha()
{
    // Docked again (by the customisation dialog), it is a bar like the
    // others.
    if (m_effect)
        m_effect->setOpacity(IsDocked() ? 1.0 : m_alpha / 255.0);
}

void TSelTextPopup::SetHover(bool hover)
{
    m_hover = hover;
    SetAlpha(hover ? 255 : IdleAlpha);
}

QSize TSelTextPopup::Size() const
{
    return m_bar ? m_bar->sizeHint().expandedTo(m_bar->size()) : QSize();
}

void TSelTextPopup::ShowAt(QPoint globalPos)
{
    if (!m_bar || IsDocked() || m_blocked)
        return;
    MakeOverlay();
    SetPosition(globalPos);
    SetVisible(true);
}

bool TSelTextPopup::eventFilter(QObject* watched, QEvent* event)
{
    // A bar being destroyed is only a QWidget by now: nothing to do for it.
    if (watched == m_barObject && qobject_cast<QToolBar*>(watched)) {
        switch (event->type()) {
        case QEvent::Enter:
            SetHover(true);
            break;
        case QEvent::Leave:
            SetHover(false);
            break;
        case QEvent::Show:
            // Floated by the customisation dialog or a stored layout: over
            // the window again, once the change is through.
            if (m_bar->isWindow())
                QTimer::singleShot(0, this, [this] { MakeOverlay(); });
            else
                ApplyAlpha();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
