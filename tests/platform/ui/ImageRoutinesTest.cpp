/*
 * Checks how font style flags are turned into bitmap names and pixmaps, and how an image from a
 * list is drawn onto a background of GlyphTransparentColor.
 */
#include "platform/ui/ImageRoutines.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <set>

TEST(ImageRoutines, FontStyleBitmapNames)
{
    struct Row { bool Bold, Italic, Underline, Highlight, Alt; const char* Name; };
    const Row rows[] = {
        {false, false, false, false, false, "FS_NORMAL"},
        {true, true, false, false, false, "FS_BOLD_ITALIC"},
        {false, false, true, true, false, "FS_UNDERLINE_HIL"},
        {true, true, true, true, false, "FS_BOLD_ITALIC_UNDERLINE_HIL"},
        {false, false, false, false, true, "ALT"},
        {true, false, false, false, true, "ALT_BOLD"},
        {false, true, true, false, true, "ALT_ITALIC_UNDERLINE"},
        {true, true, true, true, true, "ALT_BOLD_ITALIC_UNDERLINE_HIL"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FontStyleBitmapName(row.Bold, row.Italic, row.Underline, row.Highlight, row.Alt),
                  QString::fromLatin1(row.Name));
    // Each flag is one bit, so 0 to 31 covers every combination; 32 different names mean that no
    // two styles share a bitmap name.
    std::set<QString> names;
    for (int flags = 0; flags < 32; ++flags)
        names.insert(FontStyleBitmapName(flags & 1, flags & 2, flags & 4, flags & 8, flags & 16));
    EXPECT_EQ(names.size(), 32u);

    const QPixmap bold = LoadFontStyleBitmap(true, false, false, false, false);
    EXPECT_FALSE(bold.isNull());
    // Equal cache keys show that a second load gives the same pixmap data, not a fresh copy;
    // adding the highlight gives another.
    EXPECT_EQ(LoadFontStyleBitmap(true, false, false, false, false).cacheKey(), bold.cacheKey());
    EXPECT_NE(LoadFontStyleBitmap(true, false, false, true, false).cacheKey(), bold.cacheKey());
}

TEST(ImageRoutines, DrawImageToBitmap)
{
    QPixmap green(4, 4);
    green.fill(Qt::green);
    const QList<QPixmap> images{green};

    const QImage empty = DrawImageToBitmap(images, QSize(8, 8), -1);
    EXPECT_EQ(empty.format(), QImage::Format_RGB888);
    EXPECT_EQ(empty.size(), QSize(8, 8));
    EXPECT_EQ(empty.pixel(0, 0), GlyphTransparentColor);
    // The list holds one image, so index 5 is past its end and draws nothing, just like -1.
    EXPECT_EQ(DrawImageToBitmap(images, QSize(8, 8), 5).pixel(0, 0), GlyphTransparentColor);

    const QImage drawn = DrawImageToBitmap(images, QSize(8, 8), 0);
    // The 4 by 4 image is drawn unscaled at the top left: (1, 1) lies inside it, (6, 6) still
    // shows the background.
    EXPECT_EQ(drawn.pixel(1, 1), QColor(Qt::green).rgb());
    EXPECT_EQ(drawn.pixel(6, 6), GlyphTransparentColor);
}
