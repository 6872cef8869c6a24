#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scanning/SpaceNode.hpp"

namespace sorvane {

// The space map's navigation: the folder on screen, its listing, and the listings measured so far, so
// that going back to a measured folder shows it at once. A plain value; measuring is the caller's.
struct SpaceMapSession {
    // What was on screen before an opening, to put back when the measuring is cancelled.
    struct Snapshot {
        std::string path;
        std::vector<SpaceNode> nodes;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // Either the listing came from the cache and is on screen, or the folder must be measured.
    struct Opening {
        std::optional<Snapshot> restoring; // present when the folder must be measured

        static Opening measure(Snapshot snapshot) { return {std::move(snapshot)}; }
        static Opening cached() { return {}; }
        [[nodiscard]] bool isCached() const { return !restoring.has_value(); }

        friend bool operator==(const Opening&, const Opening&) = default;
    };

    std::string path;
    std::vector<SpaceNode> nodes; // empty while `path` is being measured
    // Keyed by the folder path exactly as opened: "/a/" and "/a" are different entries.
    std::map<std::string, std::vector<SpaceNode>> cache;

    SpaceMapSession() = default;
    explicit SpaceMapSession(std::string path) : path(std::move(path)) {}

    // A forced opening measures again but keeps the cached listing until a new one is stored.
    // Taken by value: the model reopens its own `path`.
    Opening open(std::string folder, bool force);
    // A listing for a folder no longer on screen only goes into the cache.
    void store(const std::string& folder, std::vector<SpaceNode> listing);
    void restore(const Snapshot& snapshot);
    void clearCache() { cache.clear(); }
    // Forgets the listings a change at `changed` affects: its own, those of the folders above it and
    // of the folders inside it. Containment is by whole components, so "/a/b" does not contain "/a/bc".
    void invalidate(std::string changed);

    friend bool operator==(const SpaceMapSession&, const SpaceMapSession&) = default;
};

} // namespace sorvane
