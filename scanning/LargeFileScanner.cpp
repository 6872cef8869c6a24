/*
 * Finds large files under the home folder in two stages. The walk's callback files each hit under
 * the number of the worker that reports it, so the callback takes no lock. After the walk the
 * lists are joined, sorted by size and rid of repeated names for the same file; the sort must come
 * first, because it decides which name stays.
 */
#include "scanning/LargeFileScanner.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>

#include "scanning/DirectoryWalk.hpp"

namespace sorvane {

namespace {

// Whatever is finer than the system clock's own tick is cut off by the cast.
std::chrono::system_clock::time_point accessTime(const struct statx& status) {
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds{status.stx_atime.tv_sec} + std::chrono::nanoseconds{status.stx_atime.tv_nsec})};
}

} // namespace

// Compares exactly, so the caller must lower-case first: "MOV" would come out as other.
LargeFile::Kind LargeFileScanner::kindOf(std::string_view extension) {
    if (tableContains(videoExtensions, extension)) return LargeFile::Kind::video;
    if (tableContains(diskImageExtensions, extension)) return LargeFile::Kind::diskImage;
    if (tableContains(archiveExtensions, extension)) return LargeFile::Kind::archive;
    return LargeFile::Kind::other;
}

std::vector<LargeFile> LargeFileScanner::scan(const CancelTest& isCancelled) const {
    WalkOptions options;
    options.boundary = WalkOptions::Boundary::device;
    options.skipHidden = true;
    options.isCancelled = isCancelled;
    std::vector<std::vector<LargeFile>> byWorker(walkWorkers(options));
    using LinkKey = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<std::unordered_map<std::string, LinkKey>> linkedByWorker(byWorker.size());
    walkDirectories({home}, options, [&](const WalkEntry& entry, unsigned worker) {
        // Applies just to the first level: Library directly in the home folder is skipped,
        // Projects/Library is walked.
        if (entry.level == 1 && tableContains(topLevelExclusions, entry.name))
            return WalkAction::skipDescendants;
        // Not followed, so a link's target is not counted through it.
        if (entry.isSymlink()) return WalkAction::skipDescendants;
        if (entry.isDirectory()) {
            const std::string extension = lowercasedExtension(entry.name);
            if (tableContains(packageExtensions, extension)) return WalkAction::skipDescendants;
            if (extension == "fcpbundle") {
                // A video editor's library is one item to the user: measured whole, never entered.
                std::string path = entry.path();
                const ByteCount size = SizeCalculator::allocatedSize(path);
                if (size >= minimumSize) {
                    byWorker[worker].push_back(
                        {std::move(path), size, accessTime(entry.status), LargeFile::Kind::video});
                }
                return WalkAction::skipDescendants;
            }
            return WalkAction::descend;
        }
        if (!entry.isRegularFile()) return WalkAction::skipDescendants;
        // stx_blocks counts units of 512 bytes whatever the file system's block size. A sparse
        // file is judged by what it occupies: with 8 blocks it counts as 4096 bytes, however long
        // it claims to be.
        const ByteCount allocated{static_cast<std::int64_t>(entry.status.stx_blocks) * 512};
        if (allocated < minimumSize) return WalkAction::skipDescendants;
        // The last-used date is the access time: the desktop keeps no separate usage catalogue.
        byWorker[worker].push_back(
            {entry.path(), allocated, accessTime(entry.status), kindOf(lowercasedExtension(entry.name))});
        // Must follow the push, as it reads the path back from the new element. Files with a
        // single link need no entry, and device plus inode identify the rest.
        if (entry.status.stx_nlink > 1)
            linkedByWorker[worker].emplace(byWorker[worker].back().path,
                                           LinkKey{entry.device(), entry.status.stx_ino});
        return WalkAction::skipDescendants;
    });
    std::vector<LargeFile> found;
    for (auto& files : byWorker) std::ranges::move(files, std::back_inserter(found));
    std::ranges::sort(found, [](const LargeFile& a, const LargeFile& b) {
        // Ties fall back to the path, so the order does not depend on which worker found a file.
        if (a.size != b.size) return a.size > b.size;
        return walkOrderLess(a.path, b.path);
    });
    // One file under several names is listed once, by its first name in the order above, so that the
    // list adds up to what the disk holds.
    std::set<LinkKey> listed;
    // insert() reports false for a key already listed. If a and b name one file and a sorts first,
    // a is inserted and stays, and b is erased; files absent from the link maps stay.
    std::erase_if(found, [&](const LargeFile& file) {
        for (const auto& linked : linkedByWorker) {
            if (const auto key = linked.find(file.path); key != linked.end())
                return !listed.insert(key->second).second;
        }
        return false;
    });
    return found;
}

} // namespace sorvane
