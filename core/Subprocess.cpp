/*
 * Starts a child process with its standard streams redirected, collects both outputs and turns its
 * end into an exit code. Pipes are opened first, then the child is spawned, the parent drops the
 * child's ends, and one poll loop reads both outputs until they close or time runs out. The child
 * is reaped last, so the status is known before the result is returned.
 */
#include "core/Subprocess.hpp"

#include "core/ChildEnvironment.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Owns both ends of a pipe; -1 marks an end that is not open.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        // Close-on-exec keeps these descriptors out of the child; the copies made by dup2 lose the
        // flag, so just the standard streams survive.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void close(int& fd) {
        if (fd >= 0) ::close(fd);
        // Resetting to -1 lets the destructor run after an early close without closing a number
        // that has since been reused.
        fd = -1;
    }
    ~Pipe() {
        close(read);
        close(write);
    }
};

} // namespace

std::expected<SubprocessResult, int> runSubprocess(const std::string& executable,
                                                   const std::vector<std::string>& arguments,
                                                   const SubprocessOptions& options) {
    Pipe out, err, in;
    // The errno is copied into the result before the destructors close the pipes already opened.
    if (!out.open() || !err.open() || (options.input && !in.open())) return std::unexpected(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) {
        posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The envp pointers borrow from these strings, so the vector must outlive the spawn call.
    const std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0) return std::unexpected(spawned);
    // While the parent held a write end, the read loop would never see end of file.
    Pipe::close(out.write);
    Pipe::close(err.write);
    Pipe::close(in.read);

    if (options.input) {
        const std::string& data = *options.input;
        std::size_t written = 0;
        // Without this, writing to a child that has closed its input would kill this process; now
        // the write fails and the loop stops.
        std::signal(SIGPIPE, SIG_IGN);
        while (written < data.size()) {
            const ssize_t n = ::write(in.write, data.data() + written, data.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // Closing the write end is what tells the child that its input is complete.
        Pipe::close(in.write);
    }

    SubprocessResult result;
    const auto deadline = options.timeout ? std::chrono::steady_clock::now() + *options.timeout
                                          : std::chrono::steady_clock::time_point::max();
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errorOutput};
    int openCount = 2;
    char buffer[65536];
    while (openCount > 0) {
        int waitMs = -1;
        if (options.timeout) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so less than one millisecond left already counts as
            // expired. Output read so far stays in the result.
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);
                result.timedOut = true;
                break;
            }
            waitMs = static_cast<int>(left.count());
        }
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll ignores negative descriptors, so a finished stream drops out while the
                // other goes on; the Pipe still closes the real descriptor.
                fds[i].fd = -1;
                --openCount;
            }
        }
    }

    int status = 0;
    // A signal can interrupt the wait, so it is retried; a killed child is reaped here too, and
    // SIGKILL (9) yields 137.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}

} // namespace sorvane
