/*
 * Tracks open work and the latest request time under one mutex, so that an idle check sees both
 * together; each `begin` needs one `finish`.
 */
#include "helper/Activity.hpp"

namespace sorvane {

void Activity::begin() {
    std::lock_guard lock(mutex_);
    ++inFlight_;
}

void Activity::stamp(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    last_ = now;
}

void Activity::finish() {
    std::lock_guard lock(mutex_);
    --inFlight_;
}

bool Activity::idleLongerThan(std::chrono::milliseconds limit, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    return inFlight_ == 0 && now - last_ > limit;
}

} // namespace sorvane
