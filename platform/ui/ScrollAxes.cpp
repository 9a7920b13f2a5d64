/*
 * Turns the absolute values of scroll axes into relative wheel turns. m_devices keeps the last
 * value of each axis by device; SetDevice has to come first, as the other calls ignore an unknown
 * device. Turn measures against the stored value and then replaces it, so each motion counts once.
 */
#include "platform/ui/ScrollAxes.h"

#include <cmath>

namespace {

// An increment this large counts in pixels as well (a touchpad); the wheels'
// is 1, and one driver's a fixed 15 that says nothing of pixels.
constexpr double kPixelIncrement = 15;

} // namespace

void TScrollAxes::SetDevice(std::uint16_t device, std::vector<TAxis> axes, const TValues& values)
{
    // Makes the entry if there is none, so Knows() holds even for a device without axes.
    std::vector<TState>& states = m_devices[device];
    states.clear();
    for (const TAxis& axis : axes)
        states.push_back({axis, 0, false});
    SetValues(device, values);
}

void TScrollAxes::SetValues(std::uint16_t device, const TValues& values)
{
    const auto found = m_devices.find(device);
    if (found == m_devices.end())
        return;
    for (TState& state : found->second)
        for (const auto& [number, value] : values)
            if (number == state.Axis.Number) {
                state.Value = value;
                state.Known = true;
            }
}

TScrollAxes::TTurn TScrollAxes::Turn(std::uint16_t device, const TValues& moved)
{
    TTurn turn;
    const auto found = m_devices.find(device);
    if (found == m_devices.end())
        return turn;
    for (TState& state : found->second) {
        for (const auto& [number, value] : moved) {
            if (number != state.Axis.Number)
                continue;
            // The first value seen only sets where the axis stands.
            const double delta = state.Known ? state.Value - value : 0;
            state.Value = value;
            state.Known = true;
            // An increment of 0 would be divided by below; the new value has been stored by then.
            if (delta == 0 || state.Axis.Increment == 0)
                continue;
            // From 0 to 1 at an increment of 1 the delta is -1 and the angle -120, a notch down.
            const int angle = int(delta / state.Axis.Increment * 120);
            // Exactly 15 stays without pixels. A negative increment flips the delta, so pixels and
            // angle keep the same sign.
            int pixels = 0;
            if (state.Axis.Increment > kPixelIncrement)
                pixels = int(delta);
            else if (state.Axis.Increment < -kPixelIncrement)
                pixels = int(-delta);
            if (state.Axis.Vertical) {
                // Added up, as several axes may move in one motion.
                turn.Angle.ry() += angle;
                turn.Pixels.ry() += pixels;
            } else {
                turn.Angle.rx() += angle;
                turn.Pixels.rx() += pixels;
            }
        }
    }
    return turn;
}

QPoint TScrollAxes::ButtonTurn(std::uint32_t button)
{
    switch (button) {
    case 4: return {0, 120};
    case 5: return {0, -120};
    case 6: return {120, 0};
    case 7: return {-120, 0};
    default: return {};
    }
}
