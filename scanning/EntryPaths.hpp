#pragma once

#include <string>
#include <vector>

#include "scanning/DesktopEntry.hpp"

namespace sorvane {

// The absolute paths a desktop entry names, normalised: every word of Exec that could name a path, TryExec,
// Path and an Icon given as a path. Each argument is read both as one word and as a shell command list,
// whatever shell, flags or wrappers come before it, so a command handed to `bash -lc`, `sh -ec` or
// `env X=1 nohup sh --login -c` is read like any other; "~", $HOME and ${HOME} are `home`. A relative word
// is taken in the folder the command would run in: the entry's Path, else the home, moved by each `cd` of a
// shell command. Bare words are also looked up in `searchPath`. A word that only looks like a path is named
// too: it can only keep more files where they are.
[[nodiscard]] std::vector<std::string> entryPaths(const DesktopEntry& entry, const std::string& home,
                                                  const std::vector<std::string>& searchPath);

// The same for a command line already split into arguments, run in `workingDirectory` (a systemd unit's
// ExecStart, its WorkingDirectory).
[[nodiscard]] std::vector<std::string> commandPaths(const std::vector<std::string>& arguments,
                                                    const std::string& workingDirectory, const std::string& home,
                                                    const std::vector<std::string>& searchPath);

// The paths a launcher that is a script ("#!" first, at most 256 KiB) names in its commands, read as
// `commandPaths` reads a shell's command line, starting in `workingDirectory`; none for anything else. A
// wrapper script in ~/bin that changes into a game's folder names that folder.
[[nodiscard]] std::vector<std::string> scriptPaths(const std::string& path, const std::string& workingDirectory,
                                                   const std::string& home,
                                                   const std::vector<std::string>& searchPath);

// The words of a shell command line, quoting undone and "~"/$HOME expanded, one list per simple command
// (split at ";", "&&", "||", "|", "&", new lines, parentheses and substitutions).
[[nodiscard]] std::vector<std::vector<std::string>> shellCommands(std::string_view text, const std::string& home);

} // namespace sorvane
