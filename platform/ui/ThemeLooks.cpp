#include "platform/ui/ThemeLooks.h"

#include "platform/ui/Colors.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>
#include <QWidget>

#include <algorithm>

namespace {

// One share of a component, rounded to the nearest integer with halves going
// to the even neighbour.
int Share(int component, int percent)
{
    const int product = component * percent;
    int whole = product / 100;
    const int rest = product % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0))
        ++whole;
    return whole;
}

// Light start, darker face, muted text, normal text ($BBGGRR).
constexpr std::array<TColor, 4> kOffice11Scheme = {
    MakeColor(0xFFEFE3), // a very light blue
    MakeColor(0xF4D9C1), // a soft blue face
    MakeColor(0x8C7B6E), // a blue-grey text
    MakeColor(0x000000),
};

QColor Rgb(TColor color)
{
    return ColorToQColor(color);
}

// The palette a style gives a bar; false for the styles that keep the
// platform's own.
bool StylePalette(int style, QPalette& palette)
{
    switch (style) {
    case bmsFlat:
        palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
        return true;
    case bmsXP:
        palette.setColor(QPalette::Window, QColor(0xEF, 0xEB, 0xDE));
        palette.setColor(QPalette::Button, QColor(0xF7, 0xF5, 0xEE));
        return true;
    case bmsOffice11: {
        const QColor light = Rgb(Office11SchemeColor(1));
        const QColor face = Rgb(Office11SchemeColor(2));
        // A solid colour: tool bars paint their panel from the colour of the
        // window brush, which a gradient brush does not have (it reads black).
        palette.setColor(QPalette::Window, light);
        palette.setColor(QPalette::Mid, face);
        palette.setColor(QPalette::Button, light);
        palette.setColor(QPalette::WindowText, Rgb(Office11SchemeColor(4)));
        palette.setColor(QPalette::ButtonText, Rgb(Office11SchemeColor(4)));
        return true;
    }
    default:
        return false;
    }
}

void ApplyStyle(QWidget* widget, int style)
{
    if (!widget)
        return;
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
    const bool own = StylePalette(style, palette);
    widget->setPalette(palette);
    widget->setAutoFillBackground(own);
    widget->setProperty("barStyle", style);
}

} // namespace

TColor ColorBlend(TColor a, TColor b, int percent)
{
    percent = std::clamp(percent, 0, 100);
    const auto rgbA = std::uint32_t(ColorToRGB(a));
    const auto rgbB = std::uint32_t(ColorToRGB(b));
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int partA = int((rgbA >> shift) & 0xFF);
        const int partB = int((rgbB >> shift) & 0xFF);
        const int sum = std::min(255, Share(partA, percent) + Share(partB, 100 - percent));
        result |= std::uint32_t(sum) << shift;
    }
    // Every screen this runs on shows 24-bit colour: the nearest colour is
    // the colour itself.
    return MakeColor(result);
}

int SystemColorScheme()
{
    return 0;
}

TColor Office11SchemeColor(int index)
{
    if (index < 1 || index > 4)
        return clNone;
    return kOffice11Scheme[size_t(index - 1)];
}

void ApplyBarStyle(QWidget* bar, TBarManagerStyle style)
{
    ApplyStyle(bar, style);
}

void ApplyStatusBarStyle(QWidget* statusBar, TStatusBarPaintStyle style)
{
    ApplyStyle(statusBar, style);
}

// ---------------------------------------------------------------------------
// TSplitterPainter

TSplitterPainter::TSplitterPainter(QSplitter* splitter) : QObject(splitter), m_splitter(splitter)
{
    setObjectName(QStringLiteral("SplitterPainter"));
    splitter->installEventFilter(this);
    Watch();
}

void TSplitterPainter::SetAppearance(const TSplitterAppearance& appearance)
{
    m_appearance = appearance;
    Watch();
    if (m_splitter)
        for (int i = 0; i < m_splitter->count(); ++i)
            if (QSplitterHandle* handle = m_splitter->handle(i))
                handle->update();
}

void TSplitterPainter::Watch()
{
    if (!m_splitter)
        return;
    for (int i = 0; i < m_splitter->count(); ++i)
        if (QSplitterHandle* handle = m_splitter->handle(i)) {
            handle->setAttribute(Qt::WA_Hover);
            // Installing again only moves the filter to the front.
            handle->installEventFilter(this);
        }
}

bool TSplitterPainter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter) {
        // A handle is complete only once it is polished.
        if (event->type() == QEvent::ChildPolished)
            if (qobject_cast<QSplitterHandle*>(static_cast<QChildEvent*>(event)->child()))
                Watch();
        return false;
    }
    auto* handle = qobject_cast<QSplitterHandle*>(watched);
    if (!handle)
        return false;
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        handle->update();
        return false;
    case QEvent::Paint: {
        const bool hot = handle->underMouse();
        const QColor from = hot ? m_appearance.ColorHot : m_appearance.Color;
        const QColor to = hot ? m_appearance.ColorHotTo : m_appearance.ColorTo;
        // Without colours the handle paints itself as the platform does.
        if (!from.isValid() || !to.isValid())
            return false;
        QPainter painter(handle);
        const QRect r = handle->rect();
        // Across the handle's thickness: a handle between panes side by side
        // is upright.
        QLinearGradient gradient = handle->orientation() == Qt::Horizontal
                                       ? QLinearGradient(r.topLeft(), r.topRight())
                                       : QLinearGradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(r, gradient);
        return true;
    }
    default:
        return false;
    }
}

TSplitterPainter& SplitterPainter(QSplitter& splitter)
{
    if (TSplitterPainter* painter = FindSplitterPainter(splitter))
        return *painter;
    return *new TSplitterPainter(&splitter);
}

TSplitterPainter* FindSplitterPainter(const QSplitter& splitter)
{
    return splitter.findChild<TSplitterPainter*>(QString(), Qt::FindDirectChildrenOnly);
}
