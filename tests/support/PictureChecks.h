#pragma once

// What a user calls a broken picture on a button or menu item: nothing drawn,
// or the hollow box a font draws for a character it lacks (every such
// character gets the same box, so a row of them looks alike and says nothing).

#include <QIcon>
#include <QImage>
#include <QString>

#include <algorithm>

// Empty when the picture is fine at the given size; otherwise what is wrong.
inline QString PictureFault(const QIcon& icon, int size = 16)
{
    if (icon.isNull())
        return QStringLiteral("no picture");
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return QStringLiteral("no picture");
    const auto drawn = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 0; };

    int left = image.width(), top = image.height(), right = -1, bottom = -1, solid = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!drawn(x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (qAlpha(image.pixel(x, y)) >= 64)
                ++solid;
        }
    if (solid < 6)
        return QStringLiteral("empty");

    // A closed outline, at most two pixels thick, around nothing.
    if (right - left < 4 || bottom - top < 4)
        return {};
    for (int y = top + 2; y <= bottom - 2; ++y)
        for (int x = left + 2; x <= right - 2; ++x)
            if (drawn(x, y))
                return {};
    const auto row = [&](int y) {
        for (int x = left; x <= right; ++x)
            if (!drawn(x, y))
                return false;
        return true;
    };
    const auto column = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (!drawn(x, y))
                return false;
        return true;
    };
    if ((row(top) || row(top + 1)) && (row(bottom) || row(bottom - 1)) && (column(left) || column(left + 1)) &&
        (column(right) || column(right - 1)))
        return QStringLiteral("the box of a character the fonts lack");
    return {};
}

// Whether two icons draw the same picture at the given size.
inline bool SamePicture(const QIcon& a, const QIcon& b, int size = 16)
{
    return a.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32) ==
           b.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}
