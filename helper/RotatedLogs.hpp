#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "helperprotocol/ItemResult.hpp"

namespace sorvane::RotatedLogs {

// A log the rotation has set aside: "*.gz", "*.old", or a name ending in "." and a number of any length.
bool isRotatedName(std::string_view name);

// The helper's folder inside the log folder where a log is set aside to be judged a last time.
inline constexpr std::string_view setAsideName = ".sorvane-helper-removing";

// Removes the entry `name` directly in `folder` only when it is a rotated log no one writes: a regular
// file with one link, opened without following links and judged by the open file. Only that very file
// goes: the entry is renamed into the set-aside folder, unlinked there once it is the file judged, and
// put back otherwise. Anything else is kept, with the reason. The result carries `reported` as its path.
ItemResult remove(const std::string& folder, const std::string& name, std::string reported, bool dryRun,
                  const std::string& proc = "/proc");

// Whether a process other than this one holds the file (`device`, `inode`) open for writing, as far as
// `proc` shows the processes.
bool heldForWriting(dev_t device, ino_t inode, const std::string& proc);

} // namespace sorvane::RotatedLogs
