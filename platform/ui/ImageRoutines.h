#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

// The colour that stands for "transparent" in button glyphs.
inline constexpr QRgb GlyphTransparentColor = 0xFFFF00FF;

// A 24-bit picture of the given size filled with fuchsia, with the image at
// index drawn into it; a negative index (or one outside the list) only fills.
QImage DrawImageToBitmap(const QList<QPixmap>& images, QSize size, int index);

// The same picture for a button's glyph: transparent where the bitmap is
// filled, so the button's own background shows; an empty pixmap for a
// negative index (or one outside the list).
QPixmap DrawImageToGlyph(const QList<QPixmap>& images, QSize size, int index);

// The name of the font-style picture of a combination of flags:
// "FS_" and the set flags among BOLD, ITALIC, UNDERLINE, HIL joined by "_"
// ("FS_NORMAL" for none); with the alternate font "ALT" followed by "_" and the
// set flags ("ALT" alone for none).
QString FontStyleBitmapName(bool bold, bool italic, bool underline, bool highlight, bool altFont);

// The picture that shows a combination of font-style flags, painted once per
// combination and kept under its name.
QPixmap LoadFontStyleBitmap(bool bold, bool italic, bool underline, bool highlight, bool altFont);
