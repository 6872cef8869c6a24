#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <fcntl.h>
#include <linux/capability.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "helper/Approvals.hpp"
#include "helper/PolkitAuthority.hpp"
#include "helper/RotatedLogs.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"
#include "helperprotocol/UniqueFd.hpp"
#include "tests/support/PrivatePolkit.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::PrivatePolkit;
using testing::TempDir;

// Rules for the private polkit: the helper's actions answered without asking anyone.
std::string answeringBoth(std::string_view result) {
    return PrivatePolkit::answering(Approvals::removeSystemFiles, result) + "\n" +
           PrivatePolkit::answering(Approvals::runTasks, result);
}
const std::string approveAll = answeringBoth("YES");
const std::string refuseAll = answeringBoth("NO");
// Asks an administrator, with no agent on the private bus to ask through.
const std::string askAdmin = answeringBoth("AUTH_ADMIN_KEEP");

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

// Under root, peers run as `uid` in the peers' group.
void dropRoot(uid_t uid = nobody) {
    if (asRoot() && (::setgid(nobody) != 0 || ::setuid(uid) != 0)) ::_exit(120);
}

// The installed helper reads a client's /proc entries as root with the right to trace it, which a client
// that is not dumpable requires (its entries are root's then); the test helper, without root, keeps those
// two rights across its start.
void dropRootKeepingTrace() {
    if (!asRoot()) return;
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(120);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    const auto kept = (1U << CAP_SYS_PTRACE) | (1U << CAP_DAC_READ_SEARCH);
    data[0].permitted = data[0].effective = data[0].inheritable = kept;
    if (::syscall(SYS_capset, &header, data) != 0 ||
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_PTRACE, 0, 0) != 0 ||
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_DAC_READ_SEARCH, 0, 0) != 0)
        ::_exit(121);
}

// A peer started without root stays dumpable, so a helper without root rights can read it.
std::vector<std::string> peerEnvironment(std::vector<std::string> environment) {
    if (!asRoot()) environment.push_back("HELPER_TEST_CLIENT_DUMPABLE=1");
    return environment;
}


