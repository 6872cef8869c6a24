// A browser is seen running by whichever name it was packaged under: a program called "firefox" (as
// Mozilla's own builds and archives are) holds the traces of a Firefox ESR profile in the XDG layout,
// read through the shipped rules and the real process list.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

#include "platform/ProcRunningApps.hpp"
#include "rules/RuleSet.hpp"
#include "scanning/JunkScanner.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A copy of sleep named `name`, so that /proc gives it that name, with `held` open as its descriptor 3.
class NamedProcess {
public:
    NamedProcess(const TempDir& folder, const std::string& name, const std::string& held) {
        const std::string program = folder / name;
        fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(held.c_str(), O_RDONLY);
            if (fd < 0 || ::dup2(fd, 3) < 0) ::_exit(127);
            ::execl(program.c_str(), name.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~NamedProcess() { stop(); }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    // True once /proc names the process after its program.
    [[nodiscard]] bool started(const std::string& name) const {
        for (int i = 0; i < 200; ++i) {
            const auto ids = ProcRunningApps().processesNamed(name);
            if (std::find(ids.begin(), ids.end(), pid_) != ids.end()) return true;
            ::usleep(10'000);
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

JunkReport privacyScan(const std::string& home) {
    const char* source = std::getenv("SORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    const auto rules = RuleSet::load(fs::path(source ? source : "") / "resources/SorvaneKit_Rules.bundle/rules");
    EXPECT_TRUE(rules);
    auto set = RuleSet::init(home, rules.value_or(std::vector<Rule>{}));
    EXPECT_TRUE(set) << (set ? "" : set.error().description());
    JunkScanner scanner;
    scanner.rules = set.value_or(RuleSet{});
    scanner.home = home;
    scanner.fileSystem = std::make_shared<RealFileSystem>();
    scanner.runningApps = std::make_shared<ProcRunningApps>();
    scanner.categories = {Category::privacy};
    return scanner.scan({}, {});
}

const JunkGroup* groupOf(const JunkReport& report, const std::string& id) {
    for (const JunkGroup& group : report.groups) {
        if (group.id() == id) return &group;
    }
    return nullptr;
}

TEST(BrowserInUse, AFirefoxRunningAsFirefoxHoldsTheESRProfile) {
    TempDir home;
    TempDir programs;
    const std::string profile = ".config/mozilla/firefox/k3x9q2.default-esr/";
    const std::string cookies = home.write(profile + "cookies.sqlite", std::string(4096, 'c'));
    home.write(profile + "cookies.sqlite-wal", std::string(512, 'w'));
    home.write(profile + "places.sqlite", std::string(4096, 'p'));
    home.write(".config/mozilla/firefox/profiles.ini", "[Profile0]\nPath=k3x9q2.default-esr\n");

    NamedProcess firefox(programs, "firefox", cookies);
    ASSERT_TRUE(firefox.started("firefox"));
    JunkReport report = privacyScan(home.str());
    const JunkGroup* group = groupOf(report, "privacy.firefox.xdg.cookies");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->items.size(), 2U);
    for (const JunkItem& item : group->items) EXPECT_EQ(item.inUseBy, "firefox") << item.path.text();
    EXPECT_EQ(group->availableBytes(), ByteCount::zero);

    firefox.stop();
    report = privacyScan(home.str());
    group = groupOf(report, "privacy.firefox.xdg.cookies");
    ASSERT_NE(group, nullptr);
    for (const JunkItem& item : group->items) EXPECT_FALSE(item.inUseBy) << item.path.text();
    EXPECT_GT(group->availableBytes(), ByteCount::zero);
}

} // namespace
} // namespace sorvane
