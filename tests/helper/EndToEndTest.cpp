// The application served by the real helper, both as an installation runs them. In a private mount
// namespace the build's program stands at /usr/bin/Sorvane (an overlay over /usr/bin, so nothing of the
// machine's changes), a tmpfs is /run (marked as systemd marks it), a stand-in `systemctl` answers that
// the helper's socket unit is enabled, the helper is started as root on a socket handed over as its socket
// unit hands it over, polkit is a polkitd of the test's own, and the application runs as an unprivileged
// member of the administrators' group. Needs root (mounts, the helper as root); skipped elsewhere.

#ifdef SORVANE_APP_PATH

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "helper/Approvals.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/PrivatePolkit.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::PrivatePolkit;
using testing::TempDir;

constexpr uid_t nobody = 65534;
const std::string refuseAll = PrivatePolkit::answering(Approvals::runTasks, "NO") + "\n" +
                              PrivatePolkit::answering(Approvals::removeSystemFiles, "NO");

// What went wrong inside the namespace, handed back to the test as text.
class Findings {
public:
    explicit Findings(std::string file) : file_(std::move(file)) {}
    void add(const std::string& line) {
        std::ofstream(file_, std::ios::app) << line << '\n';
        failed_ = true;
    }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    std::string file_;
    bool failed_ = false;
};

bool bindOver(const std::string& source, const std::string& target) {
    return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

void writeProgram(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The socket as the helper's socket unit makes it: mode 0660, group the administrators'.
int listeningSocket(const std::string& path, gid_t admins) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chown(path.c_str(), 0, admins) != 0 || ::chmod(path.c_str(), 0660) != 0 || ::listen(fd, 16) != 0)
        return -1;
    return fd;
}

// The helper as systemd starts it for a connection: root, the listening socket as descriptor 3, and
// LISTEN_PID/LISTEN_FDS naming it.
pid_t startHelper(int listener, const std::string& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDERR_FILENO);
        if (listener == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(listener, 3);
        const std::string listenPid = "LISTEN_PID=" + std::to_string(::getpid());
        char* const argv[] = {const_cast<char*>(SORVANE_HELPER_PATH), nullptr};
        char* const envp[] = {const_cast<char*>(listenPid.c_str()), const_cast<char*>("LISTEN_FDS=1"),
                              const_cast<char*>("PATH=/usr/bin:/usr/sbin"), nullptr};
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    return pid;
}

