#include "platform/ui/ScrollAxes.h"

#include <gtest/gtest.h>

// The turns a pointer's motions make, as the toolkit reads them: how far an
// axis moved since the motion before, 120 to its increment, up and left
// positive; pixels too where the increment is that of a touchpad. The first
// value seen, or one read afresh, only sets where the axis stands.
TEST(ScrollAxes, AMotionTurnsTheWheelByHowFarItsAxisMoved)
{
    constexpr std::uint16_t kWheel = 10;
    constexpr std::uint16_t kPad = 11;
    TScrollAxes axes;
    axes.SetDevice(kWheel, {{.Number = 2, .Vertical = true, .Increment = 1}, {.Number = 3, .Vertical = false, .Increment = 1}},
                   {{2, 5.0}});
    axes.SetDevice(kPad, {{.Number = 2, .Vertical = true, .Increment = 50}, {.Number = 3, .Vertical = false, .Increment = -50}},
                   {{2, 0.0}, {3, 0.0}});
    const struct {
        const char* What;
        std::uint16_t Device;
        TScrollAxes::TValues Moved;
        QPoint Angle;
        QPoint Pixels;
    } rows[] = {
        {"a notch down", kWheel, {{2, 6.0}}, {0, -120}, {}},
        {"two up at once", kWheel, {{2, 4.0}}, {0, 240}, {}},
        {"the pointer alone moved", kWheel, {{0, 300.0}, {1, 200.0}}, {}, {}},
        {"the other axis, first seen", kWheel, {{3, 9.0}}, {}, {}},
        {"the other axis, a notch right", kWheel, {{3, 10.0}}, {-120, 0}, {}},
        {"half a notch on a pad", kPad, {{2, 25.0}}, {0, -60}, {0, -25}},
        {"a pad's reversed axis", kPad, {{3, 50.0}}, {120, 0}, {50, 0}},
        {"a device not known", 12, {{2, 1.0}}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        const TScrollAxes::TTurn turn = axes.Turn(row.Device, row.Moved);
        EXPECT_EQ(turn.Angle, row.Angle);
        EXPECT_EQ(turn.Pixels, row.Pixels);
    }
    // Read afresh after the pointer was away: what moved meanwhile is no turn.
    axes.SetValues(kWheel, {{2, 40.0}});
    EXPECT_EQ(axes.Turn(kWheel, {{2, 41.0}}).Angle, QPoint(0, -120));
    axes.Forget(kWheel);
    EXPECT_FALSE(axes.Knows(kWheel));
    EXPECT_TRUE(axes.Turn(kWheel, {{2, 50.0}}).IsNull());
}

TEST(ScrollAxes, TheWheelsButtonsTurnANotchEach)
{
    EXPECT_EQ(TScrollAxes::ButtonTurn(4), QPoint(0, 120));
    EXPECT_EQ(TScrollAxes::ButtonTurn(5), QPoint(0, -120));
    EXPECT_EQ(TScrollAxes::ButtonTurn(6), QPoint(120, 0));
    EXPECT_EQ(TScrollAxes::ButtonTurn(7), QPoint(-120, 0));
    EXPECT_EQ(TScrollAxes::ButtonTurn(1), QPoint());
}
