#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/kit/MotionCurve.hpp"

namespace sorvane {

// One motion token as QML animations take it: `duration` in milliseconds and `curve` for
// `easing.bezierCurve` with `easing.type: Easing.BezierSpline`.
class MotionToken : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(QVariantList curve READ curve CONSTANT)

public:
    MotionToken(MotionCurve curve, QObject* parent);

    [[nodiscard]] int duration() const { return static_cast<int>(curve_.duration.count()); }
    [[nodiscard]] QVariantList curve() const;

private:
    MotionCurve curve_;
};

// The four motion tokens: `Motion.quick` for press and hover feedback, `Motion.standard` for state changes,
// `Motion.gentle` for the area hub, `Motion.easeOut` for progress and fades. `MotionAnimation` applies them.
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(sorvane::MotionToken* quick READ quick CONSTANT)
    Q_PROPERTY(sorvane::MotionToken* standard READ standard CONSTANT)
    Q_PROPERTY(sorvane::MotionToken* gentle READ gentle CONSTANT)
    Q_PROPERTY(sorvane::MotionToken* easeOut READ easeOut CONSTANT)

public:
    explicit Motion(QObject* parent = nullptr);

    [[nodiscard]] MotionToken* quick() const { return quick_; }
    [[nodiscard]] MotionToken* standard() const { return standard_; }
    [[nodiscard]] MotionToken* gentle() const { return gentle_; }
    [[nodiscard]] MotionToken* easeOut() const { return easeOut_; }

private:
    MotionToken* quick_;
    MotionToken* standard_;
    MotionToken* gentle_;
    MotionToken* easeOut_;
};

} // namespace sorvane
