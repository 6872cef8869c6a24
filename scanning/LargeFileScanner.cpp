#include "scanning/LargeFileScanner.hpp"

#include <algorithm>

#include "scanning/DirectoryWalk.hpp"

namespace sorvane {

namespace {

std::chrono::system_clock::time_point accessTime(const struct stat& status) {
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds{status.st_atim.tv_sec} + std::chrono::nanoseconds{status.st_atim.tv_nsec})};
}

} // namespace

LargeFile::Kind LargeFileScanner::kindOf(std::string_view extension) {
    if (tableContains(videoExtensions, extension)) return LargeFile::Kind::video;
    if (tableContains(diskImageExtensions, extension)) return LargeFile::Kind::diskImage;
    if (tableContains(archiveExtensions, extension)) return LargeFile::Kind::archive;
    return LargeFile::Kind::other;
}

std::vector<LargeFile> LargeFileScanner::scan(const CancelTest& isCancelled) const {
    std::vector<LargeFile> found;
    walkDirectory(home, WalkOptions{.stayOnDevice = true}, isCancelled, [&](const WalkEntry& entry) {
        if (entry.level == 1 && tableContains(topLevelExclusions, entry.name))
            return WalkAction::skipDescendants;
        if (entry.isSymlink()) return WalkAction::skipDescendants;
        const std::string extension = lowercasedExtension(entry.name);
        if (entry.isDirectory()) {
            if (tableContains(packageExtensions, extension)) return WalkAction::skipDescendants;
            if (extension == "fcpbundle") {
                // A video editor's library is one item to the user: measured whole, never entered.
                const ByteCount size = SizeCalculator::allocatedSize(entry.path);
                if (size >= minimumSize) {
                    found.push_back({entry.path, size, accessTime(entry.status), LargeFile::Kind::video});
                }
                return WalkAction::skipDescendants;
            }
            return WalkAction::descend;
        }
        if (!entry.isRegularFile()) return WalkAction::skipDescendants;
        const ByteCount allocated{static_cast<std::int64_t>(entry.status.st_blocks) * 512};
        if (allocated < minimumSize) return WalkAction::skipDescendants;
        // The last-used date is the access time: the desktop keeps no separate usage catalogue.
        found.push_back({entry.path, allocated, accessTime(entry.status), kindOf(extension)});
        return WalkAction::skipDescendants;
    });
    std::ranges::stable_sort(found, std::ranges::greater{}, &LargeFile::size);
    return found;
}

} // namespace sorvane
