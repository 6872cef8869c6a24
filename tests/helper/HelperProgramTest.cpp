#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "helper/PolkitAuthority.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"
#include "tests/support/PrivatePolkit.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::PrivatePolkit;
using testing::TempDir;

// Rules for the private polkit: the helper's own action answered without asking anyone.
const std::string approveAll = PrivatePolkit::answering(PolkitAuthority::action, "YES");
const std::string refuseAll = PrivatePolkit::answering(PolkitAuthority::action, "NO");
// Asks an administrator, with no agent on the private bus to ask through.
const std::string askAdmin = PrivatePolkit::answering(PolkitAuthority::action, "AUTH_ADMIN_KEEP");

// The helper's test mode is refused as root, so under root both ends run as "nobody"; the client
// still passes the helper's full check, as a root-owned program of the tests.
constexpr uid_t nobody = 65534;
bool asRoot() {
    return ::geteuid() == 0;
}
uid_t helperUid() {
    return asRoot() ? nobody : ::geteuid();
}
// The peers' own group stands for the administrators' group.
std::string peerGroup() {
    return std::to_string(asRoot() ? gid_t{nobody} : ::getegid());
}

void dropRoot() {
    if (asRoot() && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(120);
}

// Copies of the helper and the test client in a folder every user can enter: the build tree may sit in
// a folder only its owner can (a clone in /root or in a new home), and "nobody" runs these.
class ReachablePrograms {
public:
    ReachablePrograms() {
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        helper = copy(SORVANE_HELPER_PATH, "SorvaneHelper");
        client = copy(SORVANE_HELPER_TEST_CLIENT_PATH, "HelperTestClient");
    }
    std::string helper;
    std::string client;

private:
    std::string copy(const fs::path& from, const std::string& name) const {
        const fs::path to = folder_.path() / name;
        fs::copy_file(from, to);
        fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
        return to.string();
    }
    TempDir folder_;
};

// Starts `arguments` without root, with only `environment`, its standard output into `output` (when
// not negative).
pid_t spawnAsPeer(std::vector<std::string> arguments, std::vector<std::string> environment, int output) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (output >= 0) ::dup2(output, STDOUT_FILENO);
        dropRoot();
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

// Runs `arguments` without root and returns what it wrote on standard output. The environment is
// the one given, so nothing of the test's own (a loader path, say) reaches the helper's judgement.
std::string runAsPeer(std::vector<std::string> arguments,
                      std::vector<std::string> environment = {"PATH=/usr/bin:/bin"}) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = spawnAsPeer(std::move(arguments), std::move(environment), channel[1]);
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "client failed with status " + std::to_string(status) + ": " + text;
    return text;
}

class HelperProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { programs = new ReachablePrograms; }
    static void TearDownTestSuite() {
        delete programs;
        programs = nullptr;
    }
    static inline ReachablePrograms* programs = nullptr;

    TempDir temp;
    std::string socket = temp / "sock/helper.sock";
    pid_t helper = -1;
    int errorPipe = -1;
    std::unique_ptr<PrivatePolkit> polkit;

    // A real polkitd answering the helper's action by `rule`; false where none can run here.
    bool withPolkit(const std::string& rule) {
        polkit.reset();
        polkit = std::make_unique<PrivatePolkit>(temp, SORVANE_POLKIT_POLICY, rule);
        return polkit->running();
    }

    void SetUp() override {
        temp.dir("sock");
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
        for (auto entry = fs::recursive_directory_iterator(temp.path());
             entry != fs::recursive_directory_iterator(); ++entry) {
            // The private polkit's files stay root's, as polkit's own are.
            if (entry->path() == temp / "polkit") {
                entry.disable_recursion_pending();
                continue;
            }
            ::lchown(entry->path().c_str(), nobody, nobody);
        }
        ::lchown(temp.path().c_str(), nobody, nobody);
    }

    void start(std::vector<std::string> extra = {}, std::string allowed = programs->client) {
        handOver();
        std::vector<std::string> arguments{
            programs->helper, "--test-mode", "--socket", socket, "--allow-client", allowed, "--system-root",
            temp / "root", "--tools-root", temp / "tools", "--admin-group", peerGroup(),
            // Never the machine's own polkit: a bus that is not there refuses.
            "--polkit-bus", polkit ? polkit->address() : "unix:path=" + temp / "no-bus"};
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

    // Everything the helper logged, once it has been stopped.
    std::string stopAndReadLog() {
        if (helper > 0) {
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
            helper = -1;
        }
        auto log = errorOutput();
        ::close(errorPipe);
        errorPipe = -1;
        // A killed helper leaves its socket behind; the next one must not be taken to be listening.
        fs::remove(socket);
        return log;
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
        return runAsPeer({programs->client, "request", socket, std::to_string(helperUid()),
                          HelperCoding::encode(request)});
    }

    // Sends raw bytes in one frame; the raw reply, or empty when the connection gave none.
    std::string sendBytes(const std::string& bytes) {
        return runAsPeer({programs->client, "bytes", socket, bytes});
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

TEST_F(HelperProgramTest, RemovesRotatedLogsButNeverALiveOne) {
    temp.file("root/var/log/syslog.1", 4096);
    temp.file("root/var/log/auth.log", 100);
    const std::string rotated = temp / "root/var/log/syslog.1";
    const std::string live = temp / "root/var/log/auth.log";
    if (!withPolkit(approveAll)) GTEST_SKIP() << "no polkitd can run here";
    start();

    const auto reply = send(HelperRequest::removeItems({rotated, live}, false));
    const auto response = HelperCoding::decode<HelperResponse>(reply);
    ASSERT_TRUE(response.has_value()) << reply;
    const auto& items = std::get<std::vector<ItemResult>>(response->payload);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].removed) << items[0].reason.value_or("");
    EXPECT_EQ(items[1], (ItemResult{live, false, 0, "not-allowed"}));
    EXPECT_FALSE(fs::exists(rotated));
    EXPECT_TRUE(fs::exists(live));
}

