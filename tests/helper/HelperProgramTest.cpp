#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "helperclient/HelperClient.hpp"
#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "tests/helperclient/ServiceSubstitute.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::TempDir;

// The helper's test mode is refused as root, so under root both ends run as "nobody"; the client
// still passes the helper's full check, as the test's own root-owned executable.
constexpr uid_t nobody = 65534;
bool asRoot() {
    return ::geteuid() == 0;
}
uid_t helperUid() {
    return asRoot() ? nobody : ::geteuid();
}

void dropRoot() {
    if (asRoot() && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(120);
    // Changing user makes a process undumpable, which hides its /proc entries from the helper; an
    // application started by its user is dumpable.
    ::prctl(PR_SET_DUMPABLE, 1);
}

std::string ownExecutable() {
    return fs::read_symlink("/proc/self/exe").string();
}

// Runs `work` in a child process without root and returns the text it produced.
std::string inPeer(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        dropRoot();
        const std::string text = work();
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(channel[1], text.data() + written, text.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

class HelperProgramTest : public ::testing::Test {
protected:
    TempDir temp;
    std::string socket = temp / "sock/helper.sock";
    pid_t helper = -1;
    int errorPipe = -1;

    void SetUp() override {
        temp.dir("sock");
        temp.dir("root/var/cache");
        temp.dir("root/var/log");
        temp.dir("tools/usr/bin");
        fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    void TearDown() override {
        if (helper > 0 && ::waitpid(helper, nullptr, WNOHANG) == 0) {
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
        }
        // The helper's own log tells why a request went unanswered.
        if (HasFailure() && errorPipe >= 0) std::cerr << "helper log:\n" << errorOutput();
        if (errorPipe >= 0) ::close(errorPipe);
    }

    // Hands the fixture tree to the user the helper runs as.
    void handOver() {
        if (!asRoot()) return;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            ::lchown(entry.path().c_str(), nobody, nobody);
        ::lchown(temp.path().c_str(), nobody, nobody);
    }

    void start(std::vector<std::string> extra = {}, std::string allowed = ownExecutable()) {
        handOver();
        std::vector<std::string> arguments{SORVANE_HELPER_PATH, "--test-mode", "--socket",      socket,
                                           "--allow-client",    allowed,       "--system-root", temp / "root",
                                           "--tools-root",      temp / "tools"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        helper = ::fork();
        if (helper == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            dropRoot();
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        errorPipe = fds[0];
        for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(10ms);
    }

    // The helper's exit status once it has ended within `limit`.
    std::optional<int> exitWithin(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(helper, &status, WNOHANG) == helper) {
                helper = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    std::string errorOutput() {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(errorPipe, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    // Sends through the application's real client; the answer as JSON, or the client's error.
    std::string send(const HelperRequest& request) {
        const std::string path = socket;
        const uid_t server = helperUid();
        return inPeer([&] {
            HelperClient::Options options;
            options.socketPath = path;
            options.serverUid = server;
            HelperClient client(std::make_shared<testing::ServiceSubstitute>(ServiceStatus::enabled),
                                options);
            const auto response = client.send(request);
            if (!response) {
                const auto* failed =
                    std::get_if<HelperClientError::ConnectionFailed>(&response.error().payload);
                return "error: " +
                       (failed ? failed->text : std::to_string(static_cast<int>(response.error().kind())));
            }
            return HelperCoding::encode(*response);
        });
    }

    // Sends raw bytes in one frame; the raw reply, or empty when the connection gave none.
    std::string sendBytes(const std::string& bytes) {
        const std::string path = socket;
        return inPeer([&] {
            const auto deadline = FramedSocket::Clock::now() + 5s;
            auto connection = FramedSocket::connect(path, deadline);
            if (!connection || !connection->writeFrame(bytes, deadline)) return std::string();
            return connection->readFrame(1 << 20, deadline).value_or(std::string());
        });
    }
};

TEST_F(HelperProgramTest, AnswersEveryRequestOnceOverTheSocket) {
    start();
    EXPECT_EQ(send(HelperRequest::ping()), HelperCoding::encode(HelperResponse::pong(2)));
    EXPECT_EQ(sendBytes(R"({"version":1,"request":{"ping":{}}})"),
              HelperCoding::encode(HelperResponse::failure(HelperFailure::versionMismatch(2, 1))));
    EXPECT_EQ(sendBytes("\xff not json"),
              HelperCoding::encode(HelperResponse::failure(HelperFailure::malformedRequest())));
    EXPECT_EQ(sendBytes(""),
              HelperCoding::encode(HelperResponse::failure(HelperFailure::malformedRequest())));
}

TEST_F(HelperProgramTest, RemovesInsideTheAllowedRootsOnly) {
    temp.file("root/var/cache/stale/data", 4096);
    temp.file("root/var/lib/state/keep", 10);
    const std::string inside = temp / "root/var/cache/stale";
    const std::string outside = temp / "root/var/lib/state";
    start();

    const auto reply = send(HelperRequest::removeItems({inside, outside}, false));
    const auto response = HelperCoding::decode<HelperResponse>(reply);
    ASSERT_TRUE(response.has_value()) << reply;
    const auto& items = std::get<std::vector<ItemResult>>(response->payload);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].removed) << items[0].reason.value_or("");
    EXPECT_EQ(items[1], (ItemResult{outside, false, 0, "not-allowed"}));
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside + "/keep"));
}

TEST_F(HelperProgramTest, RefusesAClientThatIsNotTheApplication) {
    start({}, "/usr/bin/Sorvane");
    EXPECT_TRUE(send(HelperRequest::ping()).starts_with("error: ")) << "a stranger got an answer";
    EXPECT_EQ(sendBytes(R"({"version":2,"request":{"ping":{}}})"), "");
}

TEST_F(HelperProgramTest, ExitsWhenIdleButNeverWhileARequestRuns) {
    // A re-index that outlasts the idle limit several times over.
    temp.write("tools/usr/bin/updatedb", "#!/bin/sh\nsleep 2\necho indexed\n");
    fs::permissions(temp / "tools/usr/bin/updatedb",
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    start({"--idle-limit-ms", "300", "--idle-check-ms", "100"});

    EXPECT_EQ(send(HelperRequest::reindexSpotlight()),
              HelperCoding::encode(HelperResponse::taskFinished(0, "indexed\n")));
    EXPECT_EQ(exitWithin(5s), 0);
}

TEST_F(HelperProgramTest, ExitsAfterTheIdleLimitWithoutRequests) {
    start({"--idle-limit-ms", "300", "--idle-check-ms", "100"});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(exitWithin(5s), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
}

TEST_F(HelperProgramTest, RefusesToRunWithoutASigningTeam) {
    start({"--signing-team", ""});
    EXPECT_EQ(exitWithin(5s), 1);
    EXPECT_NE(errorOutput().find("SorvaneHelper: no signing team; refusing to run"), std::string::npos);
    EXPECT_FALSE(fs::exists(socket));
}

} // namespace
} // namespace sorvane
