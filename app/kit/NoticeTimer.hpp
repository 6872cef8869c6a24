#pragma once

#include <chrono>
#include <functional>

namespace sorvane {

// A one-shot timer for `TransientNotice`; starting it again replaces the pending shot.
class NoticeTimer {
public:
    virtual ~NoticeTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

} // namespace sorvane
