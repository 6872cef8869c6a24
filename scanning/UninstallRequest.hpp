#pragma once

#include <string>
#include <vector>

#include "scanning/InstalledApp.hpp"

namespace sorvane::UninstallRequest {

// The listed applications that requested paths name, in request order, each once. A path names an
// application by its own path, its desktop entry, or, for a program in the home folder, any file inside the
// folder that goes with it. Paths are compared with symbolic links resolved; protected applications and
// paths naming no application are dropped. When two listed applications resolve to one path, the later
// one answers.
std::vector<InstalledApp> resolve(const std::vector<std::string>& paths,
                                  const std::vector<InstalledApp>& apps);

// `path` with symbolic links resolved as far as it exists, the rest tidied by text, without a trailing
// slash: two texts that name one place come out equal.
std::string resolvedPath(const std::string& path);

} // namespace sorvane::UninstallRequest