// The drive request over the socket, answered by the program from the tables under its system root: an
// NVMe drive behind "/" whose device is a plain file here, so the root-only device command (which no
// test can reach) fails and the answer says so; without a mount table the answer says that instead.
TEST_F(HelperProgramTest, ReadsTheDriveUnderItsSystemRootAndSaysWhyThereIsNoLog) {
    const std::string controller = "root/sys/devices/pci0000:00/0000:00:01.0/nvme/nvme0";
    temp.write(controller + "/model", "Fixture NVMe\n");
    temp.write(controller + "/nvme0n1/dev", "259:0\n");
    temp.write(controller + "/nvme0n1/nvme0n1p2/dev", "259:2\n");
    temp.write(controller + "/nvme0n1/nvme0n1p2/partition", "2\n");
    fs::create_directory_symlink("../../nvme0", temp / (controller + "/nvme0n1/device"));
    temp.dir("root/sys/dev/block");
    fs::create_directory_symlink(temp / (controller + "/nvme0n1/nvme0n1p2"),
                                 temp / "root/sys/dev/block/259:2");
    temp.write("root/proc/self/mountinfo", "21 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n");
    temp.file("root/dev/nvme0", 512);
    start();

    const std::string request = R"({"version":2,"request":{"readDriveHealth":{}}})";
    EXPECT_EQ(sendBytes(request), HelperCoding::encode(HelperResponse::failure(HelperFailure::commandFailed(
                                      "no NVMe drive behind / gave its health log"))));
    fs::remove(temp / "root/proc/self/mountinfo");
    EXPECT_EQ(sendBytes(request), HelperCoding::encode(HelperResponse::failure(
                                      HelperFailure::commandFailed("the mount table cannot be read"))));
}

// The gate: polkit decides for the process that sent the request, and only reading requests go
// without it. A refusal and an approval no one could be asked for both leave everything in place.
TEST_F(HelperProgramTest, ChangesNeedPolkitsApprovalForTheClientProcess) {
    temp.file("root/var/log/syslog.1", 4096);
    const std::string rotated = temp / "root/var/log/syslog.1";
    const auto removal = HelperRequest::removeItems({rotated}, false);
    struct Case {
        std::string rule;
        std::string answer;
    };
    const std::vector<Case> cases{
        {refuseAll, HelperCoding::encode(HelperResponse::failure(
                        HelperFailure::notAuthorized("the system's policy refuses it")))},
        {askAdmin, HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
                       "an administrator's approval is needed and no agent could ask for it")))},
    };
    for (const auto& c : cases) {
        if (!withPolkit(c.rule)) GTEST_SKIP() << "no polkitd can run here";
        start();
        EXPECT_EQ(sendBytes(HelperCoding::encode(HelperEnvelope{2, removal})), c.answer) << c.rule;
        EXPECT_EQ(sendBytes(HelperCoding::encode(HelperEnvelope{2, HelperRequest::purgeMemory()})), c.answer)
            << c.rule;
        EXPECT_EQ(send(HelperRequest::ping()), HelperCoding::encode(HelperResponse::pong(2)));
        const auto log = stopAndReadLog();
        EXPECT_NE(log.find("pid "), std::string::npos) << log;
        EXPECT_NE(log.find("removeItems refused"), std::string::npos) << log;
    }
    EXPECT_TRUE(fs::exists(rotated));

    if (!withPolkit(approveAll)) GTEST_SKIP() << "no polkitd can run here";
    start();
    const auto removed = HelperCoding::decode<HelperResponse>(send(removal));
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(std::get<std::vector<ItemResult>>(removed->payload).front().removed);
    EXPECT_FALSE(fs::exists(rotated));
    // What was done as root is logged with who asked for it.
    const auto log = stopAndReadLog();
    EXPECT_NE(log.find("uid " + std::to_string(helperUid()) + " pid "), std::string::npos) << log;
    EXPECT_NE(log.find("removeItems removed " + rotated), std::string::npos) << log;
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
    if (!withPolkit(approveAll)) GTEST_SKIP() << "no polkitd can run here";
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

