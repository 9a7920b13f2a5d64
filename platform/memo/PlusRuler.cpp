/*
 * Draws a horizontal ruler with margins, indents and tabs, and lets the mouse drag them; a second
 * widget draws a vertical guide line over a target. A press finds an item with ItemAt and stores
 * it with its starting values in m_drag. Each move turns the mouse's x into a value with ValueAt
 * and stores it with SetItemValue, and a release keeps the result, puts it back or deletes the
 * tab. m_drag.Hit.Item other than riNone means a drag is under way. ItemAt and PaintMarker compute
 * the same bands separately, so a change of geometry must be made in both.
 */
#include "platform/memo/PlusRuler.h"

#include "platform/memo/PlusHighlightTypes.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The bands of the ruler, from its top: the first-indent marker, the strip
// (the page with its ticks), the hanging-indent and right-indent triangles,
// the left-indent box.
constexpr int kStripTop = 4;
constexpr int kStripBottomGap = 6; // from the ruler's bottom
constexpr int kMarkerHalf = 4;
constexpr int kGrab = 5; // how near a marker the mouse must be
constexpr int kMarginGrab = 3;
constexpr int kOffDistance = 20; // this far above or below, a dragged item is being removed

// Pixels stay near the widget however far away a page edge lies.
int Px(double x)
{
    // The clamp comes before the rounding because a double too large for int has no defined
    // conversion.
    return int(std::lround(std::clamp(x, -1e6, 1e6)));
}

} // namespace

TRuler::TRuler(QWidget* parent) : QWidget(parent)
{
    // Inside a constructor the call reaches TRuler's own sizeHint, so the minimum height is 26
    // whatever a subclass returns.
    setMinimumHeight(sizeHint().height());
}

QSize TRuler::sizeHint() const
{
    return {200, 26};
}

// --- Values -----------------------------------------------------------------

void TRuler::SetPageWidth(double pixels)
{
    m_pageWidth = std::max(pixels, 0.0);
    update();
}

// Shared by both margin setters; margin refers to the member to change. An unchanged value returns
// early, so a handler that sets the same margin again does not call itself without end.
void TRuler::SetMargin(double& margin, double pixels)
{
    pixels = std::max(pixels, 0.0);
    if (pixels == margin)
        return;
    margin = pixels;
    update();
    // Called after the new value is stored, so the handler reads the new margin.
    MarginsChanged();
}

void TRuler::SetLeftMargin(double pixels)
{
    SetMargin(m_leftMargin, pixels);
}

void TRuler::SetRightMargin(double pixels)
{
    SetMargin(m_rightMargin, pixels);
}

int TRuler::AddTab(double position, TRulerTabAlign align)
{
    // upper_bound puts a new tab behind those at the same position: with tabs at 50 and 100,
    // adding 50 returns index 1. Indexes from there on shift by one.
    const auto at = std::upper_bound(m_tabs.begin(), m_tabs.end(), position,
                                     [](double p, const TRulerTab& tab) { return p < tab.Position; });
    const int index = int(at - m_tabs.begin());
    m_tabs.insert(at, {position, align});
    update();
    return index;
}

void TRuler::DeleteTab(int index)
{
    if (index < 0 || index >= int(m_tabs.size()))
        return;
    m_tabs.erase(m_tabs.begin() + index);
    update();
}

void TRuler::ClearTabs()
{
    m_tabs.clear();
    update();
}

void TRuler::SetDefaultTabWidth(double pixels)
{
    // A width of 0 switches the default stops off in paintEvent; negative widths become 0.
    m_defaultTabWidth = std::max(pixels, 0.0);
    update();
}

void TRuler::MarginsChanged()
{
    if (!OnMarginsChanged)
        return;
    // The handler is copied so that it may replace or clear OnMarginsChanged while it runs.
    const TRulerNotifyEvent handler = OnMarginsChanged;
    try {
        handler(this);
    } catch (const std::exception& e) {
        qWarning("ruler: the margin handler failed: %s", e.what());
    }
}

// --- Geometry ---------------------------------------------------------------

double TRuler::ItemX(TRulerItem item, int tab) const
{
    switch (item) {
    case riLeftMargin:
        return LeftMarginX();
    case riRightMargin:
        return RightMarginX();
    case riFirstIndent:
        return LeftMarginX() + m_firstIndent;
    case riHangingIndent:
    case riLeftIndent:
        return LeftMarginX() + m_leftIndent;
    case riRightIndent:
        return RightMarginX() - m_rightIndent;
    case riTab:
        return tab >= 0 && tab < int(m_tabs.size()) ? LeftMarginX() + m_tabs[size_t(tab)].Position : 0;
    case riNone:
        break;
    }
    return 0;
}

