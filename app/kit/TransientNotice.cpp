/*
 * Each show makes the notice visible and restarts the timer at its full duration, and the timer's
 * callback hides it again.
 */
#include "app/kit/TransientNotice.hpp"

#include "app/kit/BoottimeTimer.hpp"

namespace sorvane {

TransientNotice::TransientNotice(QObject* parent)
    : TransientNotice(std::make_unique<BoottimeTimer>(), parent) {}

TransientNotice::TransientNotice(std::unique_ptr<NoticeTimer> timer, QObject* parent)
    : QObject(parent), timer_(std::move(timer)) {}

TransientNotice::~TransientNotice() = default;

void TransientNotice::show() {
    setVisible(true);
    timer_->stop();
    timer_->start(duration, [this] { setVisible(false); });
}

void TransientNotice::setVisible(bool visible) {
    // Showing an already visible notice only prolongs it, without a signal.
    if (visible == visible_) return;
    visible_ = visible;
    emit visibleChanged();
}

} // namespace sorvane
