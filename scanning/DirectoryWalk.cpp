#include "scanning/DirectoryWalk.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <climits>
#include <ranges>
#include <unistd.h>
#include <vector>

#include "core/Unicode.hpp"

namespace sorvane {

namespace {

struct PendingFolder {
    std::string path;
    int level = 0;
};

// Names are read whole and the folder closed before its subfolders are opened, so a deep tree holds one
// descriptor at a time.
std::vector<std::string> visibleNames(DIR* folder) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue; // hidden entries, "." and ".."
        names.emplace_back(entry->d_name);
    }
    std::ranges::sort(names);
    return names;
}

} // namespace

int openFolder(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    // The ancestor: the longest prefix that ends before a slash and fits in one call.
    std::size_t cut = path.rfind('/', PATH_MAX - 1);
    while (cut != std::string::npos && cut > 0 && path[cut - 1] == '/') --cut;
    if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int current = ::open(path.substr(0, cut).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return -1;
    std::size_t start = cut + 1;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const bool last = path.find_first_not_of('/', end) == std::string::npos;
            const std::string name = path.substr(start, end - start);
            const int next = ::openat(current, name.c_str(),
                                      last ? flags : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = errno;
            ::close(current);
            if (next < 0) {
                errno = error;
                return -1;
            }
            current = next;
        }
        start = end + 1;
    }
    return current;
}

bool walkDirectory(const std::string& root, const WalkOptions& options, const CancelTest& isCancelled,
                   const std::function<WalkAction(const WalkEntry&)>& visit) {
    struct stat rootStatus {};
    if (::stat(root.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) return true;

    std::vector<PendingFolder> pending{{root, 0}};
    std::string path;
    while (!pending.empty()) {
        PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        // Below the root a folder that became a link since it was seen is not followed.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.level > 0 ? O_NOFOLLOW : 0);
        const int fd = openFolder(folder.path, flags);
        if (fd < 0) continue;
        DIR* stream = ::fdopendir(fd);
        if (stream == nullptr) {
            ::close(fd);
            continue;
        }
        const auto names = visibleNames(stream);
        std::vector<PendingFolder> subfolders;
        const std::string prefix = folder.path.ends_with('/') ? folder.path : folder.path + '/';
        for (const auto& name : names) {
            if (isCancelled && isCancelled()) {
                ::closedir(stream);
                return false;
            }
            struct stat status {};
            if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            path.assign(prefix).append(name);
            const WalkEntry entry{path, name, folder.level + 1, fd, status};
            const WalkAction action = visit(entry);
            if (action == WalkAction::descend && S_ISDIR(status.st_mode) &&
                (!options.stayOnDevice || status.st_dev == rootStatus.st_dev)) {
                subfolders.push_back({path, folder.level + 1});
            }
        }
        ::closedir(stream);
        std::ranges::move(subfolders | std::views::reverse, std::back_inserter(pending));
    }
    return true;
}

std::string lowercasedExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot + 1);
    const bool ascii =
        std::ranges::all_of(extension, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return unicode::lowercased(extension);
    std::string lowered(extension);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

} // namespace sorvane
