/*
 * Keeps one colour value and lets the user replace it from a menu that is built on the first
 * press. Choices from the palette or the colour dialog end in ChooseColor and the default choice
 * in ChooseDefault; both store the value, ask for a repaint and then emit. SetColor stores without
 * emitting, so an owner can load a value without hearing it back. The value is resolved to a real
 * colour just for painting and as the dialog's start.
 */
#include "platform/ui/ColorPicker.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWidgetAction>

// Values are $00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
const QList<TColor>& TColorPicker::PaletteColors()
{
    // The sixteen basic colours, then the four a user most often asks for.
    static const QList<TColor> colors = {
        MakeColor(0x000000), MakeColor(0x000080), MakeColor(0x008000), MakeColor(0x008080),
        MakeColor(0x800000), MakeColor(0x800080), MakeColor(0x808000), MakeColor(0x808080),
        MakeColor(0xC0C0C0), MakeColor(0x0000FF), MakeColor(0x00FF00), MakeColor(0x00FFFF),
        MakeColor(0xFF0000), MakeColor(0xFF00FF), MakeColor(0xFFFF00), MakeColor(0xFFFFFF),
        MakeColor(0xC0DCC0), MakeColor(0xF0CAA6), MakeColor(0xF0FBFF), MakeColor(0xA4A0A0),
    };
    return colors;
}

TColorPicker::TColorPicker(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMinimumSize(36, 20);
}

void TColorPicker::mousePressEvent(QMouseEvent* event)
{
    // Made when the user first opens it: a form with many pickers builds no
    // menus it never shows.
    if (!menu())
        setMenu(DropDown());
    // The base class opens the menu while it handles the press, so the menu must be set before
    // this call.
    QToolButton::mousePressEvent(event);
}

void TColorPicker::SetColor(TColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void TColorPicker::SetDefaultChoice(const QString& caption, TColor value)
{
    m_defaultCaption = caption;
    m_defaultValue = value;
    // A built menu holds the old caption, so it is dropped and the next press builds another.
    // deleteLater lets a menu that is still running its own action finish first.
    if (m_menu) {
        m_menu->deleteLater();
        m_menu = nullptr;
        setMenu(nullptr);
    }
}

void TColorPicker::ChooseColor(TColor color)
{
    // Unlike SetColor there is no test for an equal value: choosing the current colour again still
    // emits.
    m_color = color;
    update();
    emit ColorChanged(m_color);
}

void TColorPicker::ChooseDefault()
{
    m_color = m_defaultValue;
    update();
    emit DefaultSelected();
    emit ColorChanged(m_color);
}

void TColorPicker::ChooseMoreColors()
{
    // clNone resolves to an invalid colour, so the dialog then starts at white.
    QColor start = ColorToQColor(m_color, palette());
    if (!start.isValid())
        start = Qt::white;
    const std::optional<QColor> chosen = ShowColorDialog(window(), start);
    // The result is plain RGB: accepting the dialog on a system colour replaces it with a fixed
    // value.
    if (chosen && chosen->isValid())
        ChooseColor(QColorToColor(*chosen));
}

QMenu* TColorPicker::DropDown()
{
    if (!m_menu)
        BuildMenu();
    return m_menu;
}

void TColorPicker::BuildMenu()
{
    m_menu = new QMenu(this);
    if (!m_defaultCaption.isEmpty()) {
        QAction* action = m_menu->addAction(m_defaultCaption);
        action->setObjectName(QStringLiteral("DefaultChoice"));
        connect(action, &QAction::triggered, this, [this] { ChooseDefault(); });
        m_menu->addSeparator();
    }
    auto* grid = new QWidget(m_menu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    const QList<TColor>& colors = PaletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* swatch = new QToolButton(grid);
        swatch->setFixedSize(18, 18);
        swatch->setAutoRaise(true);
        QPixmap pixmap(12, 12);
        pixmap.fill(ColorToQColor(colors[i]));
        swatch->setIcon(QIcon(pixmap));
        const TColor color = colors[i];
        // A click on a widget inside a menu does not close it, so the menu is closed here, before
        // slots run.
        connect(swatch, &QToolButton::clicked, this, [this, color] {
            m_menu->close();
            ChooseColor(color);
        });
        // Four to a row: index 5 lands in row 1, column 1.
        layout->addWidget(swatch, i / 4, i % 4);
    }
    auto* gridAction = new QWidgetAction(m_menu);
    gridAction->setDefaultWidget(grid);
    m_menu->addAction(gridAction);
    m_menu->addSeparator();
    QAction* more = m_menu->addAction(QStringLiteral("More Colors..."));
    more->setObjectName(QStringLiteral("MoreColors"));
    connect(more, &QAction::triggered, this, [this] { ChooseMoreColors(); });
}

void TColorPicker::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    // At the minimum 36 x 20 this leaves 17 x 12, with the wider right margin for the menu arrow.
    const QRect swatch = rect().adjusted(5, 4, -14, -4);
    const QColor color = isEnabled() ? ColorToQColor(m_color, palette()) : QColor();
    if (color.isValid()) {
        painter.fillRect(swatch, color);
        painter.setPen(palette().color(QPalette::Dark));
        // A one-pixel pen draws one pixel beyond the rectangle's size, hence the -1.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    } else {
        // No colour: an empty frame, as a disabled picker shows too.
        painter.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Dark), 1,
                            Qt::DotLine));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}
