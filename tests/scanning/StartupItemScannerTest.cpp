#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scanning/PropertyList.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "scanning/StartupItems.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Scope = StartupItem::Scope;
using Status = StartupItem::Status;
using Trust = SigningInfo::Trust;
namespace fs = std::filesystem;

// Answers from a table; anything not in it is unsigned. Records what it was asked.
class TableInspector final : public CodeSignatureInspecting {
public:
    explicit TableInspector(std::map<std::string, SigningInfo> answers = {}) : answers_(std::move(answers)) {}

    SigningInfo inspect(const std::string& path) const override {
        const std::lock_guard lock(mutex_);
        asked_.push_back(path);
        const auto found = answers_.find(path);
        return found != answers_.end() ? found->second
                                       : SigningInfo{Trust::unsigned_, std::nullopt, std::nullopt};
    }
    [[nodiscard]] std::vector<std::string> asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::map<std::string, SigningInfo> answers_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> asked_;
};

PropertyList job(PropertyList::Dictionary entries) {
    return PropertyList(std::move(entries));
}

PropertyList arguments(std::initializer_list<std::string> texts) {
    PropertyList::Array array;
    for (const auto& text : texts) array.emplace_back(text);
    return PropertyList(std::move(array));
}

class StartupItemScannerTest : public ::testing::Test {
protected:
    StartupItemScannerTest() {
        tool = temp.write("bin/tool", "#!/bin/sh\n");
        vendorDaemon = temp.write("opt/vendor/daemon", "x");
        vendorAgent = temp.write("opt/vendor/agent", "x");
        fs::create_symlink(temp / "bin/removed", temp / "bin/dangling");
    }

    std::string write(const std::string& relative, const PropertyList& plist, bool binary = false) const {
        return temp.write(relative, binary ? plist.binary() : plist.xml());
    }

    [[nodiscard]] std::vector<StartupItemScanner::Directory> folders() const {
        return {{temp / "home/Library/LaunchAgents", Scope::userAgent},
                {temp / "absent", Scope::systemAgent},
                {temp / "Library/LaunchAgents", Scope::systemAgent},
                {temp / "Library/LaunchDaemons", Scope::systemDaemon}};
    }

    TempDir temp;
    std::string tool;
    std::string vendorDaemon;
    std::string vendorAgent;
};

