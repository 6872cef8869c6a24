#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace sorvane::testing {

// An X server on a display it picks itself; gone with the object.
class XServer {
public:
    // The display's name, or why there is none; `screen` is width x height x depth.
    static std::optional<XServer> start(std::string& error, const std::string& screen = "800x600x24") {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            error = "pipe failed";
            return std::nullopt;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The server must not outlive a test run that dies, as a crash under test would.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     screen.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(pipeEnds[1]);
        // The server writes its display number once it accepts clients; an end of file means it died.
        std::string number;
        char c = 0;
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], &c, 1)) == 1 || (got < 0 && errno == EINTR)) {
            if (got == 1 && c == '\n') break;
            if (got == 1) number += c;
        }
        ::close(pipeEnds[0]);
        if (number.empty()) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? "Xvfb is not installed (Debian package xvfb; scripts/bootstrap installs it)"
                        : "Xvfb did not start";
            return std::nullopt;
        }
        return XServer(pid, ":" + number);
    }
    XServer(XServer&& other) noexcept : pid_(std::exchange(other.pid_, -1)), display_(other.display_) {}
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    XServer& operator=(XServer&&) = delete;
    ~XServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    XServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

} // namespace sorvane::testing