// Turns a widget x into the item's own measure, undoing ItemX for indents and tabs. A right margin
// grows to the left: with the page from 10 to 610, x 560 gives 50.
double TRuler::ValueAt(TRulerItem item, double x) const
{
    switch (item) {
    case riLeftMargin:
        return x - PageLeft();
    case riRightMargin:
        return PageLeft() + m_pageWidth - x;
    case riFirstIndent:
    case riHangingIndent:
    case riLeftIndent:
    case riTab:
        return x - LeftMarginX();
    case riRightIndent:
        return RightMarginX() - x;
    case riNone:
        break;
    }
    return 0;
}

TRulerHit TRuler::ItemAt(QPoint point) const
{
    const int h = height();
    const int y = point.y();
    auto near = [&](TRulerItem item, int tab, int reach) { return std::abs(point.x() - ItemX(item, tab)) <= reach; };
    // At the height of 26 the lower triangles take y 13 to 18 and the box y 19 and below, while
    // the strip covers 4 to 19.
    const int lowBand = h - kStripBottomGap - 7; // where the lower triangles start
    const int boxTop = h - kStripBottomGap - 1;
    // The indents are tested before the tabs and margins because their bands overlap the strip; a
    // margin tested first would hide an indent of 0 lying on it.
    if ((m_indentOptions & ioShowFirstIndent) && y < kStripTop + kMarkerHalf && near(riFirstIndent, -1, kGrab))
        return {riFirstIndent};
    if ((m_indentOptions & ioShowLeftIndent) && y >= boxTop && near(riLeftIndent, -1, kGrab))
        return {riLeftIndent};
    if ((m_indentOptions & ioShowHangingIndent) && y >= lowBand && y < boxTop && near(riHangingIndent, -1, kGrab))
        return {riHangingIndent};
    if ((m_indentOptions & ioShowRightIndent) && y >= lowBand && near(riRightIndent, -1, kGrab))
        return {riRightIndent};
    const bool inStrip = y >= kStripTop && y < h - kStripBottomGap;
    if (!inStrip)
        return {};
    // Where two tabs are both within reach, the one with the lower index is taken.
    for (int tab = 0; tab < int(m_tabs.size()); ++tab)
        if (near(riTab, tab, kMarginGrab))
            return {riTab, tab};
    if (near(riLeftMargin, -1, kMarginGrab))
        return {riLeftMargin};
    if (near(riRightMargin, -1, kMarginGrab))
        return {riRightMargin};
    return {};
}

bool TRuler::IsOff(QPoint point) const
{
    // At height 26 this means y below -20 or from 46 on. Qt keeps sending moves to the pressed
    // widget outside its area, so such points do arrive.
    return point.y() < -kOffDistance || point.y() >= height() + kOffDistance;
}

// --- Dragging ---------------------------------------------------------------

double TRuler::ItemValue(TRulerItem item, int tab) const
{
    switch (item) {
    case riLeftMargin:
        return m_leftMargin;
    case riRightMargin:
        return m_rightMargin;
    case riFirstIndent:
        return m_firstIndent;
    case riHangingIndent:
    case riLeftIndent:
        return m_leftIndent;
    case riRightIndent:
        return m_rightIndent;
    case riTab:
        return tab >= 0 && tab < int(m_tabs.size()) ? m_tabs[size_t(tab)].Position : 0;
    case riNone:
        break;
    }
    return 0;
}

// Stores a value in the item's own measure, as ValueAt gives it. The riLeftIndent case reads
// m_drag, so it works only while a drag's starting values are in place.
void TRuler::SetItemValue(TRulerItem item, int tab, double value)
{
    switch (item) {
    case riLeftMargin:
        SetLeftMargin(value);
        break;
    case riRightMargin:
        SetRightMargin(value);
        break;
    case riFirstIndent:
        SetFirstIndent(value);
        break;
    case riHangingIndent:
        // Only the left indent changes; the first-line marker stays where it is because its value
        // counts from the margin.
        SetLeftIndent(value);
        break;
    case riLeftIndent:
        // The box moves both: the first line keeps its place against the others.
        SetFirstIndent(m_drag.StartFirst + (value - m_drag.StartValue));
        // Both indents are worked out from the start of the drag, not step by step: with first 30
        // and left 10 at the start, a value of 25 gives first 45. Passing StartValue therefore
        // restores both.
        SetLeftIndent(value);
        break;
    case riRightIndent:
        SetRightIndent(value);
        break;
    case riTab:
        if (tab >= 0 && tab < int(m_tabs.size())) {
            m_tabs[size_t(tab)].Position = value;
            update();
        }
        break;
    case riNone:
        break;
    }
}

