#include "helper/RotatedLogs.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <cstring>
#include <dirent.h>
#include <expected>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.hpp"
#include "helper/AuditLog.hpp"
#include "helperprotocol/UniqueFd.hpp"

namespace sorvane::RotatedLogs {

namespace {

ItemResult kept(std::string path, std::string reason) {
    return {std::move(path), false, 0, std::move(reason)};
}

std::string errorReason(int number) {
    return "error(" + std::to_string(number) + ")";
}

// A read lease on `file`, taken only while no one has it open for writing: "inUse" when someone has,
// else the error. A writer that opens it later waits for the lease to go (at the latest when `file`
// closes) and marks it broken, which `stillUnwritten` sees; no signal is sent for it.
std::optional<std::string> takeReadLease(int file) {
    if (::fcntl(file, F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN ? "inUse" : errorReason(errno);
    (void)::fcntl(file, F_SETOWN, 0);
    return std::nullopt;
}

bool stillUnwritten(int file) {
    return ::fcntl(file, F_GETLEASE) == F_RDLCK;
}

// The helper's own folder inside the log folder, on the same file system: made when missing, and used
// only while it is the helper's alone.
std::expected<UniqueFd, std::string> setAsideFolder(int logFolder) {
    if (::mkdirat(logFolder, setAsideName.data(), 0700) != 0 && errno != EEXIST) return std::unexpected(errorReason(errno));
    UniqueFd folder(::openat(logFolder, setAsideName.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::unexpected(errorReason(errno));
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return std::unexpected(errorReason(errno));
    if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700)
        return std::unexpected(std::string("not-allowed"));
    return folder;
}

} // namespace

std::size_t setAsideLength(std::string_view name) {
    // The widest the counter may grow.
    constexpr std::size_t counterDigits = std::numeric_limits<unsigned long>::digits10 + 1;
    return std::to_string(::getpid()).size() + 1 + counterDigits + 1 + name.size();
}

bool isRotatedName(std::string_view name) {
    if (name.ends_with(".gz") && name.size() > 3) return true;
    if (name.ends_with(".old") && name.size() > 4) return true;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return std::ranges::all_of(name.substr(dot + 1), [](char c) { return c >= '0' && c <= '9'; });
}

ItemResult remove(const std::string& folder, const std::string& name, std::string reported, bool dryRun) {
    if (!isRotatedName(name) || name.find('/') != std::string::npos)
        return kept(std::move(reported), "not-allowed");
    UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory) return kept(std::move(reported), errorReason(errno));

    // Judged by name first, so a device or a FIFO is never opened.
    struct stat named {};
    if (::fstatat(directory.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return kept(std::move(reported), errno == ENOENT ? "notFound" : errorReason(errno));
    if (S_ISLNK(named.st_mode)) return kept(std::move(reported), "symlink");
    if (!S_ISREG(named.st_mode)) return kept(std::move(reported), "notAFile");

    UniqueFd file(
        ::openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return kept(std::move(reported), errno == ELOOP ? "symlink" : errorReason(errno));
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) return kept(std::move(reported), errorReason(errno));
    if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return kept(std::move(reported), "changed");
    // Another name for the same file would keep it, and the blocks, alive.
    if (opened.st_nlink != 1) return kept(std::move(reported), "hardLinked");
    if (auto refused = takeReadLease(file.get())) return kept(std::move(reported), std::move(*refused));

    // Judged before anyone is asked: a name that leaves no room for the set-aside name's prefix could be
    // approved and never go.
    if (setAsideLength(name) > NAME_MAX) return kept(std::move(reported), "nameTooLong");

    const auto freed = static_cast<std::int64_t>(opened.st_blocks) * 512;
    if (dryRun) return {std::move(reported), true, freed, std::nullopt};

    // The name may be given to another file at any moment; only the file judged may go. It is moved out
    // of reach first, into a folder only the helper may change, then judged once more there by what it is.
    const auto aside = setAsideFolder(directory.get());
    if (!aside) return kept(std::move(reported), aside.error());
    static std::atomic<unsigned long> counter{0};
    const std::string taken = std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name;
    if (::renameat2(directory.get(), name.c_str(), aside->get(), taken.c_str(), RENAME_NOREPLACE) != 0)
        return kept(std::move(reported), errno == ENOENT ? "changed" : errorReason(errno));
    struct stat moved {};
    const bool same = ::fstatat(aside->get(), taken.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(moved.st_mode) && moved.st_dev == opened.st_dev && moved.st_ino == opened.st_ino &&
                      moved.st_nlink == 1;
    const bool unwritten = stillUnwritten(file.get());
    if (!same || !unwritten) {
        if (::renameat2(aside->get(), taken.c_str(), directory.get(), name.c_str(), RENAME_NOREPLACE) != 0)
            writeLog(LogLevel::warning, "SorvaneHelper",
                     "kept " + AuditLog::escaped(folder + "/" + name) + " aside as " +
                         AuditLog::escaped(std::string(setAsideName) + "/" + taken) +
                         ": its name was taken meanwhile");
        return kept(std::move(reported), same ? "inUse" : "changed");
    }
    if (::unlinkat(aside->get(), taken.c_str(), 0) != 0) {
        const int error = errno;
        (void)::renameat2(aside->get(), taken.c_str(), directory.get(), name.c_str(), RENAME_NOREPLACE);
        return kept(std::move(reported), errorReason(error));
    }
    return {std::move(reported), true, freed, std::nullopt};
}

std::vector<std::string> restoreSetAside(const std::string& folder) {
    std::vector<std::string> lines;
    UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory) return lines;
    const std::string shownFolder = folder + "/" + std::string(setAsideName);
    UniqueFd aside(
        ::openat(directory.get(), setAsideName.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!aside) {
        if (errno != ENOENT) lines.push_back(shownFolder + ": " + std::strerror(errno));
        return lines;
    }
    struct stat status {};
    if (::fstat(aside.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 07777) != 0700) {
        lines.push_back(shownFolder + " is not the helper's own; left as it is");
        return lines;
    }
    DIR* entries = ::fdopendir(::dup(aside.get()));
    if (entries == nullptr) {
        lines.push_back(shownFolder + ": " + std::strerror(errno));
        return lines;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(entries);
    for (const auto& taken : names) {
        // "<pid>-<number>-<name>": the name is what follows the second dash.
        const auto first = taken.find('-');
        const auto second = first == std::string::npos ? first : taken.find('-', first + 1);
        const std::string name = second == std::string::npos ? std::string() : taken.substr(second + 1);
        const std::string shown = shownFolder + "/" + taken;
        if (!name.empty() && isRotatedName(name)) {
            if (::renameat2(aside.get(), taken.c_str(), directory.get(), name.c_str(), RENAME_NOREPLACE) ==
                0) {
                lines.push_back("put " + shown + " back as " + folder + "/" + name);
                continue;
            }
            if (errno != EEXIST) {
                lines.push_back("could not put " + shown + " back: " + std::strerror(errno));
                continue;
            }
        }
        if (::unlinkat(aside.get(), taken.c_str(), 0) != 0)
            lines.push_back("could not remove " + shown + ": " + std::strerror(errno));
        else
            lines.push_back("removed " + shown +
                            (name.empty() || !isRotatedName(name)
                                 ? ": no log name to put it back under"
                                 : ": " + folder + "/" + name + " is taken"));
    }
    return lines;
}

} // namespace sorvane::RotatedLogs
