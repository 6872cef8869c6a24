/*
 * Names the data folder and carries the entries of an older one into it. The move lists the old
 * folder and notes whether its parents held anything else before it creates the destination. Each
 * entry is then renamed, or copied when it lies on another file system, and its name ends in
 * either the moved or the kept list. The old folders go last, from the inside out, and only when
 * no entry was kept.
 */
#include "cleanup/SupportDirectory.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace sorvane::SupportDirectory {
namespace {

namespace fs = std::filesystem;

// The names in a real folder (not a link to one); nothing when it cannot be read.
std::optional<std::vector<std::string>> namesIn(const fs::path& folder) {
    std::error_code error;
    // symlink_status does not follow a final link, so a link to a folder gives nothing, as a
    // missing folder does.
    if (!fs::is_directory(fs::symlink_status(folder, error))) return std::nullopt;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // A failed increment also ends the loop, so this check keeps a partly read folder from passing
    // as a complete list.
    if (error) return std::nullopt;
    return names;
}

// A folder that cannot be read counts as holding something else, so its parents are not taken for
// removable.
bool holdsOnly(const fs::path& folder, const std::string& name) {
    const auto names = namesIn(folder);
    return names && *names == std::vector<std::string>{name};
}

// A file on another file system is copied beside its destination, then linked into place, which fails
// rather than replace anything that appeared meanwhile.
std::error_code copyAcross(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // Folders, links and special files are not copied; they keep the cross-device error and end up
    // in the kept list.
    if (!fs::is_regular_file(fs::symlink_status(source, error)))
        return std::make_error_code(std::errc::cross_device_link);
    const fs::path part = target.parent_path() / ("." + target.filename().string() + ".moving");
    // A part file left by an interrupted move would make copy_file fail, as it refuses an existing
    // target by default.
    fs::remove(part, error);
    if (!fs::copy_file(source, part, error)) return error;
    if (const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) error = std::error_code(errno, std::generic_category());
    }
    if (!error && ::link(part.c_str(), target.c_str()) != 0)
        error = std::error_code(errno, std::generic_category());
    // The clean-up has its own error variable, so it cannot overwrite the result of the copy,
    // flush or link.
    std::error_code ignored;
    fs::remove(part, ignored);
    if (error) return error;
    fs::remove(source, ignored);
    return {};
}

} // namespace

std::filesystem::path url(const XdgHomes& homes) {
    return std::filesystem::path(homes.data) / "Sorvane";
}

LegacyMove moveLegacyFolder(const std::string& home, const std::filesystem::path& destination) {
    LegacyMove result;
    const fs::path library = fs::path(home) / "Library";
    const fs::path support = library / "Application Support";
    const fs::path legacy = support / "Sorvane";
    const auto entries = namesIn(legacy);
    if (!entries) return result;
    const bool onlyOurChain = holdsOnly(library, "Application Support") && holdsOnly(support, "Sorvane");

    std::error_code error;
    fs::create_directories(destination, error);
    for (const std::string& name : *entries) {
        const fs::path source = legacy / name;
        const fs::path target = destination / name;
        std::error_code moved;
        // With no destination folder no rename is tried: every entry is kept, with this one error
        // as its reason.
        if (error) {
            moved = error;
        } else if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            // RENAME_NOREPLACE lets the kernel refuse a taken name in the same step as the rename,
            // so nothing can slip in between a check and the move.
            moved = std::error_code(errno, std::generic_category());
            if (moved == std::errc::cross_device_link) moved = copyAcross(source, target);
        }
        if (moved) {
            result.kept.push_back(name + ": " +
                                  (moved == std::errc::file_exists ? std::string("the new folder has its own")
                                                                   : moved.message()));
        } else {
            result.moved.push_back(name);
        }
    }
    if (!result.kept.empty() || ::rmdir(legacy.c_str()) != 0) return result;
    // rmdir leaves a folder that is not empty, whatever arrived in it since the names were read.
    if (onlyOurChain && ::rmdir(support.c_str()) == 0) result.removedLibrary = ::rmdir(library.c_str()) == 0;
    return result;
}

} // namespace sorvane::SupportDirectory
