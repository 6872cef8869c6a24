/*
 * Wraps the motion curves for QML: `Motion` creates its tokens once and owns them as children, so
 * they live as long as it does.
 */
#include "app/kit/Motion.hpp"

namespace sorvane {

MotionToken::MotionToken(MotionCurve curve, QObject* parent) : QObject(parent), curve_(curve) {}

QVariantList MotionToken::curve() const {
    const auto& [x1, y1, x2, y2] = curve_.bezier;
    // Qt's spline list ends with the end point, which for an easing is (1, 1).
    return {x1, y1, x2, y2, 1.0, 1.0};
}

Motion::Motion(QObject* parent)
    : QObject(parent), quick_(new MotionToken(motion::quick(), this)),
      standard_(new MotionToken(motion::standard(), this)), gentle_(new MotionToken(motion::gentle(), this)),
      easeOut_(new MotionToken(motion::easeOut(), this)) {}

} // namespace sorvane
