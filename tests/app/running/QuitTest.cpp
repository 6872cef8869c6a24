// Quitting in the middle of a clean-up: the program stays until the clean-up is done and logged, and says
// why with a small window when it takes a while.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

using namespace std::chrono_literals;

// The home Trash, held shut until the test opens it: a clean-up that lasts as long as the test needs.
class GatedTrash final : public Trashing {
public:
    std::expected<void, TrashError> trash(const ValidatedPath& item, const Recheck& recheck) const override {
        entered = true;
        while (!open) std::this_thread::sleep_for(5ms);
        return real_.trash(item, recheck);
    }

    mutable std::atomic<bool> entered{false};
    std::atomic<bool> open{false};

private:
    FreedesktopTrash real_{dataHome(), ::geteuid()};
};

std::shared_ptr<GatedTrash> gate() {
    static const auto shared = std::make_shared<GatedTrash>();
    return shared;
}

class QuitTest : public RunningApp {
protected:
    QuitTest() : RunningApp(LiveWith{[](AppModel::Services& services) { services.trasher = gate(); }}) {
        std::ifstream in(logFile(), std::ios::binary);
        seededLog.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The home is shared with the other tests of this program, which count on the seeded log.
    ~QuitTest() override {
        std::filesystem::remove_all(root);
        std::ofstream(logFile(), std::ios::binary | std::ios::trunc) << seededLog;
    }
    std::string logFile() { return model().activityLog().file.string(); }

    const std::string root = runningHome() + "/.cache/quit-test";
    std::string seededLog;
};

TEST_F(QuitTest, QuittingInTheMiddleOfACleanupWaitsForItAndItsLogLine) {
    std::filesystem::create_directories(root);
    const std::string file = root + "/old.log";
    { std::ofstream(file) << "old"; }

    model().execute({CleanupItem{file, root, ByteCount{3}, CleanupItem::Mode::trash}}, "junk", std::nullopt);
    for (int i = 0; i < 500 && !gate()->entered; ++i) QTest::qWait(5);
    ASSERT_TRUE(gate()->entered);

    // The user has quit: the event loop is over and the program finishes what it started.
    QQuickWindow* finishing = nullptr;
    QTimer::singleShot(400ms, [&] {
        for (QObject* root : app->engine().rootObjects()) {
            if (root->objectName() == QStringLiteral("finishing"))
                finishing = qobject_cast<QQuickWindow*>(root);
        }
        if (finishing) {
            const QImage image = finishing->grabWindow();
            EXPECT_TRUE(image.save(
                QDir(QStringLiteral(SORVANE_SCREENSHOT_DIR)).filePath(QStringLiteral("quit-finishing.png"))));
        }
        gate()->open = true;
    });
    app->finishCleanups(50ms);

    ASSERT_NE(finishing, nullptr);
    EXPECT_FALSE(model().cleaningUp());
    EXPECT_FALSE(std::filesystem::exists(file));
    // The log is in the XDG data home, and a Linux home gets no "~/Library".
    const auto entries = ActivityLog(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())), 5'000'000).entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, "junk");
    EXPECT_EQ(entries.back().removedItems, 1);
    EXPECT_FALSE(entries.back().dryRun);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(runningHome()) / "Library"));
}

} // namespace
} // namespace sorvane::testing
