/*
 * Turns a style number into a set of tab colours, places the strip on one side of its pages, and
 * paints the strip and its tabs. Colours go from a preset row into TabAppearance, and the bar and
 * the style turn them into real colours on each paint, against the palette in use. Side and shape
 * are kept by the bar: its size hint makes room for the ramps, and the style draws the outline
 * from the same two values and the same ramp rule. A change to that rule therefore shifts both
 * layout and drawing.
 */
#include "app/pages/TabStylerU.h"

#include "app/pages/TabSetHandlerU.h"
#include "platform/ui/Colors.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionTab>

#include <algorithm>

namespace {

// Packs red into the lowest byte and blue into the third, the program's $BBGGRR order: Rgb(196,
// 218, 250) gives $FADAC4. Nothing is masked, so each part must lie in 0 to 255 or it spills into
// its neighbour.
constexpr TColor Rgb(int r, int g, int b)
{
    return MakeColor(std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16);
}

// The colours that tell one preset from another; the rest follow from them.
struct TPresetRow
{
    // Rows are found by this value, not by their place in the table, so their order is free.
    // tsCustom has no row.
    int Style;
    TColor Back, BackTo; // the strip
    TColor Tab, TabTo; // a tab at rest
    TColor Selected, SelectedTo;
    TColor Hot, HotTo;
    TColor Border, BorderSelected;
    TColor Text, TextSelected;
};

constexpr TPresetRow kPresets[] = {
    {tsOffice2003Blue, Rgb(196, 218, 250), Rgb(158, 190, 245), Rgb(227, 239, 255), Rgb(175, 210, 255),
     Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 244, 204), Rgb(255, 208, 145), Rgb(0, 45, 150),
     Rgb(0, 45, 150), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsOffice2003Silver, Rgb(225, 226, 236), Rgb(177, 176, 195), Rgb(249, 249, 255), Rgb(199, 199, 216),
     Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 244, 204), Rgb(255, 208, 145), Rgb(124, 124, 148),
     Rgb(124, 124, 148), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsOffice2003Olive, Rgb(236, 240, 213), Rgb(203, 216, 159), Rgb(255, 255, 237), Rgb(181, 196, 143),
     Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 244, 204), Rgb(255, 208, 145), Rgb(96, 128, 88),
     Rgb(96, 128, 88), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsOffice2003Classic, Rgb(236, 233, 216), Rgb(212, 208, 200), Rgb(240, 240, 240), Rgb(212, 208, 200),
     Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(182, 189, 210), Rgb(182, 189, 210), Rgb(128, 128, 128),
     Rgb(128, 128, 128), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsOffice2007Luna, Rgb(191, 219, 255), Rgb(191, 219, 255), Rgb(227, 239, 255), Rgb(194, 217, 247),
     Rgb(255, 255, 255), Rgb(231, 242, 255), Rgb(255, 250, 218), Rgb(255, 223, 142), Rgb(111, 157, 217),
     Rgb(111, 157, 217), Rgb(21, 66, 139), Rgb(21, 66, 139)},
    {tsOffice2007Obsidian, Rgb(83, 83, 83), Rgb(83, 83, 83), Rgb(120, 120, 120), Rgb(90, 90, 90),
     Rgb(235, 235, 235), Rgb(205, 205, 205), Rgb(255, 250, 218), Rgb(255, 223, 142), Rgb(40, 40, 40),
     Rgb(40, 40, 40), Rgb(255, 255, 255), Rgb(0, 0, 0)},
    {tsWindowsXP, Rgb(236, 233, 216), Rgb(236, 233, 216), Rgb(255, 255, 255), Rgb(236, 235, 230),
     Rgb(255, 255, 255), Rgb(252, 252, 254), Rgb(255, 255, 255), Rgb(255, 200, 60), Rgb(145, 155, 156),
     Rgb(145, 155, 156), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsWhidbey, Rgb(235, 233, 225), Rgb(215, 212, 199), Rgb(246, 245, 240), Rgb(220, 218, 209),
     Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 238, 194), Rgb(255, 220, 150), Rgb(127, 157, 185),
     Rgb(127, 157, 185), Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {tsOffice2007Silver, Rgb(208, 212, 221), Rgb(208, 212, 221), Rgb(243, 244, 246), Rgb(218, 221, 227),
     Rgb(255, 255, 255), Rgb(238, 240, 243), Rgb(255, 250, 218), Rgb(255, 223, 142), Rgb(140, 147, 160),
     Rgb(140, 147, 160), Rgb(56, 60, 70), Rgb(0, 0, 0)},
};

