#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Category.hpp"
#include "core/FileSystem.hpp"
#include "core/SizeCalculator.hpp"
#include "rules/RuleSet.hpp"
#include "scanning/JunkReport.hpp"
#include "scanning/RunningAppsProviding.hpp"

namespace sorvane {

// The settings of one junk or privacy scan; made by its caller for one scan and dropped afterwards.
struct JunkScanner {
    // (rules finished, rules scanned)
    using Progress = std::function<void(int finished, int total)>;

    RuleSet rules; // their order is the report's order
    std::string home;
    std::shared_ptr<const FileSystem> fileSystem; // what the rules are matched through
    std::shared_ptr<const RunningAppsProviding> runningApps;
    std::unordered_set<std::string> ignored; // item ids, compared lower-cased
    bool includeHelperRules = false;
    std::set<Category> categories;

    // Never fails. Rules run concurrently on a bounded set of threads; `isCancelled` is called from them,
    // so it must be thread-safe. `progress` is called on the calling thread only, once per kept rule as it
    // finishes, cancelled or not. A cancelled scan returns the groups finished so far. Sizes are measured
    // on the real file system whatever `fileSystem` holds.
    [[nodiscard]] JunkReport scan(const CancelTest& isCancelled, const Progress& progress) const;

    // The running identifier that a candidate name stands for: equal to it, or the candidate continues it
    // after a "." ("org.app" holds "org.app.helper", not "org.apps"). `running` is already lower-cased.
    [[nodiscard]] static std::optional<std::string>
    runningOwner(std::string_view candidate, const std::unordered_set<std::string>& running);

    // The rule's owner (lower-cased) when it runs under any of its names; `running` is already lower-cased.
    [[nodiscard]] static std::optional<std::string>
    runningRuleOwner(const Rule& rule, const std::unordered_set<std::string>& running);

    // Locale-independent lower-casing for the in-use and ignore tests; a text that is not UTF-8 has only its
    // ASCII letters lowered, so that two different undecodable names never fold into one.
    [[nodiscard]] static std::string lowercased(std::string_view text);
};

} // namespace sorvane
