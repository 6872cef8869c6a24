/*
 * Checks the kit's animation curves: the order and limits of their durations, how closely each
 * Bézier curve follows the spring it stands for, and that the ease-out curve starts and ends
 * exactly.
 */
#include <gtest/gtest.h>

#include "app/kit/MotionCurve.hpp"

namespace sorvane {
namespace {

using std::chrono::milliseconds;

TEST(Motion, SpringsSettleInTheirOrder) {
    const milliseconds quick = motion::quick().duration;
    const milliseconds standard = motion::standard().duration;
    const milliseconds gentle = motion::gentle().duration;
    EXPECT_GT(quick, milliseconds(100));
    EXPECT_LT(quick, standard);
    EXPECT_LT(standard, gentle);
    EXPECT_LT(gentle, milliseconds(600));
    EXPECT_EQ(motion::easeOut().duration, milliseconds(300));
}

// Response and damping are written out here, so a spring retuned in the kit needs the same numbers
// in this table.
TEST(Motion, EasedCurvesFollowTheirSprings) {
    const struct {
        const char* name;
        MotionCurve curve;
        double response;
        double damping;
    } springs[] = {
        {"quick", motion::quick(), 0.18, 0.88},
        {"standard", motion::standard(), 0.32, 0.92},
        {"gentle", motion::gentle(), 0.38, 1.0},
    };
    for (const auto& s : springs) {
        const double seconds = static_cast<double>(s.curve.duration.count()) / 1000.0;
        for (int step = 1; step < 100; ++step) {
            const double t = step / 100.0;
            // The curve takes a fraction of the duration and the spring takes seconds, hence t *
            // seconds. The two may differ by 2.5 percent of the travel.
            EXPECT_NEAR(bezierProgress(s.curve.bezier, t), springPosition(t * seconds, s.response, s.damping),
                        0.025)
                << s.name << " at " << t;
        }
    }
}

TEST(Motion, BezierRunsFromStartToEnd) {
    const auto curve = motion::easeOut().bezier;
    EXPECT_NEAR(bezierProgress(curve, 0), 0, 1e-9);
    EXPECT_NEAR(bezierProgress(curve, 1), 1, 1e-9);
    EXPECT_GT(bezierProgress(curve, 0.5), 0.5); // eases out: ahead of linear
}

} // namespace
} // namespace sorvane