TEST_F(StartupItemScannerTest, ReadsJobsFromEveryFolderAndJudgesTheirPrograms) {
    const auto user = write("home/Library/LaunchAgents/com.example.agent.plist",
                            job({{"Label", "com.example.agent"},
                                 {"ProgramArguments", arguments({tool, "--daemon"})},
                                 {"Disabled", true}}));
    // No label: the file name stands in. Binary format, and "Program" wins over the arguments.
    const auto unnamed =
        write("home/Library/LaunchAgents/org.example.unnamed.plist",
              job({{"Program", tool}, {"ProgramArguments", arguments({"/elsewhere"})}}), true);
    const auto gone = write("home/Library/LaunchAgents/gone.plist",
                            job({{"Label", "gone"}, {"Program", temp / "bin/removed"}}));
    const auto dangling = write("home/Library/LaunchAgents/dangling.plist",
                                job({{"Label", "dangling"}, {"Program", temp / "bin/dangling"}}));
    const auto empty =
        write("home/Library/LaunchAgents/empty.plist",
              job({{"Label", "empty"}, {"ProgramArguments", PropertyList(PropertyList::Array{})}}));
    const auto mixed =
        write("home/Library/LaunchAgents/mixed.plist",
              job({{"Label", "mixed"},
                   {"ProgramArguments", PropertyList(PropertyList::Array{tool, std::int64_t{1}})},
                   {"Disabled", "yes"}}));
    const auto developer = write("Library/LaunchAgents/com.vendor.helper.plist",
                                 job({{"Label", "com.vendor.helper"}, {"Program", vendorAgent}}));
    const auto platform = write("Library/LaunchDaemons/org.distro.service.plist",
                                job({{"Label", "org.distro.service"}, {"Program", tool}}), true);
    const auto unsignedDaemon = write("Library/LaunchDaemons/com.vendor.daemon.plist",
                                      job({{"Label", "com.vendor.daemon"}, {"Program", vendorDaemon}}));
    // Left out: a suffix in another case, a top level that is no dictionary, bytes that are no property list.
    write("home/Library/LaunchAgents/upper.PLIST", job({{"Label", "upper"}, {"Program", tool}}));
    write("Library/LaunchDaemons/array.plist", arguments({"Label"}));
    temp.write("Library/LaunchDaemons/broken.plist", "<plist><dict><key>Label");
    temp.write("Library/LaunchDaemons/readme.txt", "not a job");

    const SigningInfo issued{Trust::appleIssued, "coreutils", std::nullopt};
    const SigningInfo developerSigned{Trust::untrusted, "vendor-tools", std::nullopt};
    const SigningInfo unsignedInfo{Trust::unsigned_, std::nullopt, std::nullopt};
    auto inspector = std::make_shared<TableInspector>(
        std::map<std::string, SigningInfo>{{tool, issued}, {vendorDaemon, developerSigned}});
    const StartupItemScanner scanner("/unused", inspector, folders());

    const std::vector<StartupItem> expected{
        {"com.vendor.daemon", unsignedDaemon, vendorDaemon, Scope::systemDaemon, developerSigned,
         Status::suspicious, false},
        {"com.vendor.helper", developer, vendorAgent, Scope::systemAgent, unsignedInfo, Status::suspicious,
         false},
        {"dangling", dangling, temp / "bin/dangling", Scope::userAgent, std::nullopt, Status::broken, false},
        {"empty", empty, std::nullopt, Scope::userAgent, std::nullopt, Status::broken, false},
        {"gone", gone, temp / "bin/removed", Scope::userAgent, std::nullopt, Status::broken, false},
        {"mixed", mixed, std::nullopt, Scope::userAgent, std::nullopt, Status::broken, false},
        {"com.example.agent", user, tool, Scope::userAgent, issued, Status::ok, true},
        {"org.distro.service", platform, tool, Scope::systemDaemon, issued, Status::ok, false},
        {"org.example.unnamed", unnamed, tool, Scope::userAgent, issued, Status::ok, false},
    };
    EXPECT_EQ(scanner.scan(), expected);
    // Missing programs are never handed to the inspector.
    for (const auto& path : inspector->asked())
        EXPECT_TRUE(path == tool || path == vendorDaemon || path == vendorAgent) << path;
}

TEST_F(StartupItemScannerTest, UserAgentIsNeverSuspiciousWhateverItsSignature) {
    write("home/Library/LaunchAgents/a.plist", job({{"Label", "a"}, {"Program", vendorDaemon}}));
    const StartupItemScanner scanner("/unused", std::make_shared<TableInspector>(), folders());
    const auto items = scanner.scan();
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].status, Status::ok);
    EXPECT_EQ(items[0].signing, (SigningInfo{Trust::unsigned_, std::nullopt, std::nullopt}));
}

TEST_F(StartupItemScannerTest, SortsByStatusThenLowerCasedLabelKeepingScanOrderOfEqualLabels) {
    // Listing order is by file name, so the files fix the scan order.
    const auto dir = std::string("Library/LaunchDaemons/");
    write(dir + "1.plist", job({{"Label", "beta"}, {"Program", tool}}));
    write(dir + "2.plist", job({{"Label", "alpha"}, {"Program", tool}}));
    write(dir + "3.plist", job({{"Label", "Alpha"}, {"Program", tool}}));
    write(dir + "4.plist", job({{"Label", "Zulu"}, {"Program", temp / "nowhere"}}));
    write(dir + "5.plist", job({{"Label", "aardvark"}, {"Program", temp / "nowhere"}}));
    write(dir + "6.plist", job({{"Label", "zeta"}, {"Program", vendorDaemon}}));
    const SigningInfo issued{Trust::appleIssued, "p", std::nullopt};
    const StartupItemScanner scanner(
        "/unused", std::make_shared<TableInspector>(std::map<std::string, SigningInfo>{{tool, issued}}),
        folders());
    std::vector<std::string> labels;
    for (const auto& item : scanner.scan()) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"zeta", "aardvark", "Zulu", "alpha", "Alpha", "beta"}));
}

