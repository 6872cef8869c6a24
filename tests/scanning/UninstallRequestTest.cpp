/*
 * Checks how requested paths are matched to the installed applications they stand for. Different
 * spellings of one bundle must lead to one answer, in the order of the first request for it.
 */
#include "scanning/UninstallRequest.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

// Joins path and name, so a comparison shows which of two entries for the same bundle answered.
std::vector<std::string> paths(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.path + "=" + app.name);
    return out;
}

TEST(UninstallRequestTest, ResolvesLinksAndReturnsEachApplicationOnceInRequestOrder) {
    TempDir root;
    const std::string tool = root.dir("Applications/Tool.app");
    const std::string other = root.dir("Applications/Other.app");
    const std::string system = root.dir("Applications/Mail.app");
    std::filesystem::create_directory_symlink(tool, root / "Desktop-Tool.app");
    // A link to the parent folder gives Other.app a second path.
    std::filesystem::create_directory_symlink(root / "Applications", root / "Apps");

    const std::vector<InstalledApp> apps{
        {tool, "Tool", "org.x.tool", {}, {}},
        {other, "Other", "org.x.other", {}, {}},
        {system, "Mail", "com.apple.mail", {}, {}},
        {root / "Apps/Other.app",
         "Other again",
         "org.x.other",
         {},
         {}}, // same bundle, listed later: it answers
    };
    const std::vector<std::string> requested{
        root / "Applications/Other.app/",
        root / "Desktop-Tool.app",
        tool,
        system,
        root / "Applications/Tool.app/Contents",
        root / "Applications/Gone.app",
        root / "Applications/./Tool.app",
    };
    // Other comes first because it was requested first, with the path its entry lists and not the
    // resolved one. Tool is requested three ways and answers once. Mail, the folder inside a
    // bundle and the missing path give nothing.
    EXPECT_EQ(paths(UninstallRequest::resolve(requested, apps)),
              (std::vector<std::string>{root / "Apps/Other.app=Other again", tool + "=Tool"}));
    EXPECT_TRUE(UninstallRequest::resolve({}, apps).empty());
}

} // namespace
} // namespace sorvane
