#include "platform/ui/Colors.h"

#include <cmath>

#include <QGuiApplication>

namespace {

struct TSystemRow {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// System colour number -> palette role, in the numbering of TColor's low byte.
constexpr TSystemRow kSystemColors[] = {
    {QPalette::Active, QPalette::Button}, // clScrollBar
    {QPalette::Active, QPalette::Window}, // clBackground (the desktop)
    {QPalette::Active, QPalette::Highlight}, // clActiveCaption
    {QPalette::Inactive, QPalette::Button}, // clInactiveCaption
    {QPalette::Active, QPalette::Window}, // clMenu
    {QPalette::Active, QPalette::Base}, // clWindow
    {QPalette::Active, QPalette::Shadow}, // clWindowFrame
    {QPalette::Active, QPalette::WindowText}, // clMenuText
    {QPalette::Active, QPalette::Text}, // clWindowText
    {QPalette::Active, QPalette::HighlightedText}, // clCaptionText
    {QPalette::Active, QPalette::Button}, // clActiveBorder
    {QPalette::Inactive, QPalette::Button}, // clInactiveBorder
    {QPalette::Active, QPalette::Dark}, // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight}, // clHighlight
    {QPalette::Active, QPalette::HighlightedText}, // clHighlightText
    {QPalette::Active, QPalette::Button}, // clBtnFace
    {QPalette::Active, QPalette::Dark}, // clBtnShadow
    {QPalette::Disabled, QPalette::Text}, // clGrayText
    {QPalette::Active, QPalette::ButtonText}, // clBtnText
    {QPalette::Inactive, QPalette::WindowText}, // clInactiveCaptionText
    {QPalette::Active, QPalette::Light}, // clBtnHighlight
    {QPalette::Active, QPalette::Shadow}, // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight}, // cl3DLight
    {QPalette::Active, QPalette::ToolTipText}, // clInfoText
    {QPalette::Active, QPalette::ToolTipBase}, // clInfoBk
    {QPalette::Active, QPalette::Window}, // 25: no colour of its own
    {QPalette::Active, QPalette::Link}, // clHotLight
    {QPalette::Active, QPalette::Highlight}, // clGradientActiveCaption
    {QPalette::Inactive, QPalette::Highlight}, // clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight}, // clMenuHighlight
    {QPalette::Active, QPalette::Window}, // clMenuBar
};

} // namespace

QColor ColorToQColor(TColor color)
{
    return ColorToQColor(color, QGuiApplication::palette());
}

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    const std::uint32_t value = std::uint32_t(color);
    if (IsSystemColor(color)) {
        const std::uint32_t index = SystemColorIndex(color);
        if (index >= std::size(kSystemColors))
            return {};
        const TSystemRow& row = kSystemColors[index];
        return palette.color(row.Group, row.Role);
    }
    if (value & 0xFF000000u)
        return {}; // clNone, clDefault, -1 and other flagged values
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color;
    const QColor resolved = ColorToQColor(color);
    return resolved.isValid() ? QColorToColor(resolved) : color;
}

TColor QColorToColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    const QColor rgb = color.toRgb();
    return TColor(std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16));
}

QColor ReadableTextColour(const QColor& background)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) +
                             0.0722 * linear(background.blueF());
    // Contrast with white (1.05 / (L + 0.05)) against contrast with black
    // ((L + 0.05) / 0.05): equal where L is about 0.18.
    return luminance > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}
