#pragma once

// The turns of the wheel that a pointer's motions make, as the toolkit
// reads them: a pointer that turns its wheel smoothly (a touchpad, a wheel
// the input extension reports as a scroll axis) moves the value of an axis,
// and a turn is how far it moved since the motion before, 120 to a notch
// (the axis' increment); one that sends its wheel as buttons turns a notch
// at each release of button 4 to 7. The input gate keeps its own account of
// them, so that it can hold a turn back that the toolkit dropped (its window
// was blocked by the progress window of the work it waits for) and give it
// back afterwards.
//
//   TScrollAxes axes;
//   axes.SetDevice(id, {{.Number = 2, .Vertical = true, .Increment = 1}}, {{2, 0.0}});
//   QPoint turn = axes.Turn(id, {{2, 1.0}}); // (0, -120): a notch down

#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TScrollAxes
{
public:
    struct TAxis
    {
        std::uint16_t Number = 0; // the valuator's number
        bool Vertical = true;
        double Increment = 1; // how far the value moves for a notch
    };
    // A valuator moved, and its value now.
    using TValues = std::vector<std::pair<std::uint16_t, double>>;
    struct TTurn
    {
        QPoint Angle; // 120 to a notch, up and left positive
        QPoint Pixels; // where the axis counts in pixels, not notches
        bool IsNull() const { return Angle.isNull() && Pixels.isNull(); }
    };

    // The device's axes and their values now: what was known of it goes.
    void SetDevice(std::uint16_t device, std::vector<TAxis> axes, const TValues& values);
    bool Knows(std::uint16_t device) const { return m_devices.count(device) != 0; }
    void Forget(std::uint16_t device) { m_devices.erase(device); }
    // The values a device's axes have now (read afresh once the pointer has
    // been away, where they may have moved unseen).
    void SetValues(std::uint16_t device, const TValues& values);

    // The turn a motion of the device makes, from the values it moved.
    TTurn Turn(std::uint16_t device, const TValues& moved);

    // The turn of a release of a wheel button (4 to 7): nothing for another.
    static QPoint ButtonTurn(std::uint32_t button);

private:
    struct TState
    {
        TAxis Axis;
        double Value = 0;
        bool Known = false;
    };
    std::map<std::uint16_t, std::vector<TState>> m_devices;
};
