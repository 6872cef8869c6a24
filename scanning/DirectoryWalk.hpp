#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include "core/SizeCalculator.hpp"

namespace sorvane {

// The processors this process may run on (its affinity mask, which `taskset` and cgroups narrow), at
// least one. Every pool of scanning threads is sized from it.
unsigned availableProcessors();

// One entry met by `walkDirectories`, described by a single statx.
struct WalkEntry {
    std::string_view folder; // the path of the folder that holds the entry
    std::string_view name;
    std::size_t root = 0; // the position of its root in the walked list
    int level = 0;        // 1 for an entry directly inside its root
    int folderFd = -1;    // the open folder that holds the entry, for calls relative to it
    const struct statx& status;

    [[nodiscard]] std::string path() const;
    [[nodiscard]] bool isDirectory() const { return S_ISDIR(status.stx_mode); }
    [[nodiscard]] bool isRegularFile() const { return S_ISREG(status.stx_mode); }
    [[nodiscard]] bool isSymlink() const { return S_ISLNK(status.stx_mode); }
    [[nodiscard]] std::uint64_t device() const { return makedev(status.stx_dev_major, status.stx_dev_minor); }
};

enum class WalkAction { descend, skipDescendants };

struct WalkOptions {
    // Which folders below a root are entered: all, those on the root's device, or those on the root's
    // own mount (a bind mount of the same file system is another mount).
    enum class Boundary { none, device, mount };

    unsigned threads = 0; // 0: one per available processor
    Boundary boundary = Boundary::none;
    // Entries whose name begins with a dot are neither visited nor entered.
    bool skipHidden = false;
    // A folder below a root that holds an entry of this name is passed over whole: none of its entries
    // are visited. Decided from the folder's own listing.
    std::string_view skipFolderHolding;
    // Asked once per entry, from several threads at once.
    CancelTest isCancelled;
    // The number of roots walked in full so far; called on the calling thread.
    std::function<void(std::size_t finished)> onFinished;
};

struct WalkOutcome {
    std::vector<bool> begun; // by root: its walk had begun, so what it visited is all or part of it
    bool cancelled = false;
};

// Visits every entry below each root (not the roots themselves; a symbolic link as root is followed), on
// a bounded set of threads, so one large folder does not leave the other processors idle. `visit` is
// called from several threads at once; `worker` (below `walkWorkers(options)`) tells them apart, so each
// can keep its own results. The order of visits is not fixed: `walkOrderLess` gives the sequential order
// back. A folder is entered when `visit` answers descend for it and it lies within the boundary. Symbolic
// links are never followed below a root. Unreadable folders and entries whose status cannot be read are
// passed over. Deep folders are entered like any other.
WalkOutcome walkDirectories(const std::vector<std::string>& roots, const WalkOptions& options,
                            const std::function<WalkAction(const WalkEntry& entry, unsigned worker)>& visit);

// The number of distinct `worker` values `walkDirectories` may pass with these options.
unsigned walkWorkers(const WalkOptions& options);

// The order of a sequential walk below one root, on paths below it: a folder's entries in byte order of
// their names, and before the entries of its subfolders.
bool walkOrderLess(std::string_view a, std::string_view b);

// Opens the folder at `path` for reading with `flags` (O_NOFOLLOW applies to the last name only). A path
// longer than the kernel takes in one call (a tree some 2,000 folders deep) is opened from its longest
// openable ancestor, one name at a time, so deep folders are entered like any other. -1 with errno set
// when it cannot be opened.
int openFolder(const std::string& path, int flags);

// The lower-cased text after the last dot of a name; empty when the name has none or begins with its only
// dot (".profile").
std::string lowercasedExtension(std::string_view name);

} // namespace sorvane
