/*
 * Remembers measured folder totals by path. record() adds them from listings, entriesOf() returns
 * those directly inside one folder, and removed() and changed() keep them true after a change on
 * disk.
 */
#include "scanning/SpaceMapTotals.hpp"

#include <algorithm>
#include <string_view>

namespace sorvane {

namespace {

std::string asFolder(std::string_view path) {
    std::string folder(path);
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

// The size test keeps "/" from containing itself.
bool contains(std::string_view folder, std::string_view path) {
    return path.size() > folder.size() && path.starts_with(asFolder(folder));
}

} // namespace

void SpaceMapTotals::record(const std::vector<SpaceNode>& listing) {
    for (const SpaceNode& node : listing)
        if (node.isDirectory && node.measured) folders.insert_or_assign(node.path, node.size);
}

std::map<std::string, ByteCount> SpaceMapTotals::entriesOf(const std::string& folder) const {
    const std::string prefix = asFolder(folder);
    std::map<std::string, ByteCount> entries;
    // Sorted keys put everything under the prefix side by side. For "/a", "/a/b" is taken and
    // "/a/b/c" passed over for its further slash.
    for (auto it = folders.lower_bound(prefix); it != folders.end() && it->first.starts_with(prefix); ++it) {
        if (it->first.find('/', prefix.size()) == std::string::npos) entries.insert(*it);
    }
    return entries;
}

void SpaceMapTotals::removed(const std::string& path, ByteCount size) {
    std::erase_if(folders, [&](const auto& entry) { return entry.first == path || contains(path, entry.first); });
    for (auto& [folder, total] : folders) {
        // Folders above shrink by the removed size, stopping at zero.
        if (contains(folder, path)) total = std::max(total - size, ByteCount::zero);
    }
}

void SpaceMapTotals::changed(const std::string& path) {
    // No size is known here, so the totals of folders above are dropped instead of adjusted.
    std::erase_if(folders, [&](const auto& entry) {
        return entry.first == path || contains(path, entry.first) || contains(entry.first, path);
    });
}

} // namespace sorvane
