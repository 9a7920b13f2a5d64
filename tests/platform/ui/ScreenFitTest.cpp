// Windows within their screen's free area: sizes made smaller to fit with
// their frame, and places moved in, title first.

#include "platform/ui/ScreenFit.h"

#include <gtest/gtest.h>

TEST(ScreenFit, SizesShrinkToTheRoomLessTheFrame)
{
    const QMargins frame(4, 30, 4, 8);
    const QRect room(0, 0, 683, 512); // 1024x768 at a scale of 150 %
    const struct
    {
        QSize Wanted;
        QSize Least;
        QSize Expected;
    } cases[] = {
        {{640, 450}, {}, {640, 450}}, // fits as it is
        {{714, 450}, {}, {675, 450}}, // too wide
        {{640, 500}, {}, {640, 474}}, // too tall with its title
        {{1172, 743}, {}, {675, 474}}, // both
        {{1172, 743}, {700, 200}, {700, 474}}, // never below what the layout needs
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeWithinRoom(c.Wanted, frame, room, c.Least), c.Expected)
            << c.Wanted.width() << "x" << c.Wanted.height();
    EXPECT_EQ(SizeWithinRoom({900, 900}, frame, QRect()), QSize(900, 900)) << "no screen: as it was";
}

TEST(ScreenFit, PlacesMoveIntoTheRoomTitleFirst)
{
    const QRect room(0, 24, 1024, 744); // a panel above
    const struct
    {
        QRect Frame;
        QPoint Expected;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100}}, // inside: stays
        {{800, 100, 500, 400}, {524, 100}}, // out on the right
        {{100, 500, 500, 400}, {100, 368}}, // out below
        {{-50, 0, 500, 400}, {0, 24}}, // title above the room
        {{11, 71, 1100, 800}, {0, 24}}, // larger than the room: its top left on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceWithinRoom(c.Frame, room), c.Expected) << c.Frame.x() << "," << c.Frame.y();
}
