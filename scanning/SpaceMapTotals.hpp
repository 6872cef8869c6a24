#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "scanning/SpaceNode.hpp"

namespace sorvane {

// The folder totals of earlier walks, so that listing a folder again walks only the folders that changed
// since: a removal at one path leaves its siblings' totals good, and the folders above it only lose its
// size. Keyed by path as the listings give it.
struct SpaceMapTotals {
    std::map<std::string, ByteCount> folders;

    // Keeps the totals of the measured folders of a listing.
    void record(const std::vector<SpaceNode>& listing);
    // The known totals of the direct entries of `folder`, to hand to the next listing of it.
    [[nodiscard]] std::map<std::string, ByteCount> entriesOf(const std::string& folder) const;
    // `path` is gone with its `size`: its total and those inside it are forgotten, the folders that
    // contain it lose the size.
    void removed(const std::string& path, ByteCount size);
    // Something at `path` changed by an unknown amount: its total, those inside it and those of the
    // folders containing it are forgotten.
    void changed(const std::string& path);
    void clear() { folders.clear(); }

    friend bool operator==(const SpaceMapTotals&, const SpaceMapTotals&) = default;
};

} // namespace sorvane
