#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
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

// Removes the entry `name` directly in `folder` only when it is a rotated log no one writes: a regular
// file with one link, opened without following links and judged by the open file. No one writes it when
// it takes a read lease, which the kernel grants only while no one has the file open for writing; the
// lease is held while the file is judged and set aside, and a writer that comes meanwhile keeps the file.
// Only that very file goes: the entry is renamed into the set-aside folder, unlinked there once it is the
// file judged, and put back otherwise. Anything else is kept, with the reason. The result carries
// `reported` as its path.
// A lease's break is announced with SIGIO, whose default ends the process: the caller ignores it.
ItemResult remove(const std::string& folder, const std::string& name, std::string reported, bool dryRun);

// Puts every log left in the set-aside folder of `folder` (by a helper that ended before it was
// removed) back under its name, or removes it where that name has been taken since. One line per
// file for the log; nothing when the folder is missing.
std::vector<std::string> restoreSetAside(const std::string& folder);

} // namespace sorvane::RotatedLogs
