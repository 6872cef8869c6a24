#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QThread>

#include "tests/support/BusConfig.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// A message bus of our own, so that the test neither needs nor touches the system's.
class PrivateBus {
public:
    static constexpr const char* daemon = "/usr/bin/dbus-daemon";
    // How long the bus may take to come up on a loaded machine.
    static constexpr int startLimitSeconds = 30;

    // Whether dbus-daemon is installed; where it is, a bus that does not come up is a fault.
    static bool installed() { return ::access(daemon, X_OK) == 0; }

    explicit PrivateBus(const TempDir& dir) {
        socket_ = dir / "bus";
        const auto config = dir.write("bus.conf", openBusConfig("session", socket_));
        const std::string configArgument = "--config-file=" + config;
        const std::string log = dir / "bus.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            // The bus must not outlive a test run that dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (output >= 0) {
                ::dup2(output, STDOUT_FILENO);
                ::dup2(output, STDERR_FILENO);
            }
            ::execl(daemon, "dbus-daemon", configArgument.c_str(), "--nofork", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < startLimitSeconds * 100 && alive() && ::access(socket_.c_str(), F_OK) != 0; ++i)
            QThread::msleep(10);
    }
    ~PrivateBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool running() const { return pid_ > 0 && ::access(socket_.c_str(), F_OK) == 0; }
    [[nodiscard]] QString address() const { return QString::fromStdString("unix:path=" + socket_); }

    // Why the test cannot use the bus: empty when it runs.
    [[nodiscard]] std::string problem() const {
        if (running()) return {};
        if (!installed()) return "dbus-daemon is not installed";
        return "dbus-daemon did not come up within " + std::to_string(startLimitSeconds) + " s";
    }

private:
    [[nodiscard]] bool alive() const {
        siginfo_t ended{};
        return pid_ > 0 &&
               ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid == 0;
    }

    std::string socket_;
    pid_t pid_ = -1;
};

} // namespace sorvane::testing
