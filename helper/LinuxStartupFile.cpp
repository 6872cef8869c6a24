/*
 * Finds and removes the symbolic links that enable a systemd unit file, and checks service names
 * before they go on a command line. linksTo searches folders such as those unitFolders lists and
 * matches a link by the device and inode it resolves to, not by its name. Each result also records
 * the link's own device and inode, so that removeLink can tell just before unlinking whether the
 * same link is still there. Both need a stat of the unit, and the unit file must still exist when
 * they run, because a dangling link matches nothing.
 */
#include "helper/LinuxStartupFile.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <utility>

#include "helperprotocol/UniqueFd.hpp"
#include "scanning/StartupProgram.hpp"

namespace sorvane::LinuxStartupFile {

namespace {

// The names in the folder open at `fd`, which stays open for the caller.
std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over. The
    // duplicate shares its read position with `fd`, so a second listing of the same `fd` would
    // start where the first one ended.
    UniqueFd copy(::dup(fd));
    if (!copy) return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(copy.get()), ::closedir);
    if (!listing) return names;
    // Given up only after fdopendir has succeeded: on failure `copy` still has to close the
    // descriptor.
    copy.release();
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

UniqueFd openFolder(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool isValidServiceName(std::string_view name) {
    // Eight is the length of ".service" alone, so the bare suffix is refused while "a.service"
    // with nine passes. The suffix test also ensures that there is a front() to read below.
    if (name.size() > 255 || !name.ends_with(".service") || name.size() == 8) return false;
    if (name.front() == '-' || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(":_.@-\\").find(c) != std::string_view::npos;
    });
}

std::vector<std::string> unitFolders(std::string_view systemRoot, bool everyUser) {
    const std::string kind = everyUser ? "user" : "system";
    std::vector<std::string> folders;
    for (const std::string_view base : {"/etc/systemd/", "/run/systemd/", "/usr/local/lib/systemd/",
                                        "/usr/lib/systemd/", "/lib/systemd/"})
        folders.push_back(std::string(systemRoot) + std::string(base) + kind);
    return folders;
}

std::vector<EnablingLink> linksTo(const struct stat& unit, const std::vector<std::string>& folders) {
    std::vector<EnablingLink> links;
    // Where /lib is a link to /usr/lib, two of the folders reach the same link; O_NOFOLLOW does
    // not prevent that, as it concerns just the last part of a path.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto& folder : folders) {
        const UniqueFd unitFolder = openFolder(folder);
        if (!unitFolder) continue;
        for (const auto& enabling : namesIn(unitFolder.get())) {
            if (!StartupProgram::isEnablingFolder(enabling)) continue;
            const UniqueFd enablingFolder(
                ::openat(unitFolder.get(), enabling.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!enablingFolder) continue;
            for (const auto& name : namesIn(enablingFolder.get())) {
                struct stat link {};
                struct stat target {};
                if (::fstatat(enablingFolder.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISLNK(link.st_mode))
                    continue;
                // Flags of 0 make this stat follow the link, so it describes the file at the end
                // of any chain of links.
                if (::fstatat(enablingFolder.get(), name.c_str(), &target, 0) != 0 || !sameFile(target, unit))
                    continue;
                if (!seen.emplace(link.st_dev, link.st_ino).second) continue;
                links.push_back({folder + "/" + enabling, name, link.st_dev, link.st_ino});
            }
        }
    }
    return links;
}

std::string removeLink(const EnablingLink& link, const struct stat& unit) {
    const UniqueFd folder = openFolder(link.folder);
    if (!folder) return "error(" + std::to_string(errno) + ")";
    struct stat now {};
    struct stat target {};
    if (::fstatat(folder.get(), link.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return "error(" + std::to_string(errno) + ")";
    // A link deleted and made again under the same name normally has another inode, and one
    // pointed elsewhere fails sameFile; either is left in place.
    if (!S_ISLNK(now.st_mode) || now.st_dev != link.device || now.st_ino != link.inode ||
        ::fstatat(folder.get(), link.name.c_str(), &target, 0) != 0 || !sameFile(target, unit))
        return "changed";
    if (::unlinkat(folder.get(), link.name.c_str(), 0) != 0) return "error(" + std::to_string(errno) + ")";
    return {};
}

} // namespace sorvane::LinuxStartupFile