void TRuler::MoveItem(double x)
{
    const TRulerHit& hit = m_drag.Hit;
    // Items stay on the page, margins on their sides of each other.
    double low = PageLeft();
    double high = PageLeft() + m_pageWidth;
    if (hit.Item == riLeftMargin)
        high = RightMarginX() - 1;
    else if (hit.Item == riRightMargin)
        low = LeftMarginX() + 1;
    else if (hit.Item == riTab) {
        low = LeftMarginX();
        high = RightMarginX();
    }
    // std::clamp needs its lower bound not above the upper one, which margins that meet or cross
    // would break; the item then goes to low.
    x = std::clamp(x, low, std::max(low, high));
    SetItemValue(hit.Item, hit.Tab, ValueAt(hit.Item, x));
}

void TRuler::Fire(const TRulerItemEvent& event, const char* name, TRulerItem item, double x, bool removing)
{
    if (!event)
        return;
    // A copy keeps the handler alive if it replaces its own event. What it throws is logged here,
    // so a failing handler does not end the drag, unlike a failure that reaches Guarded.
    const TRulerItemEvent handler = event;
    try {
        handler(this, item, x, removing);
    } catch (const std::exception& e) {
        qWarning("ruler: the %s handler failed: %s", name, e.what());
    } catch (...) {
        qWarning("ruler: the %s handler failed", name);
    }
}

void TRuler::ItemSelected(TRulerItem item, double x)
{
    Fire(OnItemSelect, "OnItemSelect", item, x, false);
}

void TRuler::ItemMoved(TRulerItem item, double x, bool removing)
{
    Fire(OnItemMove, "OnItemMove", item, x, removing);
}

void TRuler::ItemReleased(TRulerItem item, double x, bool removing)
{
    Fire(OnItemRelease, "OnItemRelease", item, x, removing);
}

// A drag step runs overridable code (the margin setters, the item steps): what
// it throws ends the drag and is logged, and goes no further than the event.
template <class Step>
void TRuler::Guarded(const char* name, Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("ruler: %s failed: %s", name, e.what());
        m_drag = {};
    } catch (...) {
        qWarning("ruler: %s failed", name);
        m_drag = {};
    }
}

void TRuler::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A press during a drag is ignored, otherwise it would overwrite the starting values.
    if (event->button() == Qt::LeftButton && m_drag.Hit.Item == riNone)
        Guarded("selecting an item", [&] { Press(event->position().toPoint()); });
}

void TRuler::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_drag.Hit.Item != riNone)
        Guarded("moving an item", [&] { Drag(event->position().toPoint()); });
}

void TRuler::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || m_drag.Hit.Item == riNone)
        return;
    Guarded("releasing an item", [&] { Release(event->position().toPoint()); });
    // Cleared only after Release, since putting back the left-indent box still reads the starting
    // values from m_drag.
    m_drag = {};
    update();
}

void TRuler::Press(QPoint pos)
{
    TRulerHit hit = ItemAt(pos);
    if (hit.Item == riNone) {
        const bool onStrip = pos.y() >= kStripTop && pos.y() < height() - kStripBottomGap;
        // A click on an item never adds a tab; only a free spot on the strip, between the margins
        // or on them, does.
        if (!AddTabOnLeftClick || !onStrip || pos.x() < LeftMarginX() || pos.x() > RightMarginX())
            return;
        // The new tab becomes the hit, so the same press can go on to drag it.
        hit = {riTab, AddTab(ValueAt(riTab, pos.x()))};
    }
    m_drag = {};
    m_drag.Hit = hit;
    // StartX is the mouse's x and only places the ghost marker; undoing a drag uses StartValue and
    // StartFirst.
    m_drag.StartX = pos.x();
    m_drag.StartValue = ItemValue(hit.Item, hit.Tab);
    m_drag.StartFirst = m_firstIndent;
    update();
    ItemSelected(hit.Item, pos.x());
}

