/*
 * Checks conversion between packed colour numbers and QColor both ways, with system colours looked
 * up in a palette the test fills itself.
 */
#include "platform/ui/Colors.h"

#include <gtest/gtest.h>

TEST(Colors, RgbValuesAreBgrAndSystemColoursFollowThePalette)
{
    // The low byte is red: 0x00B1AFFE splits into blue B1, green AF and red FE.
    EXPECT_EQ(ColorToQColor(0x00B1AFFE), QColor(0xFE, 0xAF, 0xB1));
    EXPECT_EQ(QColorToColor(QColor(0xFE, 0xAF, 0xB1)), 0x00B1AFFE);
    EXPECT_EQ(ColorToQColor(clRed), QColor(Qt::red));

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 11, 12));
    EXPECT_EQ(ColorToQColor(clWindow, palette), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clWindowText, palette), QColor(4, 5, 6));
    EXPECT_EQ(ColorToQColor(clBtnFace, palette), QColor(7, 8, 9));
    EXPECT_EQ(ColorToQColor(clHighlight, palette), QColor(10, 11, 12));
    EXPECT_TRUE(IsSystemColor(clWindow));
    EXPECT_FALSE(IsSystemColor(clWhite));

    // No colour at all: nothing to paint.
    for (TColor none : {clNone, clDefault, TColor(-1), MakeColor(0xFF0000FFu)})
        EXPECT_FALSE(ColorToQColor(none, palette).isValid()) << none;
    // An invalid QColor gives clNone, which converts back to an invalid one, so "no colour"
    // survives the round trip.
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    EXPECT_EQ(ColorToRGB(clWhite), clWhite);
    EXPECT_FALSE(IsSystemColor(ColorToRGB(clWindow)));
}

// Syntax definitions write system colours as $80000000 plus the index.
TEST(Colors, BothFormsOfASystemColourResolve)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(TColor(0x80000005u), palette), ColorToQColor(clWindow, palette));
    // Two invalid colours compare equal, so the comparison above would also pass if neither form
    // resolved.
    EXPECT_TRUE(ColorToQColor(TColor(0x80000005u), palette).isValid());
    EXPECT_FALSE(ColorToQColor(clNone, palette).isValid());
    // As 0xFFFFFFFF, -1 has the top bit set too, so that bit alone must not mark a system colour.
    EXPECT_FALSE(ColorToQColor(TColor(-1), palette).isValid());
}
