#include "helper/ClientCheck.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

namespace {

std::expected<std::string, std::string> readAt(int folder, const char* name) {
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::string(name) + ": " + std::strerror(errno));
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::string(name) + ": " + std::strerror(errno));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (1 << 16)) break;
    }
    return text;
}

std::expected<unsigned long long, std::string> parseNumber(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::unexpected(std::string("not a number"));
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::unexpected(std::string("not a number"));
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return value;
}

} // namespace

unsigned long long ClientCheck::bootTicks() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto hertz = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
    return static_cast<unsigned long long>(now.tv_sec) * hertz +
           static_cast<unsigned long long>(now.tv_nsec) * hertz / 1'000'000'000ULL;
}

std::expected<unsigned long long, std::string> ClientCheck::startTimeFrom(const std::string& statText) {
    // The command name may hold blanks and parentheses; the fields start after its last ")".
    const auto close = statText.rfind(')');
    if (close == std::string::npos) return std::unexpected(std::string("malformed stat"));
    std::string_view rest(statText);
    rest.remove_prefix(close + 1);
    // After the name: state is field 3, start time field 22, so the 20th field from here.
    int field = 2;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        if (end == at) break;
        ++field;
        if (field == 22) return parseNumber(rest.substr(at, end - at));
        at = end;
    }
    return std::unexpected(std::string("malformed stat"));
}

std::expected<pid_t, std::string> ClientCheck::tracerFrom(const std::string& statusText) {
    constexpr std::string_view key = "\nTracerPid:";
    const auto at = statusText.find(key);
    if (at == std::string::npos) return std::unexpected(std::string("no TracerPid"));
    std::size_t start = at + key.size();
    while (start < statusText.size() && (statusText[start] == ' ' || statusText[start] == '\t')) ++start;
    const std::size_t end = std::min(statusText.find('\n', start), statusText.size());
    const auto number = parseNumber(std::string_view(statusText).substr(start, end - start));
    if (!number) return std::unexpected(number.error());
    return static_cast<pid_t>(*number);
}

std::expected<void, std::string> ClientCheck::admit(pid_t pid, unsigned long long acceptedAt) const {
    if (pid <= 0) return std::unexpected(std::string("no peer process"));
    // Every later read goes through this folder, so it answers for this process or fails once it is
    // gone, even if another process takes over the pid.
    const std::string folderPath = "/proc/" + std::to_string(pid);
    UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(folderPath + ": " + std::strerror(errno));

    const auto stat = readAt(folder.get(), "stat");
    if (!stat) return std::unexpected(stat.error());
    const auto started = startTimeFrom(*stat);
    if (!started) return std::unexpected(started.error());
    if (*started > acceptedAt) return std::unexpected(std::string("the pid belongs to a newer process"));

    char target[4096];
    const ssize_t length = ::readlinkat(folder.get(), "exe", target, sizeof target - 1);
    if (length < 0) return std::unexpected(std::string("exe: ") + std::strerror(errno));
    const std::string executable(target, static_cast<std::size_t>(length));
    if (std::ranges::find(settings_.allowedExecutables, executable) == settings_.allowedExecutables.end())
        return std::unexpected("not an allowed client: " + executable);

    // The file the process runs must still be the one at the allowed path (not replaced or deleted).
    struct stat running {};
    struct stat installed {};
    if (::fstatat(folder.get(), "exe", &running, 0) != 0)
        return std::unexpected(std::string("exe: ") + std::strerror(errno));
    if (::stat(executable.c_str(), &installed) != 0 || installed.st_dev != running.st_dev ||
        installed.st_ino != running.st_ino)
        return std::unexpected("the running file is no longer " + executable);
    if (std::ranges::find(settings_.trustedOwners, running.st_uid) == settings_.trustedOwners.end())
        return std::unexpected(executable + " has an untrusted owner");
    if ((running.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::unexpected(executable + " is writable by others");

    const auto status = readAt(folder.get(), "status");
    if (!status) return std::unexpected(status.error());
    const auto tracer = tracerFrom(*status);
    if (!tracer) return std::unexpected(tracer.error());
    if (*tracer != 0) return std::unexpected(std::string("the client is being traced"));
    return {};
}

} // namespace sorvane
