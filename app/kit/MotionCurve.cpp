/*
 * Computes spring responses, evaluates cubic Bézier easings and builds the motion tokens. A spring
 * token measures its duration from the spring itself, while its Bézier is a constant written
 * beside the spring's parameters. Changing a response or damping therefore updates the duration
 * but not the curve, which must be fitted again.
 */
#include "app/kit/MotionCurve.hpp"

#include <cmath>
#include <numbers>

namespace sorvane {

double springPosition(double seconds, double response, double dampingFraction) {
    const double omega = 2.0 * std::numbers::pi / response;
    // At critical damping `damped` would be 0 and the division below would fail, so this case has
    // its own formula; values above 1 are treated as critical too.
    if (dampingFraction >= 1.0) return 1.0 - (1.0 + omega * seconds) * std::exp(-omega * seconds);
    const double decay = dampingFraction * omega;
    const double damped = omega * std::sqrt(1.0 - dampingFraction * dampingFraction);
    return 1.0 - std::exp(-decay * seconds) *
                     (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

std::chrono::milliseconds springSettleTime(double response, double dampingFraction, double tolerance) {
    // Millisecond steps over a generous horizon: the springs used here settle well within a second.
    long long last = 0;
    for (long long ms = 0; ms <= 5000; ++ms) {
        // Records the last sample outside the tolerance instead of stopping at the first inside,
        // as an underdamped spring can pass the target and leave the band again.
        if (std::abs(1.0 - springPosition(static_cast<double>(ms) / 1000.0, response, dampingFraction)) >
            tolerance) {
            last = ms;
        }
    }
    // A spring still outside at the final sample gives 5001.
    return std::chrono::milliseconds(last + 1);
}

double bezierProgress(const std::array<double, 4>& bezier, double time) {
    const auto [x1, y1, x2, y2] = bezier;
    const auto coordinate = [](double p1, double p2, double u) {
        const double v = 1.0 - u;
        return 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u;
    };
    // x grows with u for control points inside the unit square, so bisection finds the parameter.
    double low = 0.0;
    double high = 1.0;
    // Fifty halvings narrow the interval to about 1e-15.
    for (int i = 0; i < 50; ++i) {
        const double middle = (low + high) / 2.0;
        (coordinate(x1, x2, middle) < time ? low : high) = middle;
    }
    return coordinate(y1, y2, (low + high) / 2.0);
}

namespace motion {
namespace {
MotionCurve spring(double response, double dampingFraction, std::array<double, 4> fittedBezier) {
    return {springSettleTime(response, dampingFraction), fittedBezier};
}
} // namespace

MotionCurve quick() {
    return spring(0.18, 0.88, {0.2, 0.05, 0.3, 1.0});
}
MotionCurve standard() {
    // The last y of 1.02 carries the curve slightly past 1 just before it ends; only the x values
    // must stay within 0 to 1.
    return spring(0.32, 0.92, {0.2, 0.1, 0.25, 1.02});
}
MotionCurve gentle() {
    return spring(0.38, 1.0, {0.2, 0.1, 0.1, 1.0});
}
// The standard ease-out timing curve.
MotionCurve easeOut() {
    return {std::chrono::milliseconds(300), {0.0, 0.0, 0.58, 1.0}};
}
} // namespace motion

} // namespace sorvane
