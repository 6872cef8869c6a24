/*
 * Runs a one-shot callback from a kernel timer watched by the event loop, or from a QTimer when
 * the kernel timer cannot be created. The constructor picks one of the two for the object's
 * lifetime, and the sign of the descriptor tells start and stop which it was. Both paths end in
 * the same expiry step.
 */
#include "app/kit/BoottimeTimer.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace sorvane {

BoottimeTimer::BoottimeTimer(QObject* parent) : QObject(parent) {
    fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Reading the count also clears the descriptor's readable state; left unread, it would
            // wake the event loop again and again.
            if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations) expired();
        });
    } else {
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        connect(&fallback_, &QTimer::timeout, this, &BoottimeTimer::expired);
    }
}

BoottimeTimer::~BoottimeTimer() {
    if (fd_ >= 0) ::close(fd_);
}

void BoottimeTimer::start(std::chrono::milliseconds interval, std::function<void()> fire) {
    fire_ = std::move(fire);
    if (fd_ < 0) {
        fallback_.start(interval);
        return;
    }
    itimerspec spec{};
    const auto ms = std::max<std::chrono::milliseconds::rep>(interval.count(), 1); // zero would disarm
    spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    // The rest below a second goes in as nanoseconds: 1500 ms is 1 s and 500,000,000 ns.
    spec.it_value.tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
    ::timerfd_settime(fd_, 0, &spec, nullptr);
}

void BoottimeTimer::stop() {
    fire_ = nullptr;
    if (fd_ < 0) {
        fallback_.stop();
        return;
    }
    const itimerspec disarm{};
    ::timerfd_settime(fd_, 0, &disarm, nullptr);
}

void BoottimeTimer::expired() {
    // Empties the member before the call, so the callback may call start again without its new
    // callback being wiped.
    if (auto fire = std::exchange(fire_, nullptr)) fire();
}

} // namespace sorvane
