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
            ::execl("/usr/bin/dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 500 && pid_ > 0 && ::access(socket_.c_str(), F_OK) != 0; ++i) QThread::msleep(10);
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

private:
    std::string socket_;
    pid_t pid_ = -1;
};

} // namespace sorvane::testing
