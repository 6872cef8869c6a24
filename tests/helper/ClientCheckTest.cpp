#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helper/ClientCheck.hpp"
#include "helper/HelperOptions.hpp"
#include "core/LaunchLabel.hpp"

namespace sorvane {
namespace {

std::string ownExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

uid_t ownerOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_uid;
}

TEST(ClientCheckTest, AdmitsOnlyAnAllowedUntracedExecutableOfATrustedOwner) {
    const auto self = ownExecutable();
    const auto now = ClientCheck::bootTicks();
    EXPECT_TRUE(ClientCheck({{self}, {ownerOf(self)}}).admit(::getpid(), now).has_value());
    EXPECT_FALSE(ClientCheck({{"/usr/bin/Sorvane"}, {ownerOf(self)}}).admit(::getpid(), now).has_value());
    EXPECT_FALSE(ClientCheck({{self}, {ownerOf(self) + 1}}).admit(::getpid(), now).has_value());
    // A connection accepted before this process started cannot be this process's.
    EXPECT_FALSE(ClientCheck({{self}, {ownerOf(self)}}).admit(::getpid(), 0).has_value());
    EXPECT_FALSE(ClientCheck({{self}, {ownerOf(self)}}).admit(0, now).has_value());
}

TEST(ClientCheckTest, ReadsStartTimeAndTracerFromProcTexts) {
    const std::string stat =
        "42 (odd ) name (x)) S 1 42 42 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 987654 1000 10";
    EXPECT_EQ(ClientCheck::startTimeFrom(stat), 987654ULL);
    EXPECT_FALSE(ClientCheck::startTimeFrom("42 (short) S 1").has_value());
    EXPECT_EQ(ClientCheck::tracerFrom("Name:\tx\nState:\tS\nTracerPid:\t1234\nUid:\t0\n"), 1234);
    EXPECT_EQ(ClientCheck::tracerFrom("Name:\tx\nTracerPid:\t0\n"), 0);
    EXPECT_FALSE(ClientCheck::tracerFrom("Name:\tx\n").has_value());
}

TEST(HelperOptionsTest, TestSettingsNeedTestModeAndTestModeNeedsToRunWithoutRoot) {
    HelperOptions defaults;
    defaults.signingTeam = "TEAM";
    defaults.allowedClients = {"/usr/bin/Sorvane"};
    const auto parse = [&](std::vector<std::string_view> arguments, uid_t euid) {
        return HelperOptions::parse(arguments, euid, defaults);
    };
    EXPECT_FALSE(parse({"--test-mode"}, 0).has_value());
    EXPECT_FALSE(parse({"--system-root", "/tmp/x"}, 1000).has_value());
    EXPECT_FALSE(parse({"--allow-client", "/tmp/evil"}, 0).has_value());
    EXPECT_FALSE(parse({"--socket"}, 0).has_value());

    const auto installed = parse({"--socket", "/run/x.sock"}, 0);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->socketPath, "/run/x.sock");
    EXPECT_EQ(installed->allowedClients, std::vector<std::string>{"/usr/bin/Sorvane"});

    const auto test = parse(
        {"--test-mode", "--allow-client", "/t/exe", "--idle-limit-ms", "250", "--signing-team", ""}, 1000);
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(test->allowedClients, std::vector<std::string>{"/t/exe"});
    EXPECT_EQ(test->idleLimit, std::chrono::milliseconds(250));
    EXPECT_EQ(test->signingTeam, "");
    EXPECT_FALSE(parse({"--test-mode", "--idle-limit-ms", "-5"}, 1000).has_value());
}

TEST(LaunchLabelTest, AcceptsOnlyPlainLabels) {
    EXPECT_TRUE(isValidLabel("org.example.Agent_2-x"));
    EXPECT_TRUE(isValidLabel(std::string(200, 'a')));
    for (const std::string& label :
         {std::string(), std::string(201, 'a'), std::string(".hidden"), std::string("-flag"),
          std::string("a..b"), std::string("a b"), std::string("a/b"), std::string("caf\xC3\xA9")}) {
        EXPECT_FALSE(isValidLabel(label)) << label;
    }
}

} // namespace
} // namespace sorvane
