#pragma once

// The search forms are placed in pixels, as drawn for a dialog face of 5 by
// 13 pixels a character. The dialog font here is larger (a 9-point face is 6
// by 14 and more), and texts were cut short, so every place and size grows
// with the font the application uses, never shrinks.

#include <QApplication>
#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>

struct TFormScale
{
    double Across = 1;
    double Down = 1;
};

inline TFormScale FormScale()
{
    const QFontMetrics metrics(QApplication::font());
    return {std::max(1.0, metrics.averageCharWidth() / 5.0), std::max(1.0, metrics.height() / 13.0)};
}

inline QPoint FormPoint(int x, int y)
{
    const TFormScale scale = FormScale();
    return {int(std::lround(x * scale.Across)), int(std::lround(y * scale.Down))};
}

inline QSize FormSize(int width, int height)
{
    const TFormScale scale = FormScale();
    return {int(std::lround(width * scale.Across)), int(std::lround(height * scale.Down))};
}

inline QRect FormRect(int x, int y, int width, int height)
{
    return {FormPoint(x, y), FormSize(width, height)};
}
