/*
 * Walks the numeric directories of /proc and gathers, for each process of one user, the names it
 * can be known by. A shared walker does the filtering and collects executable name, kernel name
 * and desktop identifier; the two public queries only differ in the callback they give it, one
 * pooling all names in a set, the other keeping the ids whose names match. Processes may end at
 * any moment during the walk, so a name that cannot be read is left out and the walk goes on.
 */
#include "platform/ProcRunningApps.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace sorvane {

namespace {

// The test for emptiness is needed because all_of holds for an empty range.
bool isProcessID(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

std::string baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The whole of a small /proc file; nothing when it cannot be read (the process may have gone).
std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string content;
    std::array<char, 4096> buffer{};
    for (;;) {
        // Files in /proc report a size of zero, so the content is read until a read returns
        // nothing.
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        // An error other than an interruption also ends the loop, and what was read up to then is
        // returned.
        if (count <= 0) break;
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> executableName(const std::string& processDir) {
    std::array<char, 4096> target{};
    // readlink writes no terminating NUL, so the view below is built from the returned length. It
    // fails for kernel threads, which have no executable.
    const ssize_t length = ::readlink((processDir + "/exe").c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    std::string_view path(target.data(), static_cast<std::size_t>(length));
    // A program replaced by an update keeps running from the unlinked file.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.remove_suffix(deleted.size());
    return baseName(path);
}

// The kernel cuts this name to 15 bytes, so a long program name appears here shortened.
std::optional<std::string> kernelName(const std::string& processDir) {
    std::optional<std::string> comm = readSmallFile(processDir + "/comm");
    if (comm && comm->ends_with('\n')) comm->pop_back();
    return comm;
}

// GLib and other launchers mark the process they start with the desktop file and its own process id;
// children inherit the variable, so only the marked process itself counts.
std::optional<std::string> launchedDesktopID(const std::string& processDir, std::string_view processID) {
    const std::optional<std::string> environ = readSmallFile(processDir + "/environ");
    if (!environ) return std::nullopt;
    // The closing "=" keeps this key from matching the variable that holds the process id, whose
    // name begins the same way.
    constexpr std::string_view fileKey = "GIO_LAUNCHED_DESKTOP_FILE=";
    constexpr std::string_view pidKey = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
    // Both are views into `environ`, which has to stay alive until they have been used.
    std::optional<std::string_view> file;
    std::optional<std::string_view> pid;
    std::string_view rest(*environ);
    while (!rest.empty()) {
        // Entries are separated by NULs. The min() lets the last one end without a NUL, and the
        // one below keeps the step from running past the end.
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view entry = rest.substr(0, end);
        if (entry.starts_with(fileKey)) file = entry.substr(fileKey.size());
        if (entry.starts_with(pidKey)) pid = entry.substr(pidKey.size());
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // A process id that differs means the variable was inherited from a parent. Without a process
    // id variable the desktop file is accepted as it is.
    if (!file || (pid && *pid != processID)) return std::nullopt;
    std::string id = baseName(*file);
    constexpr std::string_view suffix = ".desktop";
    if (!std::string_view(id).ends_with(suffix)) return std::nullopt;
    id.resize(id.size() - suffix.size());
    return id;
}

// Calls `each` with the process id and the names of every process of `user`.
template <class Each> void forEachProcess(const std::string& procRoot, uid_t user, Each each) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Points into the directory entry, which the next readdir may overwrite, so callbacks must
        // copy what they keep.
        const std::string_view processID = entry->d_name;
        if (!isProcessID(processID)) continue;
        const std::string processDir = procRoot + "/" + std::string(processID);
        struct stat status {};
        // The stat also fails when the process ended after its directory was listed; it is then
        // skipped.
        if (::stat(processDir.c_str(), &status) != 0 || status.st_uid != user) continue;
        std::vector<std::string> names;
        for (std::optional<std::string> name :
             {executableName(processDir), kernelName(processDir), launchedDesktopID(processDir, processID)}) {
            if (name && !name->empty()) names.push_back(std::move(*name));
        }
        // Called even when no name was found, with an empty list.
        each(processID, std::move(names));
    }
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char may hold.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

// Names keep their letter case here, and several processes with the same name give one element.
std::unordered_set<std::string> ProcRunningApps::runningBundleIdentifiers() const {
    std::unordered_set<std::string> names;
    forEachProcess(procRoot_, user_, [&](std::string_view, std::vector<std::string> found) {
        for (std::string& name : found) names.insert(std::move(name));
    });
    return names;
}

// Compares in lower case on both sides. A process is added once however many of its names match,
// since any_of answers for the whole list.
std::vector<std::int32_t> ProcRunningApps::processesNamed(std::string_view identifier) const {
    const std::string wanted = lowered(identifier);
    std::vector<std::int32_t> ids;
    forEachProcess(procRoot_, user_, [&](std::string_view processID, const std::vector<std::string>& names) {
        if (std::ranges::any_of(names, [&](const std::string& name) { return lowered(name) == wanted; }))
            ids.push_back(static_cast<std::int32_t>(std::stol(std::string(processID))));
    });
    return ids;
}

} // namespace sorvane