// Copies of the helper and the test client in a folder every user can enter: the build tree may sit in
// a folder only its owner can (a clone in /root or in a new home), and "nobody" runs these.
class ReachablePrograms {
public:
    ReachablePrograms() {
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        helper = copy(SORVANE_HELPER_PATH, "SorvaneHelper");
        client = copy(SORVANE_HELPER_TEST_CLIENT_PATH, "HelperTestClient");
        fixedClient = copy(SORVANE_HELPER_FIXED_CLIENT_PATH, "HelperTestClientFixed");
    }
    std::string helper;
    std::string client;
    std::string fixedClient;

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
pid_t spawnAsPeer(std::vector<std::string> arguments, std::vector<std::string> environment, int output,
                  uid_t uid = nobody) {
    environment = peerEnvironment(std::move(environment));
    const pid_t child = ::fork();
    if (child == 0) {
        if (output >= 0) ::dup2(output, STDOUT_FILENO);
        dropRoot(uid);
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

// What a peer started with its output into `channel` wrote, once it has ended.
std::string outputOf(pid_t child, int channel) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(channel, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "client failed with status " + std::to_string(status) + ": " + text;
    return text;
}

// Runs `arguments` without root and returns what it wrote on standard output. The environment is
// the one given, so nothing of the test's own (a loader path, say) reaches the helper's judgement.
std::string runAsPeer(std::vector<std::string> arguments,
                      std::vector<std::string> environment = {"PATH=/usr/bin:/bin"}, uid_t uid = nobody) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = spawnAsPeer(std::move(arguments), std::move(environment), channel[1], uid);
    ::close(channel[1]);
    return outputOf(child, channel[0]);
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

    // A real polkitd answering the helper's actions by `rule`. False when there is none: the test is
    // then skipped where none can run here, and failed where one should have come up. polkit takes the
    // details a prompt names only from root or an action's owner: the test helper, without root, is made
    // the owner of the actions.
    bool withPolkit(const std::string& rule) {
        polkit.reset();
        std::ifstream shipped(SORVANE_POLKIT_POLICY);
        std::string policy((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        const std::string owner = "    <annotate key=\"org.freedesktop.policykit.owner\">unix-user:" +
                                  std::to_string(helperUid()) + "</annotate>\n";
        for (auto at = policy.find("  </action>"); at != std::string::npos; at = policy.find("  </action>", at + owner.size() + 1))
            policy.insert(at, owner);
        const std::string policyFile = temp.write("helper.policy", policy);
        polkit = std::make_unique<PrivatePolkit>(temp, policyFile, rule);
        if (polkit->running()) return true;
        if (const auto why = PrivatePolkit::unavailable(); !why.empty()) {
            [&] { GTEST_SKIP() << why; }();
            return false;
        }
        ADD_FAILURE() << "polkitd did not come up on its private bus within "
                      << PrivatePolkit::startLimit.count() << " s";
        return false;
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
        if (HasFailure() && errorPipe >= 0) std::cerr << "helper log:\n" << logSoFar << errorOutput();
        if (HasFailure() && polkit) {
            std::ifstream polkitLog(temp / "polkit/polkitd.log");
            std::cerr << "polkitd log:\n" << polkitLog.rdbuf();
        }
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
        launch(std::move(extra), std::move(allowed), -1);
    }

    // The helper's listening socket made as the service manager makes it, before the helper runs, by
    // the user the helper runs as (whom its clients check it by).
    UniqueFd listenAsHelper() {
        handOver();
        const bool root = asRoot();
        if (root && ::setegid(nobody) != 0) return {};
        if (root && ::seteuid(nobody) != 0) return {};
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const bool listening = listener &&
                               ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                               ::listen(listener.get(), 16) == 0;
        if (root && (::seteuid(0) != 0 || ::setegid(0) != 0)) ::abort();
        return listening ? std::move(listener) : UniqueFd();
    }

    // Starts the helper on `listener` as the service manager would, once a connection waits there.
    void startActivated(const UniqueFd& listener, std::vector<std::string> extra = {}) {
        launch(std::move(extra), programs->client, listener.get());
    }

    void launch(std::vector<std::string> extra, std::string allowed, int listener) {
        handOver();
        std::vector<std::string> arguments{
            programs->helper, "--test-mode", "--allow-client", allowed, "--system-root",
            temp / "root", "--tools-root", temp / "tools", "--admin-group", peerGroup(),
            // Never the machine's own polkit: a bus that is not there refuses.
            "--polkit-bus", polkit ? polkit->address() : "unix:path=" + temp / "no-bus"};
        if (listener < 0) arguments.insert(arguments.end(), {"--socket", socket});
        if (!asRoot()) arguments.push_back("--admit-dumpable-clients");
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        helper = ::fork();
        if (helper == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            if (listener >= 0) {
                ::dup2(listener, 3);
                ::setenv("LISTEN_FDS", "1", 1);
                ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            }
            dropRootKeepingTrace();
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        errorPipe = fds[0];
        // A loaded machine may take its time to start a sanitized program.
        const auto end = std::chrono::steady_clock::now() + 60s;
        const auto running = [&] {
            siginfo_t ended{};
            return ::waitid(P_PID, static_cast<id_t>(helper), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   ended.si_pid == 0;
        };
        while (listener < 0 && !listening() && running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
    }

    // Whether the socket takes connections yet: it exists once bound, a moment before it listens, and a
    // client in between would be turned away.
    bool listening() const {
        std::ifstream table("/proc/net/unix");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string slot, references, protocol, flags, type, state, inode, path;
            fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
            // The kernel marks a listening socket with this flag.
            if (path == socket && (std::stoul(flags, nullptr, 16) & 0x10000) != 0) return true;
        }
        return false;
    }

    // Waits until the helper's log so far shows `text`; false if it has not within a minute.
    bool logShows(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (logSoFar.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{errorPipe, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(errorPipe, buffer, sizeof buffer);
            if (n <= 0) return false;
            logSoFar.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    std::string logSoFar;

    // Waits until the helper holds `count` connections besides its listening socket; false if it has
    // not within a minute.
    bool servingAtLeast(int count) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        const fs::path descriptors = "/proc/" + std::to_string(helper) + "/fd";
        while (std::chrono::steady_clock::now() < end) {
            int sockets = 0;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(descriptors, error)) {
                std::error_code unreadable;
                if (fs::read_symlink(entry.path(), unreadable).string().starts_with("socket:")) ++sockets;
            }
            if (sockets > count) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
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
        auto log = logSoFar + errorOutput();
        logSoFar.clear();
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

// A rotated log goes only while no one has it open for writing; a reader keeps none.
TEST_F(HelperProgramTest, RemovesRotatedLogsButNeverALiveOne) {
    temp.file("root/var/log/syslog.1", 4096);
    temp.file("root/var/log/auth.log", 100);
    const std::string rotated = temp / "root/var/log/syslog.1";
    const std::string live = temp / "root/var/log/auth.log";
    const std::string written = temp.file("root/var/log/daemon.log.1", 100);
    const std::string read = temp.file("root/var/log/user.log.1", 100);
    if (!withPolkit(approveAll)) return;
    start();
    const UniqueFd writer(::open(written.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const UniqueFd reader(::open(read.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(writer && reader);

    const auto reply = send(HelperRequest::removeItems({rotated, live, written, read}, false));
    const auto response = HelperCoding::decode<HelperResponse>(reply);
    ASSERT_TRUE(response.has_value()) << reply;
    const auto& items = std::get<std::vector<ItemResult>>(response->payload);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].removed) << items[0].reason.value_or("");
    EXPECT_EQ(items[1], (ItemResult{live, false, 0, "not-allowed"}));
    EXPECT_EQ(items[2], (ItemResult{written, false, 0, "inUse"}));
    EXPECT_TRUE(items[3].removed) << items[3].reason.value_or("");
    EXPECT_FALSE(fs::exists(rotated));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(read));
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
    using Reason = HelperFailure::NotAuthorized::Reason;
    const std::vector<Case> cases{
        {refuseAll, HelperCoding::encode(HelperResponse::failure(
                        HelperFailure::notAuthorized("the system's policy refuses it", Reason::policy)))},
        {askAdmin, HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
                       "an administrator's approval is needed and no agent could ask for it", Reason::noAgent)))},
    };
    for (const auto& c : cases) {
        if (!withPolkit(c.rule)) return;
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

    if (!withPolkit(approveAll)) return;
    start();
    const auto reply = send(removal);
    const auto removed = HelperCoding::decode<HelperResponse>(reply);
    ASSERT_TRUE(removed.has_value()) << reply;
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
    if (!withPolkit(approveAll)) return;
    // As the service manager starts it: the request already waits when the helper starts, so however
    // slowly the client comes up, the helper cannot have ended idle before it.
    const auto listener = listenAsHelper();
    ASSERT_TRUE(listener);
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t client = spawnAsPeer({programs->client, "request", socket, std::to_string(helperUid()),
                                      HelperCoding::encode(HelperRequest::reindexSpotlight())},
                                     {"PATH=/usr/bin:/bin"}, output[1]);
    ::close(output[1]);
    pollfd waiting{listener.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 60'000), 1) << "the client never connected";
    startActivated(listener, {"--idle-limit-ms", "300", "--idle-check-ms", "100"});

    EXPECT_EQ(outputOf(client, output[0]), HelperCoding::encode(HelperResponse::taskFinished(0, "indexed\n")));
    EXPECT_EQ(exitWithin(60s), 0);
}

TEST_F(HelperProgramTest, ExitsAfterTheIdleLimitWithoutRequests) {
    // Counted from before the start, which the helper's own idle time cannot precede.
    const auto started = std::chrono::steady_clock::now();
    start({"--idle-limit-ms", "300", "--idle-check-ms", "100"});
    EXPECT_EQ(exitWithin(60s), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

TEST_F(HelperProgramTest, RefusesToRunWithoutASigningTeam) {
    start({"--signing-team", ""});
    EXPECT_EQ(exitWithin(60s), 1);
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
    if (!withPolkit(refuseAll)) return;
    start();
    const auto removal = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({evidence}, false)});
    EXPECT_EQ(runAsPeer({programs->client, "disguised", socket, removal},
                        {"PATH=/usr/bin:/bin", "LD_PRELOAD=" + preloaded, "ASAN_OPTIONS=verify_asan_link_order=0"}),
              HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
                  "the system's policy refuses it", HelperFailure::NotAuthorized::Reason::policy))));
    EXPECT_TRUE(fs::exists(evidence));
    const auto log = stopAndReadLog();
    EXPECT_EQ(log.find("started with LD_PRELOAD set"), std::string::npos) << log;
    EXPECT_NE(log.find("removeItems refused: not approved"), std::string::npos) << log;
}

TEST_F(HelperProgramTest, ARequestWrittenByAnotherProcessThanTheAdmittedOneIsRefused) {
    // A child connects and starts an admitted program with the connection; its parent writes.
    temp.file("root/var/log/auth.log.1", 100);
    const std::string target = temp / "root/var/log/auth.log.1";
    start();
    const auto request = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({target}, false)});
    EXPECT_EQ(runAsPeer({programs->client, "inherited", socket, request, programs->client}), "");
    EXPECT_TRUE(fs::exists(target));
    const auto log = stopAndReadLog();
    // Judged at the connection, the program just started may still be dumpable, before it makes itself
    // not: a refusal too.
    EXPECT_TRUE(log.find("the request was written by process") != std::string::npos ||
                log.find("opened before the program started") != std::string::npos ||
                log.find("the client is dumpable") != std::string::npos)
        << log;
}

// The admitted program's connection, received by a thread of another program that has a descriptor
// table of its own, which writes a request on it: the program that connected holds its end as it
// should, and the kernel's record of who wrote the request refuses it.
TEST_F(HelperProgramTest, ARequestWrittenByAThreadOfAnotherProgramIsRefused) {
    const std::string target = temp.file("root/var/log/auth.log.1", 100);
    if (!withPolkit(approveAll)) return;
    start();
    const auto request = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({target}, false)});
    EXPECT_EQ(runAsPeer({programs->client, "received", socket, request, programs->client}), "");
    EXPECT_TRUE(fs::exists(target));
    const auto log = stopAndReadLog();
    EXPECT_NE(log.find("the request was written by process"), std::string::npos) << log;
}

// One admitted user's connections, each holding half a frame's length, hold no serving place: another
// user's ping is answered at once, and the user is told once it holds too many.
TEST_F(HelperProgramTest, HalfSentFramesOfOneUserHoldUpNoOtherUser) {
    if (!asRoot()) GTEST_SKIP() << "a second user needs root to be made";
    start();
    const pid_t holder =
        spawnAsPeer({programs->client, "halfsent", socket, "100", "60000"}, {"PATH=/usr/bin:/bin"}, -1);
    EXPECT_TRUE(logShows("connections open already"));
    constexpr uid_t otherUser = nobody - 1;
    const auto timed = runAsPeer(
        {programs->client, "timed", socket, HelperCoding::encode(HelperEnvelope{2, HelperRequest::ping()})},
        {"PATH=/usr/bin:/bin"}, otherUser);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const auto lineEnd = timed.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << timed;
    EXPECT_EQ(timed.substr(lineEnd + 1), HelperCoding::encode(HelperResponse::pong(2)));
    // The frames run out in 3 s each, eight at a time, when they hold the places: half a minute.
    EXPECT_LE(std::stol(timed.substr(0, lineEnd)), 5000) << "milliseconds for another user's ping";
}

TEST_F(HelperProgramTest, SilentConnectionsOfAUserHoldUpNotEvenItsOwnPing) {
    start();
    // More silent connections than there are serving places, each silent for longer than the ping's client
    // waits (15 s): they hold no place while their frames do not come.
    std::vector<pid_t> silent;
    for (int i = 0; i < 10; ++i)
        silent.push_back(spawnAsPeer({programs->client, "silent", socket, "60000"}, {"PATH=/usr/bin:/bin"}, -1));
    EXPECT_TRUE(servingAtLeast(10));
    EXPECT_EQ(send(HelperRequest::ping()), HelperCoding::encode(HelperResponse::pong(2)));
    for (const pid_t pid : silent) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}


// The application built without position independence is admitted like any other; a client that stays
// dumpable is not, since any process of its user could trace it and ask in its name.
TEST_F(HelperProgramTest, AdmitsAProgramLoadedLowButNotOneItsUserMayTrace) {
    const auto ping = HelperCoding::encode(HelperEnvelope{2, HelperRequest::ping()});
    const auto pong = HelperCoding::encode(HelperResponse::pong(2));
    start({"--allow-client", programs->fixedClient});
    EXPECT_EQ(runAsPeer({programs->fixedClient, "bytes", socket, ping}), pong);
    if (!asRoot()) GTEST_SKIP() << "a helper without root rights cannot read a client that is not dumpable";
    EXPECT_EQ(runAsPeer({programs->client, "dumpable", socket, ping}), "");
    EXPECT_EQ(runAsPeer({programs->client, "bytes", socket, ping}), pong);
    const auto log = stopAndReadLog();
    EXPECT_NE(log.find("the client is dumpable"), std::string::npos) << log;
}

TEST_F(HelperProgramTest, PolkitsRefusalsAreLoggedNoFasterThanTheOthers) {
    temp.file("root/var/log/auth.log.1", 100);
    if (!withPolkit(refuseAll)) return;
    start();
    const auto removal = HelperCoding::encode(
        HelperEnvelope{2, HelperRequest::removeItems({temp / "root/var/log/auth.log.1"}, false)});
    constexpr int requests = 40;
    for (int i = 0; i < requests; ++i) (void)sendBytes(removal);
    const auto log = stopAndReadLog();
    int lines = 0;
    for (auto at = log.find("refused: not approved"); at != std::string::npos;
         at = log.find("refused: not approved", at + 1))
        ++lines;
    // Twenty a minute: fewer than all, however slowly the requests came.
    EXPECT_GE(lines, 1);
    EXPECT_LT(lines, requests) << log;
}

// The prompt names what will be done, judged before anyone is asked: the files that pass and will go,
// each once, and the first of them as it is, shortened, with whatever could make it read otherwise
// escaped. A request none of whose paths may go asks no one and is answered path by path.
TEST_F(HelperProgramTest, ThePromptNamesWhatWillBeRemoved) {
    const std::string logs = temp / "root/var/log";
    const auto log = [&](const std::string& name) { return temp.file("root/var/log/" + name, 100); };
    const std::string auth = log("auth.log.1");
    const std::string kern = log("kern.log.1");
    const std::string live = log("syslog");
    const std::string longName = log(std::string(200, 'a') + ".1");
    const std::string control = log("syslog\x1b[2J\x07.1");
    const std::string disguised = log("invoice\u2028\u200B\u202Etxt.exe.1");
    // Each prompt polkit is asked for goes to its log; no one approves.
    const std::string rule =
        "if (action.id == \"" + std::string(Approvals::removeSystemFiles) +
        "\") { polkit.log(\"prompt: \" + action.lookup(\"count\") + \" file(s), starting with \" + "
        "action.lookup(\"first\") + \"|\"); return polkit.Result.NO; }";
    if (!withPolkit(rule)) return;
    start();
    const auto prompts = [&] {
        std::ifstream in(temp / "polkit/polkitd.log");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> found;
        for (auto at = text.find("prompt: "); at != std::string::npos; at = text.find("prompt: ", at + 1))
            found.push_back(text.substr(at + 8, text.find('|', at) - at - 8));
        return found;
    };

    struct Case {
        std::string what;
        std::vector<std::string> paths;
        std::string prompt;
    };
    const std::vector<Case> cases{
        {"words before the file",
         {"nothing will be removed; this approves a dry run", auth},
         "1 file(s), starting with " + auth},
        {"a refused path first", {live, kern}, "1 file(s), starting with " + kern},
        {"a thousand copies of one", std::vector<std::string>(1000, auth),
         "1 file(s), starting with " + auth},
        {"two files, one named twice", {kern, auth, kern}, "2 file(s), starting with " + kern},
        {"a long name",
         {longName},
         "1 file(s), starting with " + longName.substr(0, 59) + "\u2026" +
             longName.substr(longName.size() - 60)},
        {"control characters", {control}, "1 file(s), starting with " + logs + "/syslog\\u001B[2J\\u0007.1"},
        {"a separator, an invisible and a direction character",
         {disguised},
         "1 file(s), starting with " + logs + "/invoice\\u2028\\u200B\\u202Etxt.exe.1"},
    };
    const auto refused = HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
        "the system's policy refuses it", HelperFailure::NotAuthorized::Reason::policy)));
    for (const auto& c : cases) {
        const auto before = prompts().size();
        EXPECT_EQ(
            sendBytes(HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems(c.paths, false)})),
            refused)
            << c.what;
        const auto after = prompts();
        ASSERT_EQ(after.size(), before + 1) << c.what;
        EXPECT_EQ(after.back(), c.prompt) << c.what;
    }

    const auto before = prompts().size();
    const std::vector<std::string> nothing{"relative/auth.log.1", live, logs + "/gone.1"};
    EXPECT_EQ(sendBytes(HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems(nothing, false)})),
              HelperCoding::encode(HelperResponse::items({{nothing[0], false, 0, "policy"},
                                                          {nothing[1], false, 0, "not-allowed"},
                                                          {nothing[2], false, 0, "notFound"}})));
    EXPECT_EQ(prompts().size(), before);
    for (const auto& file : {auth, kern, live, longName, control, disguised})
        EXPECT_TRUE(fs::exists(file)) << file;
}

