#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "cleanup/MoveOutcome.hpp"
#include "scanning/LargeFile.hpp"

namespace sorvane {

// The large-files page's decisions, none of which touches a file. Path sets
// hold exact path texts.
struct LargeFileRules {
  using PathSet = std::unordered_set<std::string>;

  // Files last used more than `years` × 365 days before `now`; a file never
  // used counts as old. Below one year the filter is off.
  [[nodiscard]] static std::vector<LargeFile>
  olderThan(const std::vector<LargeFile> &files, int years,
            std::chrono::system_clock::time_point now);

  // The ticked files, in list order, as Trash items under `root`.
  [[nodiscard]] static std::vector<CleanupItem>
  trashItems(const std::vector<LargeFile> &files, const PathSet &selected,
             const std::string &root);

  // The mover's verified sources, in their order; a path no longer listed gives
  // nothing.
  [[nodiscard]] static std::vector<CleanupItem>
  trashItemsForPaths(const std::vector<std::string> &paths,
                     const std::vector<LargeFile> &files,
                     const std::string &root);

  // The list after a removal: what was not ticked, not handled (when a handled
  // set is given), or kept.
  [[nodiscard]] static std::vector<LargeFile>
  remainingFiles(const std::vector<LargeFile> &files, const PathSet &selected,
                 const std::optional<PathSet> &handled, const PathSet &kept);

  // The text key explaining one file's move; none for a file that moved.
  [[nodiscard]] static std::optional<std::string>
  messageKey(const MoveOutcome &outcome);
};

} // namespace sorvane
