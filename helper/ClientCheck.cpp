/*
 * Judges whether the process at the other end of a connection is a client the helper may serve,
 * mostly from what the kernel says of it under /proc. `admit` examines the process itself: age,
 * executable, tracing, environment, mapped code and user namespace, and stops at the first
 * failure. Separate checks cover the peer's user and groups, who wrote the request, and whether
 * the process still holds its end of the connection. The parsers take plain text, apart from the
 * reading of files. Refusals come back as text that gives the reason, and the checks change
 * nothing but read `settings_`.
 */
#include "helper/ClientCheck.hpp"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

namespace {

// The limit for files of a few lines, such as stat, status and fdinfo; `admit` passes larger ones
// for environ and maps.
constexpr std::size_t smallFileCap = std::size_t{1} << 16;

// The whole file, or an error when it is longer than `cap`: a check must never judge half a file.
std::expected<std::string, std::string> readAt(int folder, const char* name, std::size_t cap = smallFileCap) {
    // Opened relative to the folder's descriptor, not by a path built from the pid, so the read
    // stays with the process that folder was opened for.
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::string(name) + ": " + std::strerror(errno));
    std::string text;
    char buffer[4096];
    // Reads until end of file because files under /proc do not give their length beforehand, and
    // one read may return only a part.
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::string(name) + ": " + std::strerror(errno));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > cap) return std::unexpected(std::string(name) + ": too long to judge");
    }
    return text;
}

// Takes decimal digits alone: a sign, a blank or an empty text is an error, so "-1" cannot turn
// into a huge unsigned value.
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
    // Searched from the end because a process picks its own name: in "7 (a) S 1) R 3" the first
    // parenthesis would make part of the name pass for fields.
    if (close == std::string::npos) return std::unexpected(std::string("malformed stat"));
    std::string_view rest(statText);
    rest.remove_prefix(close + 1);
    // After the name: state is field 3, start time field 22, so the 20th field from here.
    int field = 2;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        // `find` gives npos for the last field, which `min` turns into the end of the text. Blanks
        // were skipped just before, so an empty field can only mean that the text ran out.
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        if (end == at) break;
        ++field;
        if (field == 22) return parseNumber(rest.substr(at, end - at));
        at = end;
    }
    return std::unexpected(std::string("malformed stat"));
}

std::expected<pid_t, std::string> ClientCheck::tracerFrom(const std::string& statusText) {
    // The newline in front ties the key to the start of a line, so the same words inside another
    // line, such as the process name, do not match.
    constexpr std::string_view key = "\nTracerPid:";
    const auto at = statusText.find(key);
    if (at == std::string::npos) return std::unexpected(std::string("no TracerPid"));
    std::size_t start = at + key.size();
    while (start < statusText.size() && (statusText[start] == ' ' || statusText[start] == '\t')) ++start;
    const std::size_t end = std::min(statusText.find('\n', start), statusText.size());
    const auto number = parseNumber(std::string_view(statusText).substr(start, end - start));
    if (!number) return std::unexpected(number.error());
    // Zero means that no one traces the process; a missing or malformed line is an error instead,
    // so the caller cannot mistake it for zero.
    return static_cast<pid_t>(*number);
}

