/*
 * Checks the notice and the timer behind it separately. The notice gets a hand-driven timer in
 * place of a real one, so its tests can fire a shot at once and read the requested interval. The
 * real timer then runs in a Qt event loop with a short interval, where a second single shot ends
 * the wait.
 */
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include "app/kit/BoottimeTimer.hpp"
#include "app/kit/TransientNotice.hpp"
#include "tests/app/kit/GuiApplication.hpp"

namespace sorvane {
namespace {

// A timer that fires when the test says so, and remembers whether a shot is pending.
class ManualTimer : public NoticeTimer {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> fire) override {
        interval_ = interval;
        fire_ = std::move(fire);
        ++starts_;
    }
    void stop() override { fire_ = nullptr; }
    void fire() {
        // Empties the slot before calling, so a callback that starts the timer again keeps its new
        // shot. With nothing pending the call does nothing.
        if (auto shot = std::exchange(fire_, nullptr)) shot();
    }
    [[nodiscard]] bool pending() const { return static_cast<bool>(fire_); }
    [[nodiscard]] std::chrono::milliseconds interval() const { return interval_; }
    [[nodiscard]] int starts() const { return starts_; }

private:
    std::function<void()> fire_;
    std::chrono::milliseconds interval_{};
    int starts_ = 0;
};

struct NoticeFixture {
    NoticeFixture() {
        auto owned = std::make_unique<ManualTimer>();
        // Ownership moves into the notice on the next line; this raw pointer stays usable as long
        // as the notice keeps the timer.
        timer = owned.get();
        notice = std::make_unique<TransientNotice>(std::move(owned), nullptr);
    }
    ManualTimer* timer;
    std::unique_ptr<TransientNotice> notice;
};

TEST(TransientNotice, ShowsForThreeSeconds) {
    NoticeFixture f;
    QSignalSpy changes(f.notice.get(), &TransientNotice::visibleChanged);
    EXPECT_FALSE(f.notice->visible());
    f.notice->show();
    EXPECT_TRUE(f.notice->visible());
    EXPECT_EQ(f.timer->interval(), std::chrono::milliseconds(3000));
    f.timer->fire();
    EXPECT_FALSE(f.notice->visible());
    // One change for appearing and one for going away.
    EXPECT_EQ(changes.count(), 2);
}

TEST(TransientNotice, ASecondShowRestartsTheTimerWithoutNotifying) {
    NoticeFixture f;
    f.notice->show();
    QSignalSpy changes(f.notice.get(), &TransientNotice::visibleChanged);
    f.notice->show();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.timer->starts(), 2);
    EXPECT_TRUE(f.notice->visible());
    // Only the second shot is pending: the first was replaced and can no longer hide the notice.
    ASSERT_TRUE(f.timer->pending());
    f.timer->fire();
    EXPECT_FALSE(f.notice->visible());
}

TEST(TransientNotice, GoesAwayQuietlyWithAShotPending) {
    auto owned = std::make_unique<ManualTimer>();
    auto notice = std::make_unique<TransientNotice>(std::move(owned), nullptr);
    notice->show();
    notice.reset(); // the timer goes with it; nothing is left to fire
    SUCCEED();
}

TEST(BoottimeTimer, FiresOnceAfterItsInterval) {
    testing::guiApplication();
    BoottimeTimer timer;
    int fired = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    timer.start(std::chrono::milliseconds(60), [&] {
        ++fired;
        loop.quit();
    });
    // Upper bound on the wait: if the timer stays silent, the loop still ends and the count of 0
    // fails the check below.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 1);
    // Allows 5 ms of slack below the requested 60 ms.
    EXPECT_GE(clock.elapsed(), 55);

    // A stopped timer stays silent.
    timer.start(std::chrono::milliseconds(20), [&] { ++fired; });
    timer.stop();
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace sorvane
