#pragma once

#include <string>
#include <vector>

namespace sorvane::LoaderRestart {

// The entries of a NULL-ended environment that set no variable making the program load code from
// elsewhere (LoaderEnvironment); empty when there is nothing to drop.
std::vector<char*> withoutLoaderVariables(char** environment);

// The helper turns away a program started with such a variable, which some desktops and sandboxes set
// for plug-ins of their own. Starts this program again in place, with the same arguments and without
// those variables, when `environment` has any; the new start finds none, so it happens at most once.
// Returns only when there was nothing to drop or the start failed.
void restartWithoutLoaderVariables(char** argv, char** environment);

} // namespace sorvane::LoaderRestart
