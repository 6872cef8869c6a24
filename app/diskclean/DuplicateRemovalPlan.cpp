/*
 * Sorts the ticked copies of each duplicate group into items to trash or skips. For every group it
 * first settles which copies go, then looks on disk for at least one remaining copy that still
 * matches the scan; that single answer decides the fate of all the group's ticked copies not
 * planned before.
 */
#include "app/diskclean/DuplicateRemovalPlan.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <unordered_set>

#include <sys/stat.h>

#include "scanning/DuplicateSelection.hpp"

namespace sorvane {

namespace {

// Still the copy the scan compared: a regular file of the group's size, modified when it was then.
bool isAsScanned(const DuplicateFile& file, ByteCount size) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link now standing at the path fails the
    // regular-file test instead of passing on its target's behalf.
    if (::lstat(file.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_size != size.bytes) return false;
    // With no recorded time, type and size alone decide.
    if (!file.modified) return true;
    using Clock = std::chrono::system_clock;
    const auto modified = Clock::time_point{std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds{status.st_mtim.tv_sec} + std::chrono::nanoseconds{status.st_mtim.tv_nsec})};
    return modified == *file.modified;
}

} // namespace

DuplicateRemovalPlan DuplicateRemovalPlan::make(const std::vector<DuplicateGroup>& groups,
                                                const std::set<std::string>& selected,
                                                const std::string& home) {
    DuplicateRemovalPlan plan;
    // A path met in an earlier group has been dealt with there.
    std::unordered_set<std::string> planned;
    const auto pathOf = [](const DuplicateFile& file) -> const std::string& { return file.path; };
    for (const DuplicateGroup& group : groups) {
        const std::vector<std::string> chosen =
            DuplicateSelection::selectedPaths(std::span(&group.files, 1), selected, pathOf);
        if (chosen.empty()) continue;
        const std::unordered_set<std::string> going(chosen.begin(), chosen.end());
        // One unchanged remaining copy is enough; copies that are themselves going do not count.
        const bool keeps = std::ranges::any_of(group.files, [&](const DuplicateFile& file) {
            return !going.contains(file.path) && isAsScanned(file, group.size);
        });
        for (const std::string& path : chosen) {
            // The first group decides for good: a path skipped there is not trashed by a later
            // group that does have an intact copy.
            if (!planned.insert(path).second) continue;
            if (keeps)
                plan.items.push_back(CleanupItem{path, home, group.size, CleanupItem::Mode::trash});
            else
                plan.skipped.push_back(CleanupResult::Skip{path, keptCopyChanged});
        }
    }
    return plan;
}

} // namespace sorvane