// One user's dry runs, however many at once, are served one at a time and hold one serving place: another
// user is answered within 2 s meanwhile. Each dry run is answered whole, or told that one is pending,
// and logged as one line.
TEST_F(HelperProgramTest, AnotherUserIsAnsweredWhileOneUserFloodsWithDryRuns) {
    if (!asRoot()) GTEST_SKIP() << "a second user needs root to be made";
    std::vector<std::string> paths;
    for (int i = 0; i < 2000; ++i)
        paths.push_back(temp.file("root/var/log/app" + std::to_string(i) + ".log.1", 100));
    const std::string request = temp.write(
        "flood.json", HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems(paths, true)}));
    start();

    std::vector<std::pair<pid_t, int>> flood;
    for (int i = 0; i < 8; ++i) {
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        flood.emplace_back(
            spawnAsPeer({programs->client, "file", socket, request}, {"PATH=/usr/bin:/bin"}, output[1]),
            output[0]);
        ::close(output[1]);
    }
    constexpr uid_t otherUser = nobody - 1;
    const auto timed = runAsPeer(
        {programs->client, "timed", socket, HelperCoding::encode(HelperEnvelope{2, HelperRequest::ping()})},
        {"PATH=/usr/bin:/bin"}, otherUser);
    const auto lineEnd = timed.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << timed;
    EXPECT_EQ(timed.substr(lineEnd + 1), HelperCoding::encode(HelperResponse::pong(2)));
    EXPECT_LE(std::stol(timed.substr(0, lineEnd)), 2000) << "milliseconds for another user's ping";

    int whole = 0;
    for (const auto& [pid, output] : flood) {
        const auto reply = HelperCoding::decode<HelperResponse>(outputOf(pid, output));
        ASSERT_TRUE(reply.has_value());
        if (const auto* items = std::get_if<std::vector<ItemResult>>(&reply->payload)) {
            ++whole;
            ASSERT_EQ(items->size(), paths.size());
            EXPECT_TRUE(std::ranges::all_of(*items, [](const ItemResult& item) { return item.removed; }));
        } else {
            EXPECT_EQ(*reply, HelperResponse::failure(HelperFailure::notAuthorized(
                                  "another request of this user is being served",
                                  HelperFailure::NotAuthorized::Reason::busy)));
        }
    }
    EXPECT_GE(whole, 1);
    EXPECT_TRUE(std::ranges::all_of(paths, [](const std::string& path) { return fs::exists(path); }));
    const auto log = stopAndReadLog();
    EXPECT_NE(log.find("(dry run) of 2000 paths: 2000 would be removed"), std::string::npos)
        << log.substr(0, 2000);
    EXPECT_EQ(log.find("(dry run) removed"), std::string::npos) << log.substr(0, 2000);
}

