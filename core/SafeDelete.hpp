#pragma once

#include <functional>
#include <utility>

#include "core/CanonicalPath.hpp"
#include "core/DeleteReport.hpp"
#include "core/ValidatedPath.hpp"

namespace sorvane {

// Removes one validated path, a file or a whole tree, through folder descriptors opened without following
// links, so a folder swapped for a link mid-walk is never entered: the root helper runs this inside folders
// other users can write to. It never leaves the validated root's file system or mount, leaves locked
// entries in place, and acts only on the very file (device and inode) that was validated.
struct SafeDelete {
    SafeDelete() = default;
    SafeDelete(bool dryRun, int maxDepth, std::function<void(const CanonicalPath&)> beforeRemove = {},
               std::function<bool()> isCancelled = {})
        : dryRun(dryRun), maxDepth(maxDepth), beforeRemove(std::move(beforeRemove)),
          isCancelled(std::move(isCancelled)) {}

    // Walk, check and count as a real run would, removing nothing.
    bool dryRun = false;
    // The validated folder is level 0; deeper folders are left whole with `tooDeep`.
    int maxDepth = 128;
    // Called once with the validated path, just before its parent folder is opened.
    std::function<void(const CanonicalPath&)> beforeRemove;
    // Asked on entering every folder; true leaves that folder with `cancelled`. Empty means never.
    std::function<bool()> isCancelled;

    // Never fails: every problem becomes a skipped entry and the walk goes on. No rollback.
    [[nodiscard]] DeleteReport run(const ValidatedPath& target) const;
};

} // namespace sorvane
