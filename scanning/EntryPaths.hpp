#pragma once

#include <string>
#include <vector>

#include "scanning/DesktopEntry.hpp"

namespace sorvane {

// The absolute paths a desktop entry names, as written and normalised: its program, every path among the
// words of Exec (past `env`, inside `sh -c` commands, after "NAME=" or "--option="), TryExec, Path and an
// Icon given as a path. A bare program is looked up in `searchPath`; in a shell command "~" and $HOME are
// `home`. A word that only looks like a path is named too: it can only keep more files where they are.
[[nodiscard]] std::vector<std::string> entryPaths(const DesktopEntry& entry, const std::string& home,
                                                  const std::vector<std::string>& searchPath);

} // namespace sorvane
