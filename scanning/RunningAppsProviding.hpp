#pragma once

#include <string>
#include <unordered_set>

namespace sorvane {

// Where a scan learns which applications run now. Identifiers come in any letter case; the scanner and
// the clean-up planner lower-case them. On Linux they are program names as /proc shows them and the
// identifiers of launched desktop files.
class RunningAppsProviding {
public:
    virtual ~RunningAppsProviding() = default;

    [[nodiscard]] virtual std::unordered_set<std::string> runningBundleIdentifiers() const = 0;
};

} // namespace sorvane
