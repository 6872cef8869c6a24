#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "core/SizeCalculator.hpp"

namespace sorvane {

// One entry met by `walkDirectory`, described by a single lstat.
struct WalkEntry {
    const std::string& path;
    std::string_view name;
    int level = 0;     // 1 for an entry directly inside the root
    int parentFd = -1; // the open folder that holds the entry, for further calls relative to it
    const struct stat& status;

    [[nodiscard]] bool isDirectory() const { return S_ISDIR(status.st_mode); }
    [[nodiscard]] bool isRegularFile() const { return S_ISREG(status.st_mode); }
    [[nodiscard]] bool isSymlink() const { return S_ISLNK(status.st_mode); }
};

enum class WalkAction { descend, skipDescendants };

struct WalkOptions {
    // Mount points below the root are not entered (other disks, network and FUSE mounts).
    bool stayOnDevice = false;
};

// Visits every entry below `root` (not the root itself; a symbolic link as root is followed) whose name
// does not begin with a dot, each folder's entries in byte order of their names, a folder's entries
// before those of its subfolders. Symbolic links are reported, never followed. Unreadable folders and
// entries whose status cannot be read are passed over. Stops at once when `isCancelled` answers true,
// which is asked once per entry; answers false only when that happened.
bool walkDirectory(const std::string& root, const WalkOptions& options, const CancelTest& isCancelled,
                   const std::function<WalkAction(const WalkEntry&)>& visit);

// Opens the folder at `path` for reading with `flags` (O_NOFOLLOW applies to the last name only). A path
// longer than the kernel takes in one call (a tree some 2,000 folders deep) is opened from its longest
// openable ancestor, one name at a time, so deep folders are entered like any other. -1 with errno set
// when it cannot be opened.
int openFolder(const std::string& path, int flags);

// The lower-cased text after the last dot of a name; empty when the name has none or begins with its only
// dot (".profile").
std::string lowercasedExtension(std::string_view name);

} // namespace sorvane
