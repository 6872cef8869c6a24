#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/SizeCalculator.hpp"
#include "scanning/SpaceMapRules.hpp"
#include "scanning/SpaceNode.hpp"

namespace sorvane {

// Lists one folder level with the size of each entry, for the space map.
struct SpaceMap {
    using Progress = std::function<void(double fraction)>;

    struct Request {
        std::string folder;
        // Listed with size zero and never walked; with a non-empty set, photo libraries too.
        std::set<std::string> excluded;
        // Folders listed unmeasured and not openable wherever they appear (a seam for tests).
        std::set<std::string> kernelFolders{SpaceMapRules::kernelFolders.begin(),
                                            SpaceMapRules::kernelFolders.end()};
        unsigned threads = 0; // measuring threads; 0: one per processor
        // Totals of entry folders from an earlier walk that still hold: listed with them, not walked.
        std::map<std::string, ByteCount> knownSizes{};
    };

    // The folder's direct entries, largest first, entries of equal size in name order. Symbolic links are
    // left out, and so are entries that measure zero. A folder on another file system than the listed
    // one (another disk, a network or bind mount) is listed unmeasured but can still be opened. Never
    // fails: a folder that cannot be listed gives an empty list and no progress. `isCancelled` may be
    // called from several threads at once; after it answers true, the entries whose measuring had begun
    // come back with what was counted so far. `progress` is called on the calling thread and ends at 1.
    [[nodiscard]] static std::vector<SpaceNode>
    children(const Request& request, const CancelTest& isCancelled, const Progress& progress);
    [[nodiscard]] static std::vector<SpaceNode> children(const std::string& folder,
                                                         const std::set<std::string>& excluded,
                                                         const CancelTest& isCancelled,
                                                         const Progress& progress);

    struct Split {
        std::vector<SpaceNode> shown;
        ByteCount remainder;

        friend bool operator==(const Split&, const Split&) = default;
    };

    // The first `limit` measured nodes (none for a limit below one) and the summed size of the measured
    // nodes after them; unmeasured nodes take no part.
    [[nodiscard]] static Split split(const std::vector<SpaceNode>& nodes, std::int64_t limit);
};

} // namespace sorvane
