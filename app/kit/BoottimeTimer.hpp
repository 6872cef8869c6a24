#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

#include "app/kit/NoticeTimer.hpp"

class QSocketNotifier;

namespace sorvane {

// A timer on the clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME through a timerfd
// in the event loop), so a shot that fell due during sleep fires as soon as the machine wakes. Falls back
// to an ordinary timer where no timerfd can be made.
class BoottimeTimer : public QObject, public NoticeTimer {
    Q_OBJECT

public:
    explicit BoottimeTimer(QObject* parent = nullptr);
    ~BoottimeTimer() override;
    Q_DISABLE_COPY_MOVE(BoottimeTimer)

    void start(std::chrono::milliseconds interval, std::function<void()> fire) override;
    void stop() override;

private:
    void expired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
    std::function<void()> fire_;
};

} // namespace sorvane
