#pragma once

#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "helperprotocol/ItemResult.hpp"

namespace sorvane::RotatedLogs {

// A log the rotation has set aside: "*.gz", "*.old", or a name ending in "." and a number of any length.
bool isRotatedName(std::string_view name);

// The helper's folder inside the log folder where a log is set aside to be judged a last time. A log
// there is named "<pid>-<number>-<its name>", so that a helper that ended before it was removed can
// put it back.
inline constexpr std::string_view setAsideName = ".sorvane-helper-removing";

// The length of the name a log named `name` is set aside under, at the most: longer than NAME_MAX and
// it is kept, "nameTooLong", dry run or not.
std::size_t setAsideLength(std::string_view name);

// Files by device and inode.
using FileIds = std::set<std::pair<dev_t, ino_t>>;

// The files a process other than this one holds open for writing, as far as `proc` shows the
// processes; a descriptor whose flags cannot be read counts as writing, since keeping a log is the
// safe mistake. One look at every process, for every log of a request.
FileIds openForWriting(const std::string& proc = "/proc");

// Removes the entry `name` directly in `folder` only when it is a rotated log no one writes: a regular
// file with one link, opened without following links and judged by the open file. Only that very file
// goes: the entry is renamed into the set-aside folder, unlinked there once it is the file judged, and
// put back otherwise. A file in `writing` is in use and kept. Anything else is kept, with the reason.
// The result carries `reported` as its path.
ItemResult remove(const std::string& folder, const std::string& name, std::string reported, bool dryRun,
                  const FileIds& writing);

// Puts every log left in the set-aside folder of `folder` (by a helper that ended before it was
// removed) back under its name, or removes it where that name has been taken since. One line per
// file for the log; nothing when the folder is missing.
std::vector<std::string> restoreSetAside(const std::string& folder);

} // namespace sorvane::RotatedLogs
