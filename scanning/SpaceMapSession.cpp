/*
 * Moves between folders by way of the cache: open() shows a cached listing or hands back a
 * snapshot, after which the caller measures and ends with store() or, on cancelling, restore().
 */
#include "scanning/SpaceMapSession.hpp"

#include <string_view>

namespace sorvane {

namespace {

// The path as a folder prefix: with exactly one "/" added unless it already ends with one.
std::string asFolder(std::string_view path) {
    std::string folder(path);
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

} // namespace

SpaceMapSession::Opening SpaceMapSession::open(std::string folder, bool force) {
    if (!force) {
        if (const auto found = cache.find(folder); found != cache.end()) {
            path = folder;
            nodes = found->second;
            return Opening::cached();
        }
    }
    // The old screen must be moved out before `path` and `nodes` are overwritten.
    Snapshot snapshot{std::move(path), std::move(nodes)};
    path = std::move(folder);
    nodes.clear();
    return Opening::measure(std::move(snapshot));
}

void SpaceMapSession::store(const std::string& folder, std::vector<SpaceNode> listing) {
    // Copied, since the next line moves the listing into the cache.
    if (path == folder) nodes = listing;
    cache.insert_or_assign(folder, std::move(listing));
}

void SpaceMapSession::restore(const Snapshot& snapshot) {
    path = snapshot.path;
    nodes = snapshot.nodes;
}

void SpaceMapSession::invalidate(std::string changed) {
    const std::string changedFolder = asFolder(changed);
    // A change at "/a/b" drops "/", "/a", "/a/b/" and "/a/b/c" but keeps "/a/bc".
    std::erase_if(cache, [&](const auto& entry) {
        const std::string& key = entry.first;
        return key == changed || changed.starts_with(asFolder(key)) || key.starts_with(changedFolder);
    });
}

} // namespace sorvane