// Gives the executable mappings of a maps text, one entry per file. The line "00400000-00401000
// r-xp 00000000 08:01 42 /usr/bin/x" yields the range "400000-401000", device 8:1, inode 42 and
// the path.
std::vector<ClientCheck::Mapping> ClientCheck::executableMappingsIn(std::string_view maps) {
    std::vector<Mapping> mappings;
    while (!maps.empty()) {
        const auto end = std::min(maps.find('\n'), maps.size());
        const auto line = maps.substr(0, end);
        // The last line may lack its newline; without the bound, `end + 1` would then step past
        // the end of the view.
        maps.remove_prefix(std::min(end + 1, maps.size()));
        // address perms offset device inode, then the path after blanks.
        std::size_t at = 0;
        std::string_view fields[5];
        for (auto& field : fields) {
            while (at < line.size() && line[at] == ' ') ++at;
            const auto stop = std::min(line.find(' ', at), line.size());
            field = line.substr(at, stop - at);
            at = stop;
        }
        while (at < line.size() && line[at] == ' ') ++at;
        // The rest of the line is taken whole, since a path may hold blanks and splitting it like
        // the fields would cut it short.
        const auto path = line.substr(at);
        if (fields[1].size() < 3 || fields[1][2] != 'x') continue;
        // Code the kernel itself puts into a process, with no file behind it whose owner could be
        // checked.
        if (path == "[vdso]" || path == "[vsyscall]") continue;
        const auto colon = fields[3].find(':');
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        const auto hex = [](std::string_view text, unsigned& value) {
            return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), value, 16).ptr ==
                                        text.data() + text.size();
        };
        if (colon == std::string_view::npos || !hex(fields[3].substr(0, colon), major) ||
            !hex(fields[3].substr(colon + 1), minor) ||
            std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), inode).ptr !=
                fields[4].data() + fields[4].size())
            continue;
        const auto dash = fields[0].find('-');
        unsigned long long first = 0;
        unsigned long long last = 0;
        const auto address = [](std::string_view text, unsigned long long& value) {
            return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), value, 16).ptr ==
                                        text.data() + text.size();
        };
        if (dash == std::string_view::npos || !address(fields[0].substr(0, dash), first) ||
            !address(fields[0].substr(dash + 1), last))
            continue;
        // Written anew from the numbers because maps pads short addresses with zeros while the
        // names in map_files have none: "00400000" must become "400000" or `trustedMapping` would
        // not find the entry. Two addresses of 16 digits, the dash and the final zero take 34 of
        // the 40 bytes.
        char range[40];
        std::snprintf(range, sizeof range, "%llx-%llx", first, last);
        Mapping mapping{range, makedev(major, minor), static_cast<ino_t>(inode), std::string(path)};
        // A file mapped in several pieces is checked once, through the range of its first piece.
        // The path is compared too, as `trustedMapping` judges by it. Memory without a file has
        // inode 0 and is not merged, since that number identifies nothing.
        if (mapping.inode != 0 && std::ranges::any_of(mappings, [&](const Mapping& seen) {
                return seen.device == mapping.device && seen.inode == mapping.inode &&
                       seen.path == mapping.path;
            }))
            continue;
        mappings.push_back(std::move(mapping));
    }
    return mappings;
}

std::optional<unsigned long> ClientCheck::flagsFrom(std::string_view fdinfo) {
    constexpr std::string_view key = "flags:";
    // The key counts only at the start of a line: either the text opens with it or a newline comes
    // before it. In the second case `at` stands on that newline, which is why one more character
    // is skipped below.
    std::size_t at = fdinfo.starts_with(key) ? 0 : fdinfo.find(std::string("\n") + std::string(key));
    if (at == std::string_view::npos) return std::nullopt;
    at += fdinfo[at] == '\n' ? key.size() + 1 : key.size();
    while (at < fdinfo.size() && (fdinfo[at] == ' ' || fdinfo[at] == '\t')) ++at;
    const auto end = std::min(fdinfo.find('\n', at), fdinfo.size());
    unsigned long flags = 0;
    // The kernel prints these flags in octal, hence base 8: "02000002" is O_RDWR together with
    // O_CLOEXEC on x86.
    const auto [stop, error] = std::from_chars(fdinfo.data() + at, fdinfo.data() + end, flags, 8);
    // The number must fill the rest of its line. Anything else gives no value, which
    // `holdsConnection` treats like a missing close-on-exec flag.
    if (error != std::errc() || stop != fdinfo.data() + end || end == at) return std::nullopt;
    return flags;
}

std::expected<void, std::string> ClientCheck::credentials(const PeerCredentials& peer) const {
    if (peer.uid == 0) return {};
    // The group counts as the peer's primary group or as one of its further groups. With no
    // administrators' group set, only root passes.
    if (settings_.adminGroup &&
        (peer.gid == *settings_.adminGroup || std::ranges::find(peer.groups, *settings_.adminGroup) != peer.groups.end()))
        return {};
    return std::unexpected("uid " + std::to_string(peer.uid) +
                           " is neither root nor a member of the administrators' group");
}