// A program the scan cannot look at, or one launchd finds on its search path, may well exist: calling
// such a job broken would let the checkup remove it.
TEST_F(StartupItemScannerTest, ProgramThatCannotBeExaminedIsNotBroken) {
    const auto hidden = temp.write("private/tool", "x");
    write("home/Library/LaunchAgents/hidden.plist", job({{"Label", "hidden"}, {"Program", hidden}}));
    write("Library/LaunchDaemons/hidden.plist", job({{"Label", "hidden-daemon"}, {"Program", hidden}}));
    write("home/Library/LaunchAgents/searched.plist",
          job({{"Label", "searched"}, {"ProgramArguments", arguments({"sh", "-c", "true"})}}));
    write("home/Library/LaunchAgents/gone.plist",
          job({{"Label", "gone"}, {"Program", temp / "private/gone"}}));
    fs::permissions(temp.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // No rights at all, so the folder bites an unprivileged owner as well.
    fs::permissions(temp / "private", fs::perms::none, fs::perm_options::replace);

    const auto inspector = std::make_shared<TableInspector>();
    const StartupItemScanner scanner("/unused", inspector, folders());
    // Without rights to the folder even "gone" cannot be told apart from a hidden program.
    const auto outcome = testing::runAsNobody([&] {
        std::int64_t code = 0;
        for (const auto& item : scanner.scan()) {
            code *= 10;
            if (item.status == Status::broken) code += 1;
            if (item.status == Status::suspicious && item.signing && item.signing->trust == Trust::invalid)
                code += 2;
            if (item.status == Status::ok && item.signing && item.signing->trust == Trust::invalid) code += 3;
        }
        return code;
    });
    ASSERT_TRUE(outcome.has_value());
    // hidden-daemon (suspicious), then gone, hidden, searched (ok) by label.
    EXPECT_EQ(*outcome, 2333);
    fs::permissions(temp / "private", fs::perms::owner_all, fs::perm_options::replace);
    const auto broken = StartupItems::broken(scanner.scan());
    ASSERT_EQ(broken.size(), 1U);
    EXPECT_EQ(broken[0].label, "gone");
}

TEST(StartupItemScannerDefaultsTest, ReadsTheUsersAndTheSystemsLaunchFolders) {
    const StartupItemScanner scanner("/home/alice", std::make_shared<TableInspector>());
    EXPECT_EQ(scanner.directories, (std::vector<StartupItemScanner::Directory>{
                                       {"/home/alice/Library/LaunchAgents", Scope::userAgent},
                                       {"/Library/LaunchAgents", Scope::systemAgent},
                                       {"/Library/LaunchDaemons", Scope::systemDaemon},
                                   }));
}

TEST(StartupItemsTest, FiltersKeepListOrderAndSystemItemsNeedTheHelper) {
    const auto item = [](std::string label, Scope scope, Status status) {
        return StartupItem{label, "/p/" + label, std::nullopt, scope, std::nullopt, status, false};
    };
    const std::vector<StartupItem> items{
        item("s1", Scope::systemDaemon, Status::suspicious), item("b1", Scope::systemAgent, Status::broken),
        item("b2", Scope::userAgent, Status::broken),        item("s2", Scope::userAgent, Status::suspicious),
        item("b3", Scope::systemDaemon, Status::broken),     item("o1", Scope::userAgent, Status::ok),
    };
    const auto labels = [](const std::vector<StartupItem>& list) {
        std::vector<std::string> result;
        for (const auto& entry : list) result.push_back(entry.label);
        return result;
    };
    using Labels = std::vector<std::string>;
    EXPECT_EQ(labels(StartupItems::suspicious(items)), (Labels{"s1", "s2"}));
    EXPECT_EQ(labels(StartupItems::broken(items)), (Labels{"b1", "b2", "b3"}));
    EXPECT_EQ(labels(StartupItems::removableBroken(items, false)), (Labels{"b2"}));
    EXPECT_EQ(labels(StartupItems::removableBroken(items, true)), (Labels{"b1", "b2", "b3"}));
    EXPECT_TRUE(items[0].isSystemWide());
    EXPECT_FALSE(items[2].isSystemWide());
    EXPECT_EQ(fromRaw<Scope>("systemAgent"), Scope::systemAgent);
    EXPECT_EQ(toRaw(Scope::userAgent), "userAgent");
}

} // namespace
} // namespace sorvane
