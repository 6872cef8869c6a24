/*
 * Adds up the disk blocks held by a path, without following symbolic links. A path that is not a
 * folder is answered from one lstat call; a folder is walked with fts, which visits entries one by
 * one while a set of inodes filters out repeated hard links.
 */
#include "core/SizeCalculator.hpp"

#include <fts.h>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace sorvane {

ByteCount SizeCalculator::allocatedSize(const std::string& path, const CancelTest& isCancelled,
                                        const FolderSkipTest& skipFolder) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return ByteCount::zero;
    // The blocks are counted in units of 512 bytes, so 8 blocks give 4096 bytes whatever the
    // file's length.
    if (!S_ISDIR(status.st_mode)) return ByteCount{static_cast<std::int64_t>(status.st_blocks) * 512};

    std::vector<char> copy(path.begin(), path.end());
    copy.push_back('\0');
    char* roots[] = {copy.data(), nullptr};
    FTS* walk = ::fts_open(roots, FTS_NOCHDIR | FTS_PHYSICAL | FTS_XDEV, nullptr);
    if (walk == nullptr) return ByteCount::zero;

    std::int64_t total = 0;
    // Inode numbers are unique only within one device, which FTS_XDEV guarantees here.
    std::unordered_set<ino_t> linkedInodes;
    while (FTSENT* entry = ::fts_read(walk)) {
        if (isCancelled && isCancelled()) break;
        if (entry->fts_statp == nullptr) continue;
        const struct stat& entryStatus = *entry->fts_statp;
        switch (entry->fts_info) {
        case FTS_F:
        case FTS_SL:
        case FTS_SLNONE:
        case FTS_DEFAULT:
            // Files with a single link skip the set, which keeps it small on large trees.
            if (entryStatus.st_nlink < 2 || linkedInodes.insert(entryStatus.st_ino).second) {
                total += static_cast<std::int64_t>(entryStatus.st_blocks) * 512;
            }
            break;
        case FTS_D:
            if (entry->fts_level >= 1 && skipFolder &&
                skipFolder(std::string(entry->fts_path, entry->fts_pathlen))) {
                ::fts_set(walk, entry, FTS_SKIP);
            } else {
                total += static_cast<std::int64_t>(entryStatus.st_blocks) * 512;
            }
            break;
        // Folders come round a second time after their contents (FTS_DP); counting them there too
        // would double their blocks.
        default: break;
        }
    }
    ::fts_close(walk);
    return ByteCount{total};
}

} // namespace sorvane