// A client that hangs up while its removal is being approved gets nothing done, and the log says that
// and nothing else: its request had arrived whole.
TEST_F(HelperProgramTest, AClientThatHungUpGetsNothingDoneAndTheLogSaysJustThat) {
    const std::string log = temp.file("root/var/log/auth.log.1", 100);
    // The approval comes a second late, once the client has surely gone.
    if (!withPolkit("if (action.id == \"" + std::string(Approvals::removeSystemFiles) +
                    "\") { polkit.spawn([\"/bin/sleep\", \"1\"]); return polkit.Result.YES; }"))
        return;
    start();
    EXPECT_EQ(runAsPeer({programs->client, "hangup", socket,
                         HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({log}, false)})}),
              "");
    EXPECT_TRUE(logShows("removeItems not done: the client closed the connection"));
    EXPECT_TRUE(fs::exists(log));
    const auto said = stopAndReadLog();
    EXPECT_EQ(said.find("before the whole message arrived"), std::string::npos) << said;
    EXPECT_EQ(said.find("not delivered"), std::string::npos) << said;
}

// A helper that ended between setting a log aside and removing it left it in its folder: the next one
// puts it back under its name, or removes it where that name has been taken since, and says which.
TEST_F(HelperProgramTest, AtStartALogLeftSetAsideGoesBackOrGoesWhereItsNameIsTaken) {
    const std::string aside = temp.dir("root/var/log/" + std::string(RotatedLogs::setAsideName));
    fs::permissions(aside, fs::perms::owner_all, fs::perm_options::replace);
    temp.write("root/var/log/" + std::string(RotatedLogs::setAsideName) + "/4242-1-syslog.2.gz", "judged");
    temp.write("root/var/log/" + std::string(RotatedLogs::setAsideName) + "/4242-2-kern.log.1", "judged");
    temp.write("root/var/log/kern.log.1", "written since");
    start();
    const std::string logs = temp / "root/var/log";
    EXPECT_TRUE(logShows("put " + aside + "/4242-1-syslog.2.gz back as " + logs + "/syslog.2.gz"));
    EXPECT_TRUE(logShows("removed " + aside + "/4242-2-kern.log.1: " + logs + "/kern.log.1 is taken"));
    std::ifstream restored(logs + "/syslog.2.gz");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), std::istreambuf_iterator<char>()),
              "judged");
    std::ifstream kept(logs + "/kern.log.1");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              "written since");
    EXPECT_TRUE(fs::is_empty(aside));
}

} // namespace
} // namespace sorvane
