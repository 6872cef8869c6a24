#pragma once

#include <string>
#include <unordered_set>
#include <utility>

#include "scanning/RunningAppsProviding.hpp"

namespace sorvane {

// A fixed set, collected just before a scan starts, so that applications starting or quitting during the
// scan do not change its report.
class StaticRunningApps final : public RunningAppsProviding {
public:
    StaticRunningApps() = default;
    explicit StaticRunningApps(std::unordered_set<std::string> ids) : ids(std::move(ids)) {}

    [[nodiscard]] std::unordered_set<std::string> runningBundleIdentifiers() const override { return ids; }

    std::unordered_set<std::string> ids;
};

} // namespace sorvane
