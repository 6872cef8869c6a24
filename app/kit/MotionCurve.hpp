#pragma once

#include <array>
#include <chrono>

namespace sorvane {

// A timing the animations of Qt Quick can run: a duration and a cubic Bézier easing from (0, 0) to (1, 1)
// given by its two inner control points.
struct MotionCurve {
    std::chrono::milliseconds duration;
    std::array<double, 4> bezier;
};

// A spring released from rest towards 1: its position after `seconds`, for the spring's response (the
// period of its undamped oscillation, in seconds) and damping fraction (1 is critically damped).
[[nodiscard]] double springPosition(double seconds, double response, double dampingFraction);
// The time after which the spring stays within `tolerance` of its target.
[[nodiscard]] std::chrono::milliseconds springSettleTime(double response, double dampingFraction,
                                                         double tolerance = 0.005);
// The eased progress at `time` (0 to 1) along the curve's Bézier.
[[nodiscard]] double bezierProgress(const std::array<double, 4>& bezier, double time);

namespace motion {
// Springs become eased curves: the spring's settle time as the duration, and a Bézier fitted to its step
// response (within 2 % of it over the whole run).
[[nodiscard]] MotionCurve quick();
[[nodiscard]] MotionCurve standard();
[[nodiscard]] MotionCurve gentle();
[[nodiscard]] MotionCurve easeOut();
} // namespace motion

} // namespace sorvane
