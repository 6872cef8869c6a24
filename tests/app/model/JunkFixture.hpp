#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/RuleSet.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// Three rules as rule files hold them: application caches (regenerable, preselected, left alone while
// their application runs), logs (to check first, not preselected, with a Chinese title) and developer
// files (regenerable, preselected).
inline void writeJunkRules(const TempDir& folder) {
    const auto rule = [](std::string id, std::string category, std::string root, std::string safety,
                         bool preselected) {
        return nlohmann::json{
            {"id", id},
            {"category", category},
            {"title", id + " title"},
            {"explanation", id + " explanation"},
            {"root", root},
            {"match", {{"depth", 1}, {"exclude", nlohmann::json::array()}}},
            {"safety", safety},
            {"skipIfAppRunning", category == "userCaches"},
            {"defaultSelected", preselected},
            {"requiresHelper", false},
        };
    };
    nlohmann::json logs = rule("test.logs", "userLogs", "~/logs", "reviewable", false);
    logs["localized"] = {{"zh-Hans", {{"title", "日志"}, {"explanation", "旧日志"}}}};
    const nlohmann::json file{
        {"version", 1},
        {"rules",
         {rule("test.caches", "userCaches", "~/.cache", "regenerable", true), logs,
          rule("test.dev", "developer", "~/dev-cache", "regenerable", true)}},
    };
    folder.write("10-test.json", file.dump(2));
}

// The rules validated for the home, as the application loads them.
inline RuleSet loadJunkRules(const TempDir& home, const TempDir& rulesFolder) {
    RuleSet rules = RuleSet::loadForApplication(home.str(), rulesFolder.path(),
                                                [](const std::string& line) { ADD_FAILURE() << line; });
    EXPECT_EQ(rules.rules.size(), 3U);
    return rules;
}

// What the three rules find in a fixture home; sizes are allocated sizes, in whole blocks.
struct JunkFiles {
    std::string alpha; // .cache, the largest cache
    std::string beta;  // .cache
    std::string busy;  // .cache, held by the running application "busyapp"
    std::string log;   // logs
    std::string build; // dev-cache
};

inline JunkFiles writeJunk(const TempDir& home) {
    home.file(".cache/alpha/data.bin", 20'000);
    home.file(".cache/beta/blob", 8'000);
    home.file(".cache/busyapp/state", 4'000);
    home.file("logs/old.log", 6'000);
    home.file("dev-cache/build/out.o", 12'000);
    return JunkFiles{
        .alpha = home / ".cache/alpha",
        .beta = home / ".cache/beta",
        .busy = home / ".cache/busyapp",
        .log = home / "logs/old.log",
        .build = home / "dev-cache/build",
    };
}

} // namespace sorvane::testing
