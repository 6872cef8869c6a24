#pragma once

// A machine for the monitor to read: a fixture /proc and /sys, an applications folder, timers that fire
// when the test says so, and a clock the test moves.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/kit/NoticeTimer.hpp"
#include "app/monitor/MonitorModel.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

class ManualTimer : public NoticeTimer {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> fire) override {
        interval_ = interval;
        fire_ = std::move(fire);
    }
    void stop() override { fire_ = nullptr; }
    void fire() {
        if (auto shot = std::exchange(fire_, nullptr)) shot();
    }
    [[nodiscard]] bool pending() const { return static_cast<bool>(fire_); }
    [[nodiscard]] std::chrono::milliseconds interval() const { return interval_; }

private:
    std::function<void()> fire_;
    std::chrono::milliseconds interval_{};
};

class MonitorMachine {
public:
    static constexpr std::int32_t ownProcess = 1;

    MonitorMachine() {
        meminfo(4'000'000, 1'000'000);
        cpu(100, 900);
    }

    // 16 GB of which the kernel could hand out all but the programs' own memory: the page cache is
    // available.
    void meminfo(std::int64_t anonKiB, std::int64_t cachedKiB) const {
        proc.write("meminfo", "MemTotal: 16000000 kB\nMemAvailable: " + std::to_string(16'000'000 - anonKiB) +
                                  " kB\nAnonPages: " + std::to_string(anonKiB) + " kB\nCached: " +
                                  std::to_string(cachedKiB) + " kB\n");
    }
    void cpu(int busy, int idle) const {
        proc.write("stat", "cpu  0 0 0 0\ncpu0 " + std::to_string(busy) + " 0 0 " + std::to_string(idle) + " 0 0 0\n");
    }
    // An application of the user with its desktop entry and one process.
    void launch(std::int32_t pid, const std::string& id, const std::string& name, std::int64_t pssKiB,
             std::uint64_t started) const {
        apps.write(id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id + " %U\n");
        const std::string dir = std::to_string(pid);
        proc.write(dir + "/stat", dir + " (" + id + ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                      std::to_string(started) + " 0 0\n");
        proc.write(dir + "/smaps_rollup", "Pss: " + std::to_string(pssKiB) + " kB\n");
        std::filesystem::create_symlink("/usr/bin/" + id, proc.path() / dir / "exe");
    }

    MonitorModel::Sources sources() {
        return MonitorModel::Sources{
            .proc = proc.path(),
            .sys = sys.path(),
            .applicationFolders = {apps.path()},
            .user = ::getuid(),
            .ownProcess = ownProcess,
            .makeTimer =
                [this] {
                    auto timer = std::make_unique<ManualTimer>();
                    timers.push_back(timer.get());
                    return timer;
                },
            .now = [this] { return now; },
        };
    }
    // The monitor makes its loop's timer first, then the one after a quit.
    ManualTimer& loopTimer() { return *timers.at(0); }
    ManualTimer& quitTimer() { return *timers.at(1); }

    TempDir proc;
    TempDir sys;
    TempDir apps;
    std::vector<ManualTimer*> timers;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

} // namespace sorvane::testing