void TRuler::Drag(QPoint pos)
{
    m_drag.Removing = IsOff(pos);
    // The result minus one is taken as a Qt shape; a result of 0 would give -1, so it is raised to
    // 0, Qt's arrow.
    if (m_drag.Removing && m_drag.Hit.Item == riTab)
        setCursor(Qt::CursorShape(std::max(PlusCursorFromVcl(TabDeleteCursor) - 1, 0)));
    else
        unsetCursor();
    // While the mouse is off the ruler the item keeps its last value; bringing it back moves the
    // item again.
    if (!m_drag.Removing) {
        m_drag.Moved = true;
        MoveItem(pos.x());
    }
    ItemMoved(m_drag.Hit.Item, pos.x(), m_drag.Removing);
}

void TRuler::Release(QPoint pos)
{
    // The copy keeps the hit and its starting value fixed while the setters below run.
    const TDrag drag = m_drag;
    const bool removing = IsOff(pos);
    unsetCursor();
    // Without removal there is nothing to store, as the last Drag has already set the value.
    if (removing) {
        if (drag.Hit.Item == riTab) {
            DeleteTab(drag.Hit.Tab);
        } else {
            // Dragged off and let go: the item goes back.
            SetItemValue(drag.Hit.Item, drag.Hit.Tab, drag.StartValue);
        }
    }
    // Sent last, so the handler sees the tab already deleted or the old value restored.
    ItemReleased(drag.Hit.Item, pos.x(), removing);
}

// --- Painting ---------------------------------------------------------------

void TRuler::PaintMarker(QPainter& painter, TRulerItem item, double x, bool ghost) const
{
    const int h = height();
    const int px = Px(x);
    const int low = h - kStripBottomGap - 7;
    const int boxTop = h - kStripBottomGap - 1;
    painter.setPen(ghost ? QPen(palette().color(QPalette::Mid), 1, Qt::DotLine) : QPen(palette().color(QPalette::Text)));
    painter.setBrush(ghost ? QBrush(Qt::NoBrush) : palette().brush(QPalette::Button));
    switch (item) {
    case riFirstIndent:
        painter.drawPolygon(QPolygon({{px - kMarkerHalf, 0}, {px + kMarkerHalf, 0}, {px, kStripTop + kMarkerHalf}}));
        break;
    case riHangingIndent:
    case riRightIndent:
        painter.drawPolygon(QPolygon({{px, low}, {px + kMarkerHalf, boxTop - 1}, {px - kMarkerHalf, boxTop - 1}}));
        break;
    case riLeftIndent:
        // drawRect with a one-pixel pen covers one pixel more than its size: at height 26 the 6
        // given here fills rows 19 to 25, down to the bottom edge.
        painter.drawRect(px - kMarkerHalf, boxTop, 2 * kMarkerHalf, h - boxTop - 1);
        break;
    case riTab:
        painter.drawLine(px, low, px, boxTop - 1);
        painter.drawLine(px, boxTop - 1, px + 4, boxTop - 1);
        break;
    case riLeftMargin:
    case riRightMargin:
        painter.drawLine(px, kStripTop, px, h - kStripBottomGap - 1);
        break;
    case riNone:
        break;
    }
}

void TRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette().color(QPalette::Window));

    // The strip: the page, grey in its margins and white between them.
    const int stripBottom = h - kStripBottomGap;
    const int pageLeft = std::max(Px(PageLeft()), 0);
    const int pageRight = std::min(Px(PageLeft() + m_pageWidth), w);
    // The text area is held inside the visible page. The inner max keeps the upper bound from
    // falling below the lower one when the page is scrolled out of view or narrower than its
    // margins.
    const int textLeft = std::clamp(Px(LeftMarginX()), pageLeft, std::max(pageRight, pageLeft));
    const int textRight = std::clamp(Px(RightMarginX()), textLeft, std::max(pageRight, textLeft));
    if (pageRight > pageLeft)
        painter.fillRect(QRect(pageLeft, kStripTop, pageRight - pageLeft, stripBottom - kStripTop),
                         palette().color(QPalette::Mid));
    if (textRight > textLeft)
        painter.fillRect(QRect(textLeft, kStripTop, textRight - textLeft, stripBottom - kStripTop),
                         palette().color(QPalette::Base));
    if (!m_flat && pageRight > pageLeft) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(pageLeft, kStripTop, pageRight - 1, kStripTop);
        painter.drawLine(pageLeft, kStripTop, pageLeft, stripBottom - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(pageLeft, stripBottom - 1, pageRight - 1, stripBottom - 1);
    }

    // Ticks every 10 pixels from the left margin, longer every 50, numbered every 100.
    QFont small = font();
    small.setPixelSize(8);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::Text));
    const int middle = (kStripTop + stripBottom) / 2;
    const double origin = LeftMarginX();
    // Starts at the first tick inside the visible page: with origin 73 and page left 0, k begins
    // at -7 and the tick falls on x 3.
    for (double k = std::ceil((pageLeft - origin) / 10); origin + k * 10 < pageRight; ++k) {
        const int x = Px(origin + k * 10);
        // The absolute value makes the numbers count up in both directions from the left margin.
        const long long value = std::llabs((long long)(k * 10));
        // Zero is left out of the numbering and gets the longer tick of the 50s instead.
        if (value % 100 == 0 && k != 0) {
            const QString label = QString::number(value);
            const int tw = painter.fontMetrics().horizontalAdvance(label);
            painter.drawText(x - tw / 2, middle + painter.fontMetrics().ascent() / 2, label);
        } else if (value % 50 == 0) {
            painter.drawLine(x, middle - 2, x, middle + 2);
        } else {
            painter.drawLine(x, middle, x, middle);
        }
    }

    // The default stops after the last tab.
    if (m_defaultTabWidth > 0) {
        const double last = m_tabs.empty() ? 0 : m_tabs.back().Position;
        // The first default stop lies strictly beyond the last tab: with width 50, a last tab at
        // 100 or 120 gives k 3, so x 150 from the margin. Without tabs it is k 1.
        double k = std::floor(last / m_defaultTabWidth) + 1;
        // Skips the stops left of the visible text area, so they are not stepped through one by
        // one.
        k = std::max(k, std::ceil((textLeft - origin) / m_defaultTabWidth));
        painter.setPen(palette().color(QPalette::Dark));
        for (; origin + k * m_defaultTabWidth < textRight; ++k) {
            const int x = Px(origin + k * m_defaultTabWidth);
            painter.drawLine(x, stripBottom, x, stripBottom + 1);
        }
    }

    for (int tab = 0; tab < int(m_tabs.size()); ++tab)
        PaintMarker(painter, riTab, ItemX(riTab, tab), false);
    // Moved keeps a plain click from leaving a ghost. The indent markers come after it and are
    // drawn over it.
    if ((m_options & roItemsShowLastPos) && m_drag.Hit.Item != riNone && m_drag.Moved)
        PaintMarker(painter, m_drag.Hit.Item, m_drag.StartX, true);
    if (m_indentOptions & ioShowFirstIndent)
        PaintMarker(painter, riFirstIndent, ItemX(riFirstIndent), false);
    if (m_indentOptions & ioShowHangingIndent)
        PaintMarker(painter, riHangingIndent, ItemX(riHangingIndent), false);
    if (m_indentOptions & ioShowLeftIndent)
        PaintMarker(painter, riLeftIndent, ItemX(riLeftIndent), false);
    if (m_indentOptions & ioShowRightIndent)
        PaintMarker(painter, riRightIndent, ItemX(riRightIndent), false);
}

// --- Guide ------------------------------------------------------------------

TRulerGuide::TRulerGuide(QWidget* target) : QWidget(target)
{
    // The guide covers its whole target, so it must let mouse events through and paint no
    // background, or the target could be neither used nor seen.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    // The filter lets the guide follow the target's size, as a child widget is not resized with
    // its parent by itself.
    target->installEventFilter(this);
    hide();
}

void TRulerGuide::SetX(int x)
{
    if (x == m_x)
        return;
    m_x = x;
    // A negative x hides the guide. Raising it on each move keeps it above siblings created or
    // raised since.
    setVisible(x >= 0);
    if (x >= 0)
        raise();
    update();
}

void TRulerGuide::SetLineStyle(Qt::PenStyle style)
{
    m_style = style;
    update();
}

bool TRulerGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False passes the event on, so the target still handles its own resize.
    return false;
}

void TRulerGuide::paintEvent(QPaintEvent*)
{
    if (m_x < 0)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, m_style));
    painter.drawLine(m_x, 0, m_x, height());
}
