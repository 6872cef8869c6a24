/*
 * Exercises a trash route that tries a primary mover first and turns to an external tool when the
 * primary is refused for lack of permission. Most cases inject both halves: failingWith supplies
 * the refusal, and RecordingRunner stands in for the process launch and keeps the calls for later
 * comparison. The remaining cases use real processes and a real trash folder, with XDG_DATA_HOME
 * pointed into a temporary folder before anything is trashed.
 */
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cleanup/FinderTrash.hpp"
#include "cleanup/RealProcessRunner.hpp"
#include "tests/support/CheckedItem.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using testing::checkedItem;
using testing::TempDir;
namespace fs = std::filesystem;

// Records every run and answers a fixed status, doing `effect` first.
class RecordingRunner final : public ProcessRunning {
public:
    explicit RecordingRunner(std::int32_t status, std::function<void()> effect = {})
        : status_(status), effect_(std::move(effect)) {}

    // The interface makes run const, so the mutex and the call list are mutable. The lock is still
    // held while the effect runs, and the mutex is not recursive, so an effect must not call back
    // into this runner.
    std::int32_t run(const std::string& executable,
                     const std::vector<std::string>& arguments) const override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments});
        if (effect_) effect_();
        return status_;
    }

    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };
    // Hands out a copy taken under the lock, so the caller can compare it without holding
    // anything.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::int32_t status_;
    std::function<void()> effect_;
    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
};

// Builds a primary that ignores its item and refuses with the given errno, leaving the file
// untouched. The fixed text "refused" lets a test compare the whole error.
FinderTrash::Primary failingWith(int errorNumber) {
    return [errorNumber](const ValidatedPath&) -> std::expected<void, TrashError> {
        return std::unexpected(TrashError::system(errorNumber, "refused"));
    };
}

constexpr FinderTrash::Settling kQuick{3, 1ms};

TEST(FinderTrash, UsesTheFallbackOnlyForAPermissionRefusal) {
    TempDir tmp;
    const std::string path = tmp.write("item's \"quoted\" \\ name", "x");

    auto idle = std::make_shared<RecordingRunner>(0);
    // This primary reports success without moving anything, so the file is still there for the
    // next check.
    const FinderTrash direct([](const ValidatedPath&) -> std::expected<void, TrashError> { return {}; }, idle,
                             kQuick);
    EXPECT_TRUE(direct.trash(checkedItem(path)));
    const FinderTrash missing(failingWith(ENOENT), idle, kQuick);
    // ENOENT is not a permission refusal, so the primary's own error comes back unchanged and the
    // shared idle runner stays unused.
    EXPECT_EQ(missing.trash(checkedItem(path)).error(), TrashError::system(ENOENT, "refused"));
    EXPECT_TRUE(idle->calls().empty());

    // Both errno values must open the fallback. The effect deletes the file as the tool would,
    // which is why the file is written again at the start of each round.
    for (const int refusal : {EACCES, EPERM}) {
        auto runner = std::make_shared<RecordingRunner>(0, [&] { fs::remove(path); });
        tmp.write("item's \"quoted\" \\ name", "x");
        EXPECT_TRUE(FinderTrash(failingWith(refusal), runner, kQuick).trash(checkedItem(path)));
        // The path travels as one argument of its own after "--", so its quotes, spaces and
        // backslash need no escaping.
        const std::vector<RecordingRunner::Call> expected{{"/usr/bin/gio", {"trash", "--", path}}};
        EXPECT_EQ(runner->calls(), expected);
    }
}

TEST(FinderTrash, AFailedFallbackIsItsOwnErrorAndAnItemThatStaysIsNone) {
    TempDir tmp;
    const std::string path = tmp.write("stays.txt", "x");

    // The tool's exit status 1 becomes the error code in the fallback domain, replacing the EACCES
    // that led there. The result therefore no longer counts as a permission refusal.
    const FinderTrash failing(failingWith(EACCES), std::make_shared<RecordingRunner>(1), kQuick);
    const auto failed = failing.trash(checkedItem(path));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, TrashError::Domain::fallback);
    EXPECT_EQ(failed.error().code, 1);
    EXPECT_EQ(failed.error().description, "Finder trash fallback failed");
    EXPECT_FALSE(failed.error().isPermissionRefusal());

    // The tool answers 0 but the file stays. The exit status decides the result, so this still
    // counts as success.
    const FinderTrash unmoved(failingWith(EACCES), std::make_shared<RecordingRunner>(0), kQuick);
    EXPECT_TRUE(unmoved.trash(checkedItem(path)));
    EXPECT_TRUE(fs::exists(path));
}

TEST(RealProcessRunner, ReportsExitStatusMissingToolsAndKillsWhatOverstaysItsTime) {
    EXPECT_EQ(RealProcessRunner().run("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(RealProcessRunner().run("/bin/true", {}), 0);
    // A program that cannot be started gives -1, which no exit status of a finished process can
    // equal.
    EXPECT_EQ(RealProcessRunner().run("/nonexistent/tool", {"x"}), -1);

    const auto started = std::chrono::steady_clock::now();
    // The limit is 200 ms and the child would sleep for 30 s. Finishing in under 25 s shows the
    // child was not waited out, with plenty of room for a slow machine.
    EXPECT_NE(RealProcessRunner(200ms).run("/bin/sleep", {"30"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
}

// The whole real route: the desktop's trash tool and the shared Trash, in a data folder of the test's own.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& folder) {
        // An empty optional means the variable was unset, which differs from being set to an empty
        // text. The value is copied because setenv may invalidate the pointer from getenv.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) saved_ = saved;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        saved_ ? ::setenv("XDG_DATA_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }
    // A copy would restore the variable a second time, and possibly too early.
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST(FinderTrash, RealRoutesReachTheTrashOfTheDataFolder) {
    TempDir tmp;
    const ScopedDataHome data(tmp / "data");
    const std::string odd = tmp.write("-n 'it''s' \"q\" \\ x.txt", "x");
    const std::string plain = tmp.write("plain.txt", "y");

    EXPECT_TRUE(FinderTrash().trash(checkedItem(plain)));
    EXPECT_TRUE(fs::exists(tmp / "data/Trash/files/plain.txt"));

    // The check above needs no tool, so it has already run when the rest is skipped here.
    if (!fs::exists(std::string(FinderTrash::kFallbackTool)))
        GTEST_SKIP() << "the desktop's trash tool is not installed";
    // The tool itself, with a name that would break any command text.
    EXPECT_EQ(RealProcessRunner(FinderTrash::kFallbackTimeout)
                  .run(std::string(FinderTrash::kFallbackTool), FinderTrash::fallbackArguments(odd)),
              0);
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_TRUE(fs::exists(tmp / "data/Trash/files/-n 'it''s' \"q\" \\ x.txt"));
}

} // namespace
} // namespace sorvane
