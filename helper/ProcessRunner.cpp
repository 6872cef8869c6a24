/*
 * Runs one tool to its end, or to a time limit, and returns its exit code with its standard output
 * and error merged into one capped text. run sets up a pipe, spawns the tool with a fixed
 * environment, reads until the pipe closes or the deadline passes, then reaps the process. The
 * order matters: the parent's write end is closed before reading, and a time-out kills the process
 * group before the wait.
 */
#include "helper/ProcessRunner.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Unicode.hpp"
#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

namespace {

// Nothing of the helper's own environment reaches a tool run as root.
constexpr const char* cleanEnvironment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C.UTF-8", nullptr};

// -1 tells a tool that could not be started from one that ran, whose own exit codes are 0 to 255.
CommandResult launchFailure(const std::string& executable, int error) {
    return {-1, executable + ": " + std::strerror(error)};
}

} // namespace

CommandResult ProcessRunner::run(const std::string& executable, const std::vector<std::string>& arguments) {
    int fds[2];
    // Close-on-exec keeps both original ends out of the tool; the copies made by dup2 below do not
    // inherit the flag and stay open as its output and error.
    if (::pipe2(fds, O_CLOEXEC) != 0) return launchFailure(executable, errno);
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, "/");

    // Its own process group, so a time-out also ends what the tool started (run-parts runs scripts).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group whose ID is the child's own process ID, which the kill below
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, as does a blocked one, so SIGPIPE's default
    // action and an empty mask are set for the tool.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the spawn; posix_spawn does not
    // change them.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(),
                                      const_cast<char* const*>(cleanEnvironment));
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return launchFailure(executable, spawned);
    // While the parent held this end open, read would never report the end of output and each run
    // would last until its deadline.
    writeEnd.reset();

    std::string kept;
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    bool timedOut = false;
    char buffer[16384];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd entry{readEnd.get(), POLLIN, 0};
        // Waits at most 1,000,000 ms a turn, so the value fits an int; after an empty turn the
        // loop works out the time left again.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1'000'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Once the cap is reached the room is 0, but reading goes on, because a full pipe would
        // block the tool. With a cap of 100 and 90 bytes kept, a read of 30 adds 10.
        const std::size_t room = outputCap - std::min(outputCap, kept.size());
        kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    // A negative ID addresses the whole process group. This must come before waitpid, which would
    // otherwise wait for a tool that may never end.
    if (timedOut) ::kill(-pid, SIGKILL);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    CommandResult result;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // The shell's convention: a tool ended by SIGKILL, signal 9, gives 137, which is also the
        // usual code after a time-out.
        result.exitCode = 128 + WTERMSIG(status);
    }
    // The cap counts bytes and can split a character, so the text is repaired before the time-out
    // note is added.
    result.output = unicode::repaired(kept);
    if (timedOut) {
        result.output += (result.output.empty() ? "" : "\n");
        result.output += executable + ": stopped after " + std::to_string(timeout_.count()) + " ms";
    }
    return result;
}

} // namespace sorvane
