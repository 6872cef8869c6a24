/*
 * Filters the list of large files and turns chosen ones into Trash items, working only on the
 * values passed in. Files are matched by exact path text, and results keep the order of the list
 * that drives the loop. The two item builders share trashItem, which takes path and size from the
 * listed file.
 */
#include "cleanup/LargeFileRules.hpp"

#include <algorithm>

namespace sorvane {
namespace {

CleanupItem trashItem(const LargeFile &file, const std::string &root) {
  return CleanupItem{file.path, root, file.size, CleanupItem::Mode::trash};
}

} // namespace

std::vector<LargeFile>
LargeFileRules::olderThan(const std::vector<LargeFile> &files, int years,
                          std::chrono::system_clock::time_point now) {
  if (years < 1)
    return files;
  // Widened before multiplying: one year is 31,536,000 seconds, so from 69 years on the product no
  // longer fits 32 bits.
  const auto cutoff =
      now - std::chrono::seconds(std::int64_t{years} * 365 * 24 * 3600);
  std::vector<LargeFile> old;
  for (const auto &file : files) {
    // A file used exactly at the cutoff is not old.
    if (!file.lastUsed || *file.lastUsed < cutoff)
      old.push_back(file);
  }
  return old;
}

std::vector<CleanupItem>
LargeFileRules::trashItems(const std::vector<LargeFile> &files,
                           const PathSet &selected, const std::string &root) {
  std::vector<CleanupItem> items;
  for (const auto &file : files) {
    if (selected.contains(file.path))
      items.push_back(trashItem(file, root));
  }
  return items;
}

std::vector<CleanupItem>
LargeFileRules::trashItemsForPaths(const std::vector<std::string> &paths,
                                   const std::vector<LargeFile> &files,
                                   const std::string &root) {
  std::vector<CleanupItem> items;
  for (const auto &path : paths) {
    // Walks the paths, not the files, to keep the caller's order; a path given twice yields two
    // items.
    const auto file = std::ranges::find(files, path, &LargeFile::path);
    if (file != files.end())
      items.push_back(trashItem(*file, root));
  }
  return items;
}

std::vector<LargeFile> LargeFileRules::remainingFiles(
    const std::vector<LargeFile> &files, const PathSet &selected,
    const std::optional<PathSet> &handled, const PathSet &kept) {
  std::vector<LargeFile> remaining;
  for (const auto &file : files) {
    // A file leaves the list only when it is ticked, handled and not kept. Without a handled set,
    // being ticked and not kept is enough.
    if (!selected.contains(file.path) ||
        (handled && !handled->contains(file.path)) || kept.contains(file.path))
      remaining.push_back(file);
  }
  return remaining;
}

std::optional<std::string>
LargeFileRules::messageKey(const MoveOutcome &outcome) {
  if (const auto *skipped = std::get_if<MoveOutcome::Skipped>(&outcome.value)) {
    // The cancel text is the clean-up's own, shared with every other screen.
    if (skipped->reason == MoveSkipReason::cancelled)
      return "skip.cancelled";
    // The reason's raw name completes the key, as in "bigFiles.skip.noSpace".
    return "bigFiles.skip." + std::string(toRaw(skipped->reason));
  }
  // Failures other than a size mismatch, such as "no free name", share the copy text.
  if (const auto *failed = std::get_if<MoveOutcome::Failed>(&outcome.value))
    return failed->message == "size mismatch" ? "bigFiles.fail.size"
                                              : "bigFiles.fail.copy";
  return std::nullopt;
}

} // namespace sorvane
