// A still window draws nothing: with motion on, each section is opened, its arrival allowed to play out,
// and then the window must render no frame while the monitor keeps sampling a machine whose figures do
// not change.

#include <atomic>
#include <chrono>

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/BoottimeTimer.hpp"
#include "app/shell/AppSection.hpp"
#include "tests/app/monitor/MonitorMachine.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

using namespace std::chrono_literals;

// The machine comes first, so the application reads it from its start. Its loop runs on real timers.
class IdleTest : public MonitorMachine, public RunningApp {
protected:
    IdleTest()
        : RunningApp({}, [this](AppModel::Services& services) {
              services.monitorSources = sources();
              services.monitorSources.makeTimer = [] { return std::make_unique<BoottimeTimer>(); };
              services.monitorSources.now = [] { return std::chrono::system_clock::now(); };
          }) {
        QObject::connect(window, &QQuickWindow::afterRendering, window, [this] { ++frames; },
                         Qt::DirectConnection);
        Appearance::of(&app->engine())->setReduceMotion(false);
    }

    // Waits until a whole `quiet` passes without a frame; false when that never happens within `limit`.
    bool settlesWithin(std::chrono::milliseconds limit, std::chrono::milliseconds quiet = 700ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const int before = frames;
            QTest::qWait(static_cast<int>(quiet.count()));
            if (frames == before) return true;
        }
        return false;
    }

    std::atomic<int> frames = 0;
};

TEST_F(IdleTest, NoSectionDrawsWhileNothingChanges) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().monitor()->loopStarted(); }, 5000));
    // The glow's one drift and the home orb's arrival are the longest motions, 16 seconds.
    ASSERT_TRUE(settlesWithin(25s)) << "the home never came to rest";
    ASSERT_GT(frames, 0) << "the window was never drawn, so no frame could be counted";

    for (const std::string_view name : EnumTraits<AppSection>::names) {
        const auto section = fromRaw<AppSection>(name);
        ASSERT_TRUE(section);
        model().setSection(*section);
        // The memory screen's list of applications comes with the loop's first tick after it shows, up to a
        // pause later: a change it draws, so the screen is still only once the list is in.
        if (*section == AppSection::memory) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return model().monitor()->topAppsListed(); }, 10000))
                << "the applications were never listed";
        }
        // A section's arrival (its fade, a glass object's one bob) is over in a few seconds.
        ASSERT_TRUE(settlesWithin(10s)) << name << " never came to rest";
        const int before = frames;
        // Longer than the monitor's pause, so at least one sample of the unchanged machine falls inside.
        QTest::qWait(3500);
        EXPECT_EQ(frames, before) << name << " drew while nothing changed";
    }
    EXPECT_GT(model().monitor()->tickCount(), 10);
}

} // namespace
} // namespace sorvane::testing
