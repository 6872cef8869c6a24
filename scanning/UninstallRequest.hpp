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

} // namespace sorvane::UninstallRequest