std::expected<void, std::string> ClientCheck::trustedMapping(int processFolder,
                                                             const Mapping& mapping) const {
    // Code compiled at run time (the QML engine's in a memory file, a software renderer's in anonymous
    // memory) lives in memory of the process's own, which a process could fill with anything and name as it
    // likes: refusing it would refuse the application, not a forger, so it is let through, and the polkit
    // gate holds against what it hides.
    if (mapping.inode == 0 || !mapping.path.starts_with('/') || mapping.path.starts_with("/memfd:"))
        return {};
    // The kernel adds this ending once the mapped file has no name left. A client still running
    // after its libraries were replaced is refused here until it is started again.
    if (mapping.path.ends_with(" (deleted)"))
        return std::unexpected("maps a file that is gone: " + mapping.path);
    // The mapping itself, as the client sees it, whatever its path names in another mount namespace;
    // without the right to follow it (a helper that is not root), the file at the path here must be
    // the very file mapped.
    struct stat status {};
    const std::string mapped = "map_files/" + mapping.range;
    if (::fstatat(processFolder, mapped.c_str(), &status, 0) != 0) {
        // Only a lack of rights leads to the look by path. Any other error, such as a range
        // unmapped since maps was read, refuses the client.
        if (errno != EPERM && errno != EACCES)
            return std::unexpected(mapping.path + ": " + std::strerror(errno));
        if (::stat(mapping.path.c_str(), &status) != 0)
            return std::unexpected(mapping.path + ": " + std::strerror(errno));
    }
    // Matters most after the look by path, where a different file may have taken the name; owner
    // and mode below would then be those of a file the client does not run.
    if (status.st_dev != mapping.device || status.st_ino != mapping.inode)
        return std::unexpected("maps " + mapping.path + ", which is another file than the one at that path");
    if (std::ranges::find(settings_.trustedOwners, status.st_uid) == settings_.trustedOwners.end())
        return std::unexpected("maps " + mapping.path + ", which has an untrusted owner");
    // Mode 0755 passes, 0775 does not: a member of the group could change the code after this
    // check.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::unexpected("maps " + mapping.path + ", which others may change");
    return {};
}

// Passes when `pid` is the only writer, or when there is none at all. For client 42 the set {42}
// passes and {42, 77} is refused with 77 named. The set is sorted, so a 0, meaning no record, is
// met before any positive pid and is the reason given.
std::expected<void, std::string> ClientCheck::writtenBy(pid_t pid, const std::set<pid_t>& writers) {
    for (const pid_t writer : writers) {
        if (writer == pid) continue;
        if (writer == 0) return std::unexpected(std::string("part of the request came with no record of its writer"));
        return std::unexpected("the request was written by process " + std::to_string(writer) +
                               ", not by the client");
    }
    return {};
}

