#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/apps/UninstallModel.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/DpkgStatus.hpp"

namespace sorvane::testing {

// Records the commands it is asked to run and runs none.
class RecordingRunner final : public ProcessRunning {
public:
    std::int32_t run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        const std::scoped_lock lock(mutex_);
        std::vector<std::string> call{executable};
        call.insert(call.end(), arguments.begin(), arguments.end());
        calls_.push_back(std::move(call));
        return 0;
    }
    [[nodiscard]] std::vector<std::vector<std::string>> calls() const {
        const std::scoped_lock lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::vector<std::string>> calls_;
};

// The package manager service's side: the packages it was asked to remove, all removed unless an
// administrator refuses. dpkg below `root` records each removal, with its files gone, as the answer says,
// unless the transaction failed after it (`failsAfter`) or answered success for a removal dpkg did not make
// (`dpkgKeeps`).
class RecordingPackages final : public PackageRemoving {
public:
    std::atomic<bool> isAvailable = true;
    std::atomic<bool> refused = false;
    std::atomic<bool> failsAfter = false;
    std::atomic<bool> dpkgKeeps = false;
    std::filesystem::path root;
    bool available() const override { return isAvailable; }
    std::expected<void, Refusal> remove(const std::string& package) const override {
        const std::scoped_lock lock(mutex_);
        removed_.push_back(package);
        if (refused) return std::unexpected(Refusal{Refusal::Kind::notAuthorized});
        if (!dpkgKeeps) recordRemoval(root, package, true);
        if (failsAfter) return std::unexpected(Refusal{Refusal::Kind::failed, {}, "tidyup-plugins: post-installation script failed"});
        return {};
    }
    [[nodiscard]] std::vector<std::string> removed() const {
        const std::scoped_lock lock(mutex_);
        return removed_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::string> removed_;
};

// A home with an AppImage and a program folder, each launched by the user's own desktop entry, and the
// AppImage's leftovers: two exact ones and one that only carries its name.
class UninstallFixture : public AppModelTest {
protected:
    std::string tool;
    std::string editor;

    UninstallFixture() {
        tool = executable("Applications/Tool.AppImage", 6000);
        home.write(".local/share/applications/tool-app.desktop",
                   "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + tool + " %U\n");
        executable(".local/opt/Editor/bin/editor", 3000);
        home.write(".local/share/applications/editor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + (home / ".local/opt/Editor/bin/editor") +
                       "\n");
        editor = home / ".local/opt/Editor";
        home.file(".config/tool-app/settings.ini", 100);
        home.file(".cache/tool-app/blob", 5000);
        home.file(".config/Tool/notes", 10);
    }

    // An ELF file for an AppImage, else a shell script, of `size` bytes.
    std::string executable(const std::string& relative, std::size_t size) {
        const std::string head = relative.ends_with(".AppImage") ? std::string("\x7f" "ELF", 4) : "#!/bin/sh\n";
        const std::string path = home.write(relative, head + std::string(size - head.size(), '#'));
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    AppModel::Services withApps() {
        auto s = services();
        s.applications = AppInventory(home.str(), std::vector<std::string>{},
                                      DesktopApplications{home.str(), home / ".local/share", {}, {}, {}});
        s.runningApps = running;
        s.commandRunner = commands;
        return s;
    }

    std::unique_ptr<AppModel> scannedModel() {
        auto model = std::make_unique<AppModel>(withApps());
        EXPECT_TRUE(await(model->uninstall()->scan()));
        return model;
    }

    static bool await(QFuture<void> future) { return waitUntil([&] { return future.isFinished(); }); }

    static bool loaded(UninstallModel& uninstall, const std::string& path) {
        return waitUntil([&] { return uninstall.leftoversByApp().contains(path); });
    }

    std::shared_ptr<StaticRunningApps> running = std::make_shared<StaticRunningApps>();
    std::shared_ptr<RecordingRunner> commands = std::make_shared<RecordingRunner>();
};

} // namespace sorvane::testing