// Relies on the style numbers running from 0 to 9 without a gap; tsCustom (8) lies inside and
// passes.
bool IsStylerStyle(int style)
{
    return style >= tsOffice2003Blue && style <= tsOffice2007Silver;
}

// The result may be invalid. Callers test isValid() and then leave that part unpainted or fall
// back to another colour.
QColor Resolve(TColor color, const QPalette& palette)
{
    return ColorToQColor(color, palette);
}

} // namespace

// ---------------------------------------------------------------------------
// Presets

TTabAppearance TabPreset(int style)
{
    // Starts from the defaults of the struct, which come back unchanged for a style without a row,
    // and which stay in the fields that the loop does not assign.
    TTabAppearance look;
    for (const TPresetRow& row : kPresets) {
        if (row.Style != style)
            continue;
        look.BackGroundColor = row.Back;
        look.BackGroundColorTo = row.BackTo;
        look.Color = row.Tab;
        look.ColorTo = row.TabTo;
        look.ColorSelected = row.Selected;
        look.ColorSelectedTo = row.SelectedTo;
        look.ColorHot = row.Hot;
        look.ColorHotTo = row.HotTo;
        // A disabled tab keeps the fill of a tab at rest; its grey text sets it apart.
        look.ColorDisabled = row.Tab;
        look.ColorDisabledTo = row.TabTo;
        look.BorderColor = row.Border;
        look.BorderColorSelected = row.BorderSelected;
        look.BorderColorHot = row.Border;
        look.BorderColorSelectedHot = row.BorderSelected;
        look.TextColor = row.Text;
        look.TextColorHot = row.Text;
        look.TextColorSelected = row.TextSelected;
        look.TextColorDisabled = Rgb(128, 128, 128);
        look.FontColor = row.Text;
        break;
    }
    return look;
}

TOfficeTabStyler::TOfficeTabStyler()
{
    // Fills in the colours of the initial m_style directly, so that style and colours agree before
    // anyone calls SetStyle.
    TabAppearance = TabPreset(m_style);
}

void TOfficeTabStyler::SetStyle(int style)
{
    if (!IsStylerStyle(style))
        return;
    m_style = style;
    // Going to tsCustom keeps the colours last in use as the starting point. Choosing a preset,
    // even the current one again, overwrites colours set one by one.
    if (style != tsCustom)
        TabAppearance = TabPreset(style);
    // Called last, so that the listener already sees the new style and colours. Writing to
    // TabAppearance directly does not come through here.
    if (Changed)
        Changed();
}

// ---------------------------------------------------------------------------
// Outline

int TabRampDepth(int thickness)
{
    // A third of the thickness, rounded down, but at least 4: a strip of 26 gives 8, one of 9
    // gives 4 instead of 3.
    return std::max(4, thickness / 3);
}

// The four points start at one end of the base, go along the outer edge and come back to the other
// end, so closing the polygon draws the base. For a rect from (0, 0) to (100, 20), tsLeftRamp,
// tpTop and ramp 6 they are (0, 20), (6, 0), (100, 0), (100, 20). The ramps must fit into the
// tab's length together, or the slanted sides cross.
QPolygonF TabOutline(const QRectF& rect, TTabShape shape, TTabPosition side, qreal ramp)
{
    const bool rampStart = shape == tsLeftRamp || shape == tsLeftRightRamp;
    const bool rampEnd = shape == tsRightRamp || shape == tsLeftRightRamp;
    const qreal start = rampStart ? ramp : 0;
    const qreal end = rampEnd ? ramp : 0;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    switch (side) {
    case tpBottom: // base at the top, outer edge at the bottom
        return QPolygonF({{l, t}, {l + start, b}, {r - end, b}, {r, t}});
    case tpLeft: // base at the right, outer edge at the left; the tab runs down
        return QPolygonF({{r, t}, {l, t + start}, {l, b - end}, {r, b}});
    case tpRight: // base at the left, outer edge at the right
        return QPolygonF({{l, t}, {r, t + start}, {r, b - end}, {l, b}});
    case tpTop:
    default: // base at the bottom, outer edge at the top
        return QPolygonF({{l, b}, {l + start, t}, {r - end, t}, {r, b}});
    }
}

// ---------------------------------------------------------------------------
// TDocTabBar's looks