std::expected<void, std::string> ClientCheck::holdsConnection(pid_t pid, ino_t peerSocket) const {
    const auto deadline = std::chrono::steady_clock::now() + settings_.descriptorBudget;
    // The form in which the links under /proc/PID/fd name a socket, so one text comparison finds
    // the descriptor; `peerSocket` must be the inode of the client's end.
    const std::string wanted = "socket:[" + std::to_string(peerSocket) + "]";
    const std::string tasksPath = settings_.proc.string() + "/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(tasksPath.c_str());
    if (tasks == nullptr) return std::unexpected(tasksPath + ": " + std::strerror(errno));
    // Threads share their creator's table unless made without it: each table is read once, by the first
    // of its tasks. Where the kernel will not compare two tasks' tables, both are read.
    std::vector<pid_t> tablesRead;
    const auto tableRead = [&](pid_t task) {
        return std::ranges::any_of(tablesRead, [&](pid_t other) {
            // kcmp gives 0 for the same table. An error gives -1, which counts as different, so a
            // failed comparison costs a second reading but never skips a table.
            return ::syscall(SYS_kcmp, other, task, KCMP_FILES, 0, 0) == 0;
        });
    };
    bool held = false;
    // Counted over all tables together, as the deadline covers the whole search and not each
    // thread.
    std::size_t entries = 0;
    std::expected<void, std::string> verdict;
    while (const dirent* task = ::readdir(tasks)) {
        pid_t tid = 0;
        const std::string_view name = task->d_name;
        // Leaves out "." and "..", which are no numbers.
        if (std::from_chars(name.data(), name.data() + name.size(), tid).ptr != name.data() + name.size())
            continue;
        if (tableRead(tid)) continue;
        tablesRead.push_back(tid);
        const std::string taskPath = tasksPath + "/" + std::string(name);
        DIR* descriptors = ::opendir((taskPath + "/fd").c_str());
        if (descriptors == nullptr) {
            if (errno == ENOENT) continue; // the thread ended
            verdict = std::unexpected(taskPath + "/fd: " + std::strerror(errno));
            break;
        }
        while (const dirent* descriptor = ::readdir(descriptors)) {
            // Looks at the clock at entries 1, 65, 129 and so on: often enough to stop a client
            // with a great many descriptors, without a clock call for each one.
            if (++entries % 64 == 1 && std::chrono::steady_clock::now() > deadline) {
                verdict = std::unexpected("the client's descriptors could not all be read within " +
                                          std::to_string(settings_.descriptorBudget.count()) + " ms");
                break;
            }
            // Long enough for any socket link; a longer target is cut off by readlinkat and cannot
            // equal `wanted`.
            char target[64];
            const ssize_t length = ::readlinkat(::dirfd(descriptors), descriptor->d_name, target, sizeof target);
            if (length <= 0 || std::string_view(target, static_cast<std::size_t>(length)) != wanted) continue;
            // The search goes on after a match: the client may hold the connection under several
            // numbers, and each of them has to pass the flag test below.
            held = true;
            UniqueFd infoFolder(::open((taskPath + "/fdinfo").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const auto text = infoFolder ? readAt(infoFolder.get(), descriptor->d_name)
                                         : std::expected<std::string, std::string>(std::unexpected(taskPath));
            const auto flags = text ? flagsFrom(*text) : std::nullopt;
            // exec closes descriptors that carry this flag, so one without it may have come down
            // from whatever ran before the present program. Flags that cannot be read are refused
            // in the same way.
            if (!flags || (*flags & O_CLOEXEC) == 0) {
                verdict = std::unexpected(std::string("the connection was opened before the program started"));
                break;
            }
        }
        ::closedir(descriptors);
        // The break inside the inner loop leaves only that loop; this one ends the walk over the
        // threads, after the inner folder has been closed.
        if (!verdict) break;
    }
    ::closedir(tasks);
    if (!verdict) return verdict;
    // Reached when every table was read without a match, for instance because the client closed
    // its end in the meantime.
    if (!held) return std::unexpected(std::string("the client no longer holds the connection"));
    return {};
}

std::expected<unsigned long long, std::string> ClientCheck::admit(pid_t pid,
                                                                  unsigned long long acceptedAt) const {
    if (pid <= 0) return std::unexpected(std::string("no peer process"));
    // Every later read goes through this folder, so it answers for this process or fails once it is
    // gone, even if another process takes over the pid.
    const std::string folderPath = settings_.proc.string() + "/" + std::to_string(pid);
    UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(folderPath + ": " + std::strerror(errno));

    const auto stat = readAt(folder.get(), "stat");
    if (!stat) return std::unexpected(stat.error());
    const auto started = startTimeFrom(*stat);
    if (!started) return std::unexpected(started.error());
    // Both are ticks since boot. With the connection accepted at tick 5000, a process started at
    // 5003 cannot have made it and merely took over the pid. Equal values pass, because a tick is
    // too coarse to tell which came first.
    if (*started > acceptedAt) return std::unexpected(std::string("the pid belongs to a newer process"));

    char target[4096];
    const ssize_t length = ::readlinkat(folder.get(), "exe", target, sizeof target - 1);
    if (length < 0) return std::unexpected(std::string("exe: ") + std::strerror(errno));
    // readlinkat adds no final zero, so the length it returned has to bound the text.
    const std::string executable(target, static_cast<std::size_t>(length));
    if (std::ranges::find(settings_.allowedExecutables, executable) == settings_.allowedExecutables.end())
        return std::unexpected("not an allowed client: " + executable);

    // The file the process runs must still be the one at the allowed path (not replaced or deleted).
    struct stat running {};
    struct stat installed {};
    if (::fstatat(folder.get(), "exe", &running, 0) != 0)
        return std::unexpected(std::string("exe: ") + std::strerror(errno));
    // Following "exe" in the process's folder reaches the file really being run, even after its
    // path was given to another; device and inode together tell whether both are one file.
    // `::stat` is spelled with its colons because the local `stat` above hides the function.
    if (::stat(executable.c_str(), &installed) != 0 || installed.st_dev != running.st_dev ||
        installed.st_ino != running.st_ino)
        return std::unexpected("the running file is no longer " + executable);
    // Owner and mode are taken from the running file, not looked up by path again, so they belong
    // to the code that is executing.
    if (std::ranges::find(settings_.trustedOwners, running.st_uid) == settings_.trustedOwners.end())
        return std::unexpected(executable + " has an untrusted owner");
    if ((running.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::unexpected(executable + " is writable by others");

    // The kernel gives the files of a process's /proc folder (not the folder itself) to root once the
    // process is not dumpable.
    struct stat statusOwner {};
    if (::fstatat(folder.get(), "status", &statusOwner, 0) != 0)
        return std::unexpected(folderPath + "/status: " + std::strerror(errno));
    // Applies only when the settings ask for it. The owner proves something only within the
    // helper's own user namespace, so this test leans on the comparison at the end.
    if (settings_.refuseDumpable && statusOwner.st_uid != 0)
        return std::unexpected(std::string("the client is dumpable, so its user's processes may trace it"));

    const auto status = readAt(folder.get(), "status");
    if (!status) return std::unexpected(status.error());
    const auto tracer = tracerFrom(*status);
    if (!tracer) return std::unexpected(tracer.error());
    if (*tracer != 0) return std::unexpected(std::string("the client is being traced"));

    // Holds the environment the program was started with, which is what the dynamic loader acted
    // on. It can be far longer than the other files, so up to 4 MiB is read; beyond that the
    // client is refused, not judged by a part.
    const auto environ = readAt(folder.get(), "environ", std::size_t{4} << 20);
    if (!environ) return std::unexpected(environ.error());
    if (const auto variable = loaderOverrideIn(*environ))
        return std::unexpected("the client was started with " + *variable + " set");

    // Up to 16 MiB, as a process with many libraries and much run-time memory has a long list. One
    // mapping that fails is enough to refuse the client.
    const auto maps = readAt(folder.get(), "maps", std::size_t{16} << 20);
    if (!maps) return std::unexpected(maps.error());
    for (const auto& mapping : executableMappingsIn(*maps)) {
        if (auto trusted = trustedMapping(folder.get(), mapping); !trusted)
            return std::unexpected(trusted.error());
    }

    // In a user namespace of its own a process holds every right there: its /proc files look root's
    // whatever it says of itself, and the user who made the namespace may trace it.
    char own[128];
    char theirs[128];
    const std::string ownLink = settings_.proc.string() + "/self/ns/user";
    const ssize_t ownLength = ::readlink(ownLink.c_str(), own, sizeof own);
    if (ownLength <= 0) return std::unexpected(ownLink + ": " + std::strerror(errno));
    const ssize_t theirLength = ::readlinkat(folder.get(), "ns/user", theirs, sizeof theirs);
    if (theirLength <= 0) return std::unexpected(std::string("ns/user: ") + std::strerror(errno));
    const std::string_view ownNamespace(own, static_cast<std::size_t>(ownLength));
    const std::string_view theirNamespace(theirs, static_cast<std::size_t>(theirLength));
    // Each link reads like "user:[4026531837]", where the number identifies the namespace, so
    // equal texts mean the same one.
    if (ownNamespace != theirNamespace)
        return std::unexpected("the client runs in another user namespace (" + std::string(theirNamespace) +
                               ", the helper's is " + std::string(ownNamespace) + ")");
    // Given back so that the caller can name the process by pid and start time together, which a
    // later process with the same pid will not match.
    return *started;
}

} // namespace sorvane
