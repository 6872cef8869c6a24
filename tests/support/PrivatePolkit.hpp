#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

#include "tests/support/BusConfig.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// The system's real polkit daemon on a system bus of the test's own, in a mount namespace where it reads
// the given action files and one rule of the test's: nothing of the machine's own policy takes part, and
// the machine's polkit is neither needed nor touched. Needs root (for the mounts); `running()` says
// whether it came up.
class PrivatePolkit {
public:
    static constexpr const char* daemon = "/usr/lib/polkit-1/polkitd";
    static constexpr const char* busDaemon = "/usr/bin/dbus-daemon";
    // How long the bus and polkitd may take to come up on a loaded machine.
    static constexpr std::chrono::seconds startLimit{30};

    // Why none can run here at all (not installed, or no root for the mounts); empty when one can, and a
    // test that then finds it not running has found a fault.
    static std::string unavailable() {
        if (::geteuid() != 0) return "a private polkitd needs root for its mounts";
        if (::access(daemon, X_OK) != 0 || ::access(busDaemon, X_OK) != 0)
            return "polkitd or dbus-daemon is not installed";
        return {};
    }

    // The body of a rule that answers `action` with `result` ("YES", "NO", "AUTH_ADMIN_KEEP", …) for anyone.
    static std::string answering(std::string_view action, std::string_view result) {
        return "if (action.id == \"" + std::string(action) + "\") return polkit.Result." + std::string(result) + ";";
    }

    // `rule` is the body of a rule function of (action, subject), e.g. one of `answering`.
    PrivatePolkit(const TempDir& dir, const std::string& policyFile, const std::string& rule) {
        if (!unavailable().empty()) return;
        dir.dir("polkit/actions");
        dir.dir("polkit/rules");
        std::ifstream policy(policyFile);
        std::stringstream text;
        text << policy.rdbuf();
        dir.write("polkit/actions/test.policy", text.str());
        dir.write("polkit/rules/10-test.rules",
                  "polkit.addRule(function(action, subject) {\n" + rule + "\n});\n");
        socket_ = dir / "polkit/bus";
        const auto config = dir.write("polkit/bus.conf", openBusConfig("system", socket_));
        const std::string configArgument = "--config-file=" + config;
        bus_ = start(dir / "polkit/bus.log",
                     [&] { ::execl(busDaemon, "dbus-daemon", configArgument.c_str(), "--nofork", nullptr); });
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        while (::access(socket_.c_str(), F_OK) != 0 && alive(bus_) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        const std::string actions = dir / "polkit/actions";
        const std::string rules = dir / "polkit/rules";
        const std::string environment = "DBUS_SYSTEM_BUS_ADDRESS=" + address();
        polkitd_ = start(dir / "polkit/polkitd.log", [&] {
            const bool mounted =
                ::unshare(CLONE_NEWNS) == 0 &&
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount(actions.c_str(), "/usr/share/polkit-1/actions", nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(rules.c_str(), "/etc/polkit-1/rules.d", nullptr, MS_BIND, nullptr) == 0 &&
                ::mount("tmpfs", "/usr/share/polkit-1/rules.d", "tmpfs", 0, nullptr) == 0;
            if (!mounted) ::_exit(126);
            // With its output kept, what the rules log reaches the test.
            char* const argv[] = {const_cast<char*>(daemon), nullptr};
            char* const envp[] = {const_cast<char*>(environment.c_str()), nullptr};
            ::execve(daemon, argv, envp);
        });
        while (!owned() && alive(polkitd_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PrivatePolkit() {
        for (const pid_t pid : {polkitd_, bus_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    PrivatePolkit(const PrivatePolkit&) = delete;
    PrivatePolkit& operator=(const PrivatePolkit&) = delete;

    [[nodiscard]] bool running() const { return polkitd_ > 0 && owned(); }
    [[nodiscard]] std::string address() const { return "unix:path=" + socket_; }

private:
    static bool alive(pid_t pid) {
        siginfo_t ended{};
        return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid == 0;
    }

    template <typename Exec> static pid_t start(const std::string& log, Exec exec) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Neither may outlive a test run that dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (output >= 0) {
                ::dup2(output, STDOUT_FILENO);
                ::dup2(output, STDERR_FILENO);
            }
            exec();
            ::_exit(127);
        }
        return pid;
    }

    // Whether polkit holds its name on the bus yet.
    [[nodiscard]] bool owned() const {
        if (socket_.empty()) return false;
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0) return false;
        int has = 0;
        sd_bus_message* reply = nullptr;
        if (sd_bus_set_address(bus, address().c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
            sd_bus_start(bus) >= 0 &&
            sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", nullptr, &reply, "s", "org.freedesktop.PolicyKit1") >= 0 &&
            sd_bus_message_read(reply, "b", &has) < 0)
            has = 0;
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
        return has != 0;
    }

    std::string socket_;
    pid_t bus_ = -1;
    pid_t polkitd_ = -1;
};

} // namespace sorvane::testing