namespace {

// The box layout that holds the widget, searched from the layout given down.
QBoxLayout* HoldingLayout(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(layout);
    // indexOf sees direct items only, hence the descent into inner layouts below. Layouts
    // belonging to child widgets are not searched.
    if (box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QBoxLayout* found = HoldingLayout(inner, widget))
                return found;
    return nullptr;
}

bool Upright(TTabPosition position)
{
    return position == tpLeft || position == tpRight;
}

} // namespace

void TDocTabBar::SetTabPosition(TTabPosition position)
{
    // The position indexes two tables further down, so it has to be in range from here on.
    if (position < tpTop || position > tpRight)
        return;
    const bool wasUpright = Upright(m_position);
    const bool upright = Upright(position);
    // The strip's thickness (a fixed height on top or bottom, a fixed width
    // at the sides) goes with it to the new side.
    if (wasUpright != upright) {
        // A fixed size shows as equal minimum and maximum; 0 means that none was set. It must be
        // read before the limits are reset below. A strip fixed at 26 high on top becomes 26 wide
        // at the left, with its height free.
        const int thickness = wasUpright ? (minimumWidth() == maximumWidth() ? maximumWidth() : 0)
                                         : (minimumHeight() == maximumHeight() ? maximumHeight() : 0);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (thickness > 0) {
            if (upright)
                setFixedWidth(thickness);
            else
                setFixedHeight(thickness);
        }
    }
    // Set before setShape, which can lay the tabs out again and so ask tabSizeHint, which reads
    // m_position.
    m_position = position;
    static constexpr QTabBar::Shape kShapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                                 QTabBar::RoundedEast};
    // The entries of kShapes stand in the order of TTabPosition, as do those of kDirections below;
    // a new position needs an entry in both.
    setShape(kShapes[position]);
    setSizePolicy(upright ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred)
                          : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    if (QWidget* holder = parentWidget())
        if (QBoxLayout* box = HoldingLayout(holder->layout(), this)) {
            // The directions put the first item of the box on the wanted side, so the strip has to
            // come before the pages in it. Turning the box reorders whatever else it holds, too.
            static constexpr QBoxLayout::Direction kDirections[] = {QBoxLayout::TopToBottom, QBoxLayout::BottomToTop,
                                                                    QBoxLayout::LeftToRight, QBoxLayout::RightToLeft};
            box->setDirection(kDirections[position]);
        }
    update();
}

void TDocTabBar::SetTabShape(TTabShape shape)
{
    if (shape < tsRectangle || shape > tsLeftRightRamp)
        return;
    m_shape = shape;
    // The ramps take room beside the text.
    QEvent relayout(QEvent::StyleChange);
    // Makes the tab bar drop its stored layout and ask tabSizeHint again, with m_shape already
    // changed. A repaint alone would draw the new ramps in tabs of the old size.
    QCoreApplication::sendEvent(this, &relayout);
    update();
}

QSize TDocTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    const int ramps = m_shape == tsLeftRightRamp ? 2 : m_shape == tsRectangle ? 0 : 1;
    if (ramps == 0)
        return size;
    // The depth comes from the thickness and is added to the length, which is the height at the
    // sides. A tab of 100 by 24 on top with two ramps grows by 2 * 8 to 116 wide.
    if (Upright(m_position))
        size.rheight() += ramps * TabRampDepth(size.width());
    else
        size.rwidth() += ramps * TabRampDepth(size.height());
    return size;
}

void TDocTabBar::paintEvent(QPaintEvent* event)
{
    const TTabAppearance& look = m_styler.TabAppearance;
    const QColor from = Resolve(look.BackGroundColor, palette());
    const QColor to = Resolve(look.BackGroundColorTo, palette());
    if (from.isValid()) {
        // This painter lives in the inner block, so it has ended before QTabBar::paintEvent opens
        // its own on the same widget and draws the tabs over the background.
        QPainter painter(this);
        const QRectF r = rect();
        QLinearGradient gradient = look.BackGroundVertical ? QLinearGradient(r.topLeft(), r.bottomLeft())
                                                           : QLinearGradient(r.topLeft(), r.topRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to.isValid() ? to : from);
        painter.fillRect(r, gradient);
    }
    QTabBar::paintEvent(event);
}

// ---------------------------------------------------------------------------
// TDocTabStyle

void TDocTabStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // Both casts answer null for a null or foreign argument, so other widgets and other elements
    // all take the way to the style below.
    const auto* bar = qobject_cast<const TDocTabBar*>(widget);
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (!bar || !tab || (element != CE_TabBarTabShape && element != CE_TabBarTabLabel)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const TTabAppearance& look = bar->Styler().TabAppearance;
    const QPalette& palette = tab->palette;
    const bool selected = tab->state & State_Selected;
    // Asked of the bar and not read from the option's state, so that the answer fits where the tab
    // is now.
    const bool hot = bar->IsHot(tab->rect);
    const bool enabled = tab->state & State_Enabled;

    if (element == CE_TabBarTabLabel) {
        // Disabled wins over selected and selected over hot; the shape further down follows the
        // same order.
        const TColor text = !enabled ? look.TextColorDisabled
                            : selected ? look.TextColorSelected
                            : hot      ? look.TextColorHot
                                       : look.TextColor;
        // The option is const, so the colour goes into a copy. Both text roles are set because the
        // style below may draw with either.
        QStyleOptionTab label(*tab);
        const QColor colour = Resolve(text, palette);
        if (colour.isValid()) {
            label.palette.setColor(QPalette::WindowText, colour);
            label.palette.setColor(QPalette::ButtonText, colour);
        }
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }

    TColor from = look.Color, to = look.ColorTo, border = look.BorderColor;
    if (!enabled) {
        from = look.ColorDisabled, to = look.ColorDisabledTo, border = look.BorderColorDisabled;
    } else if (selected) {
        from = look.ColorSelected, to = look.ColorSelectedTo;
        // A selected tab under the mouse changes its border only, and keeps the selected one when
        // no separate hot colour is set.
        border = hot && look.BorderColorSelectedHot != clNone ? look.BorderColorSelectedHot : look.BorderColorSelected;
    } else if (hot) {
        from = look.ColorHot, to = look.ColorHotTo, border = look.BorderColorHot;
    }
    const QColor fromColour = Resolve(from, palette);
    const QColor toColour = Resolve(to, palette);
    const QColor borderColour = Resolve(border, palette);

    const TTabPosition side = bar->TabPosition();
    const bool upright = side == tpLeft || side == tpRight;
    // The pen runs along the outline itself, so the right and bottom edges move in by one pixel to
    // stay inside the tab: a tab 100 wide at x = 0 is outlined from 0 to 99.
    QRectF r = QRectF(tab->rect).adjusted(0, 0, -1, -1);
    // A tab that is not the current one stands back a little from the outer
    // edge.
    if (!selected) {
        // Only the outer edge moves; the base stays level with that of the selected tab, next to
        // the pages.
        const qreal inset = 2;
        switch (side) {
        case tpBottom:
            r.setBottom(r.bottom() - inset);
            break;
        case tpLeft:
            r.setLeft(r.left() + inset);
            break;
        case tpRight:
            r.setRight(r.right() - inset);
            break;
        default:
            r.setTop(r.top() + inset);
            break;
        }
    }
    // Taken from the full tab rect, not from the inset one, so a ramp keeps its depth when the tab
    // is selected or left.
    const int thickness = upright ? tab->rect.width() : tab->rect.height();
    const QPolygonF outline = TabOutline(r, bar->TabShape(), side, TabRampDepth(thickness));

    // The painter belongs to the caller, who goes on drawing with it, so pen, brush and render
    // hint are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (fromColour.isValid()) {
        // The gradient runs from the outer edge to the base.
        QPointF outer, base;
        // Uses the rect after the inset, so the first colour starts exactly at the visible outer
        // edge on every side.
        switch (side) {
        case tpBottom:
            outer = r.bottomLeft(), base = r.topLeft();
            break;
        case tpLeft:
            outer = r.topLeft(), base = r.topRight();
            break;
        case tpRight:
            outer = r.topRight(), base = r.topLeft();
            break;
        default:
            outer = r.topLeft(), base = r.bottomLeft();
            break;
        }
        QLinearGradient gradient(outer, base);
        gradient.setColorAt(0, fromColour);
        gradient.setColorAt(1, toColour.isValid() ? toColour : fromColour);
        painter->setBrush(gradient);
    } else {
        // Without a first colour just the outline is drawn and the strip shows through.
        painter->setBrush(Qt::NoBrush);
    }
    painter->setPen(borderColour.isValid() ? QPen(borderColour) : QPen(Qt::NoPen));
    painter->drawPolygon(outline);
    painter->restore();
}