// The installed program started by a member of the administrators' group, as a desktop starts it for
// them: offscreen here, with a home of its own. `traced`: this process is its tracer, as a debugger would
// be (see traceUntilExit).
pid_t startApp(const std::vector<std::string>& arguments, std::vector<std::string> environment,
               const std::string& home, gid_t admins, const std::string& log, bool traced = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        const gid_t groups[] = {admins};
        if (::setgroups(1, groups) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(120);
        if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(121);
        for (const char* entry : {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software", "PATH=/usr/bin",
                                  "QT_FORCE_STDERR_LOGGING=1"})
            environment.emplace_back(entry);
        environment.push_back("HOME=" + home);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.push_back(std::string(name) + "=" + home + "/xdg/" + name);
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus");
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        ::execve("/usr/bin/Sorvane", argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// A home for "nobody", with the XDG folders the program expects.
std::string appHome(const TempDir& temp, const std::string& name) {
    const std::string home = temp.dir(name);
    for (const char* folder : {"xdg/XDG_CONFIG_HOME", "xdg/XDG_DATA_HOME", "xdg/XDG_CACHE_HOME",
                               "xdg/XDG_RUNTIME_DIR"})
        temp.dir(name + "/" + folder);
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ::lchown(entry.path().c_str(), nobody, nobody);
    ::chown(home.c_str(), nobody, nobody);
    ::chmod((home + "/xdg/XDG_RUNTIME_DIR").c_str(), 0700);
    return home;
}

// Waits for `pid` to end within `limit`; kills it when it does not. Its exit status, or -1 when killed.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `waitFor` for a program this process traces: each stop is let go on, with the signal that stopped it
// (none for the trap of its start).
int traceUntilExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid && WIFSTOPPED(status)) {
            const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
            continue;
        }
        if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// The environment a process was started with, each entry on a line of its own.
std::string startEnvironment(pid_t pid) {
    std::string text = "\n" + readAll("/proc/" + std::to_string(pid) + "/environ");
    std::ranges::replace(text, '\0', '\n');
    return text;
}

constexpr std::int64_t cannotRun = 77;

std::int64_t runInstalled(const TempDir& temp, Findings& findings) {
    const group* admins = ::getgrnam("sudo");
    if (admins == nullptr) return cannotRun;
    const gid_t adminGroup = admins->gr_gid;

    // /usr/bin with the program, its resources beside it, and the stand-ins; all root's, in a tmpfs.
    const std::string layers = temp.dir("layers");
    if (::mount("tmpfs", layers.c_str(), "tmpfs", 0, "mode=0755") != 0) return cannotRun;
    fs::create_directories(layers + "/upper");
    fs::create_directories(layers + "/work");
    const std::string options = "lowerdir=/usr/bin,upperdir=" + layers + "/upper,workdir=" + layers + "/work";
    if (::mount("overlay", "/usr/bin", "overlay", 0, options.c_str()) != 0) return cannotRun;
    writeProgram("/usr/bin/Sorvane", "");
    fs::create_directories("/usr/bin/resources");
    if (!bindOver(SORVANE_APP_PATH, "/usr/bin/Sorvane") ||
        !bindOver(fs::path(SORVANE_APP_PATH).parent_path() / "resources", "/usr/bin/resources"))
        return cannotRun;
    writeProgram("/usr/bin/systemctl", "#!/bin/sh\n"
                                       "[ \"$1\" = show ] || exit 1\n"
                                       "printf 'LoadState=loaded\\nUnitFileState=enabled\\n'\n");
    // The purge's first command: had it run, this file would say so.
    const std::string ran = temp / "ran";
    writeProgram("/usr/bin/sync", "#!/bin/sh\necho sync >> " + ran + "\n");
    // The helper's switch: a repair at launch would go through it.
    const std::string switched = temp / "switched";
    writeProgram("/usr/bin/pkexec", "#!/bin/sh\necho \"$@\" >> " + switched + "\n");

    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) return cannotRun;
    fs::create_directories("/run/sorvane");
    fs::create_directories("/run/dbus");
    // What a system started by systemd shows, and the program looks for before it asks systemd anything.
    fs::create_directories("/run/systemd/system");

    const PrivatePolkit polkit(temp, SORVANE_POLKIT_POLICY, refuseAll);
    if (!polkit.running()) {
        if (!PrivatePolkit::unavailable().empty()) return cannotRun;
        findings.add("polkitd did not come up within 30 s:\n" + readAll(temp / "polkit/polkitd.log"));
        return 1;
    }
    fs::create_symlink(temp / "polkit/bus", "/run/dbus/system_bus_socket");

    const int listener = listeningSocket("/run/sorvane/helper.sock", adminGroup);
    if (listener < 0) return cannotRun;
    const pid_t helper = startHelper(listener, temp / "helper.log");
    const auto helperEnded = [&] {
        int status = 0;
        if (::waitpid(helper, &status, WNOHANG) != helper) return false;
        findings.add("the helper ended early, status " + std::to_string(status));
        return true;
    };

    // The program itself: its window comes up, it pings the helper and reads the drive's health
    // through it, a reading request that needs no approval.
    const std::string home = appHome(temp, "home");
    const std::string appLog = temp / "app.log";
    const pid_t app = startApp({"/usr/bin/Sorvane"}, {}, home, adminGroup, appLog);
    std::string said;
    for (int i = 0; i < 600 && said.find("drive health log") == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        said = readAll(appLog);
    }
    ::kill(app, SIGTERM);
    waitFor(app, 10s);
    if (helperEnded()) return 1;
    // This machine's root is no NVMe drive, so the helper answers with why it has no health log; a
    // refusal by the client check would end the connection instead.
    if (said.find("no drive health log: no NVMe drive") == std::string::npos)
        findings.add("the program did not get the helper's answer on drive health:\n" + said);

    // Started with a plug-in folder named, even the system's own, the program starts itself again without
    // it rather than be turned away, and keeps the rest of its environment.
    const std::string pluginsLog = temp / "plugins.log";
    const pid_t withPlugins = startApp(
        {"/usr/bin/Sorvane"}, {"QT_PLUGIN_PATH=/usr/lib/x86_64-linux-gnu/qt6/plugins", "LANG=C.UTF-8"},
        appHome(temp, "plugins-home"), adminGroup, pluginsLog);
    for (int i = 0; i < 600 && readAll(pluginsLog).find("drive health log") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    const std::string restarted = startEnvironment(withPlugins);
    ::kill(withPlugins, SIGTERM);
    waitFor(withPlugins, 10s);
    if (readAll(pluginsLog).find("no drive health log: no NVMe drive") == std::string::npos)
        findings.add("started with QT_PLUGIN_PATH, the program was not served:\n" + readAll(pluginsLog));
    if (restarted.find("QT_PLUGIN_PATH") != std::string::npos ||
        restarted.find("\nLANG=C.UTF-8\n") == std::string::npos)
        findings.add("the program's environment after its restart:\n" + restarted);

    // A change no administrator approves: the running application's own code, driven through its
    // window by the running tests' program standing in as /usr/bin/Sorvane.
    ::umount2("/usr/bin/Sorvane", 0);
    ::umount2("/usr/bin/resources", 0);
    if (!bindOver(SORVANE_SHELL_TESTS_PATH, "/usr/bin/Sorvane") ||
        !bindOver(fs::path(SORVANE_SHELL_TESTS_PATH).parent_path() / "resources", "/usr/bin/resources"))
        return cannotRun;
    const std::string shellLog = temp / "shell.log";
    const pid_t shell = startApp({"/usr/bin/Sorvane", "--gtest_filter=HelperEndToEnd.FreeingMemory*"},
                                 {"SORVANE_END_TO_END=1"}, appHome(temp, "shell-home"), adminGroup, shellLog);
    if (const int status = waitFor(shell, 120s); status != 0)
        findings.add("the application's run ended with " + std::to_string(status) + ":\n" + readAll(shellLog));
    else if (readAll(shellLog).find("[  PASSED  ] 1 test") == std::string::npos)
        findings.add("the application's run did not run its test:\n" + readAll(shellLog));

    // Under a debugger the helper turns the program away; the program says why and repairs nothing.
    const std::string tracedLog = temp / "traced.log";
    const pid_t traced = startApp(
        {"/usr/bin/Sorvane", "--gtest_filter=HelperEndToEnd.TracedProgramIsToldWhyAndNothingIsRepaired"},
        // Nor is the drive's health read then, which the program warns of, and its test would count.
        {"SORVANE_END_TO_END=1", "QT_LOGGING_RULES=health.warning=false"}, appHome(temp, "traced-home"),
        adminGroup, tracedLog, /*traced=*/true);
    if (const int status = traceUntilExit(traced, 120s); status != 0)
        findings.add("the traced run ended with " + std::to_string(status) + ":\n" + readAll(tracedLog));
    else if (readAll(tracedLog).find("[  PASSED  ] 1 test") == std::string::npos)
        findings.add("the traced run did not run its test:\n" + readAll(tracedLog));

    ::kill(helper, SIGTERM);
    waitFor(helper, 10s);
    if (fs::exists(ran)) findings.add("the helper ran the purge: " + readAll(ran));
    if (fs::exists(switched)) findings.add("the helper was switched: " + readAll(switched));
    return findings.failed() ? 1 : 0;
}

TEST(HelperEndToEnd, TheInstalledProgramIsServedAndARefusedApprovalChangesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: mounts, and the helper as root";
    TempDir temp;
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    Findings findings(temp / "findings.txt");
    const auto result = testing::inPrivateMounts([&] { return runInstalled(temp, findings); });
    if (!result || *result == cannotRun) GTEST_SKIP() << "the installed layout cannot be built here";
    EXPECT_EQ(*result, 0) << readAll(temp / "findings.txt") << "\nhelper:\n" << readAll(temp / "helper.log");
}

} // namespace
} // namespace sorvane

#endif
