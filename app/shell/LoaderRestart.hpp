#pragma once

#include <string>
#include <vector>

namespace sorvane::LoaderRestart {

// The entries of a NULL-ended environment that set no variable making the program load code from
// elsewhere (LoaderEnvironment); empty when there is nothing to drop.
std::vector<char*> withoutLoaderVariables(char** environment);

// What to start again: `program` while it is still the very file running (so the new process keeps the
// program's name, which ps and pgrep show), else the running file itself.
std::string programToStart(const std::string& program, const std::string& running = "/proc/self/exe");

// The helper turns away a program started with such a variable, which some desktops and sandboxes set
// for plug-ins of their own. Starts `program` (the running program's resolved path) again in place, with
// the same arguments and without those variables, when `environment` has any; the new start finds none,
// so it happens at most once. Returns only when there was nothing to drop or the start failed.
void restartWithoutLoaderVariables(const std::string& program, char** argv, char** environment);

} // namespace sorvane::LoaderRestart