// A library in a temporary folder, a copy of one every process may map, with the given mode.
std::string libraryCopy(TempDir& temp, fs::perms mode) {
    const fs::path source = "/usr/lib/x86_64-linux-gnu/libdl.so.2";
    if (!fs::exists(source)) return {};
    const auto copy = temp / "lib/libcopy.so";
    temp.dir("lib");
    fs::copy_file(source, copy);
    fs::permissions(copy, mode);
    return copy;
}

TEST_F(HelperProgramTest, RefusesPeersOutsideTheGroupOrWithForeignCode) {
    const auto ping = HelperCoding::encode(HelperEnvelope{2, HelperRequest::ping()});
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const std::string preloaded = libraryCopy(temp, readable);
    if (preloaded.empty()) GTEST_SKIP() << "no library to load here";
    const std::string writable = temp / "lib/libwritable.so";
    fs::copy_file(preloaded, writable);
    fs::permissions(writable, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    start();

    // A sanitized client would refuse to start with a library loaded before the sanitizer's runtime.
    EXPECT_EQ(runAsPeer({programs->client, "bytes", socket, ping},
                        {"PATH=/usr/bin:/bin", "LD_PRELOAD=" + preloaded, "ASAN_OPTIONS=verify_asan_link_order=0"}),
              "");
    EXPECT_EQ(runAsPeer({programs->client, "mapped", writable, socket, ping}), "");
    // The same peer without either is answered.
    EXPECT_EQ(runAsPeer({programs->client, "bytes", socket, ping}), HelperCoding::encode(HelperResponse::pong(2)));
    const auto log = stopAndReadLog();
    EXPECT_NE(log.find("started with LD_PRELOAD set"), std::string::npos) << log;
    EXPECT_NE(log.find("libwritable.so, which others may change"), std::string::npos) << log;

    // A helper whose administrators' group the peer is not in.
    start({"--admin-group", "0"});
    EXPECT_EQ(runAsPeer({programs->client, "bytes", socket, ping}), "");
    const auto refused = stopAndReadLog();
    EXPECT_NE(refused.find("neither root nor a member of the administrators' group"), std::string::npos) << refused;
}

// A preloaded library that renames its variable in the environment the check reads and keeps its code in
// anonymous memory gets past the client check, which cannot see either; polkit's refusal still holds.
TEST_F(HelperProgramTest, APeerThatHidesItsPreloadedCodeIsStillRefusedByPolkit) {
    const std::string preloaded = libraryCopy(temp, fs::perms::owner_read | fs::perms::group_read |
                                                        fs::perms::others_read);
    if (preloaded.empty()) GTEST_SKIP() << "no library to load here";
    temp.file("root/var/log/auth.log.1", 100);
    const std::string evidence = temp / "root/var/log/auth.log.1";
    if (!withPolkit(refuseAll)) GTEST_SKIP() << "no polkitd can run here";
    start();
    const auto removal = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({evidence}, false)});
    EXPECT_EQ(runAsPeer({programs->client, "disguised", socket, removal},
                        {"PATH=/usr/bin:/bin", "LD_PRELOAD=" + preloaded, "ASAN_OPTIONS=verify_asan_link_order=0"}),
              HelperCoding::encode(HelperResponse::failure(
                  HelperFailure::notAuthorized("the system's policy refuses it"))));
    EXPECT_TRUE(fs::exists(evidence));
    const auto log = stopAndReadLog();
    EXPECT_EQ(log.find("started with LD_PRELOAD set"), std::string::npos) << log;
    EXPECT_NE(log.find("removeItems refused: not approved"), std::string::npos) << log;
}

TEST_F(HelperProgramTest, ARequestWrittenByAnotherProcessThanTheAdmittedOneIsRefused) {
    // A child connects and starts an admitted program with the connection; its parent writes.
    temp.file("root/var/log/auth.log.1", 100);
    const std::string target = temp / "root/var/log/auth.log.1";
    start({"--allow-client", "/usr/bin/sleep"});
    const auto request = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({target}, false)});
    EXPECT_EQ(runAsPeer({programs->client, "inherited", socket, request, "/usr/bin/sleep"}), "");
    EXPECT_TRUE(fs::exists(target));
    const auto log = stopAndReadLog();
    EXPECT_TRUE(log.find("shared with process") != std::string::npos ||
                log.find("opened before the program started") != std::string::npos)
        << log;
}

TEST_F(HelperProgramTest, ASilentConnectionGivesItsPlaceUpWithinTheRequestDeadline) {
    start();
    // Every serving place taken by a connection that sends nothing.
    std::vector<pid_t> silent;
    for (int i = 0; i < 8; ++i)
        silent.push_back(spawnAsPeer({programs->client, "silent", socket, "20000"}, {"PATH=/usr/bin:/bin"}, -1));
    std::this_thread::sleep_for(500ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(send(HelperRequest::ping()), HelperCoding::encode(HelperResponse::pong(2)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    for (const pid_t pid : silent) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace
} // namespace sorvane
