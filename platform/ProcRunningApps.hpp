#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "scanning/RunningAppsProviding.hpp"

namespace sorvane {

// The applications a user runs, read from /proc on every call. A process stands for the name of its
// executable, its kernel name ("comm") and, when a desktop launcher started it, the identifier of that
// desktop file ("org.gnome.Evolution" for ".../org.gnome.Evolution.desktop"). Rule owners are written
// with these names. Only the user's own processes count: other users' programs hold no file of this home.
class ProcRunningApps final : public RunningAppsProviding {
public:
    explicit ProcRunningApps(std::string procRoot = "/proc", uid_t user = ::getuid())
        : procRoot_(std::move(procRoot)), user_(user) {}

    [[nodiscard]] std::unordered_set<std::string> runningBundleIdentifiers() const override;

    // The user's processes that go by `identifier` under any of the names above, in any letter case.
    [[nodiscard]] std::vector<std::int32_t> processesNamed(std::string_view identifier) const;

    [[nodiscard]] const std::string& procRoot() const { return procRoot_; }
    [[nodiscard]] uid_t user() const { return user_; }

private:
    std::string procRoot_;
    uid_t user_;
};

} // namespace sorvane
