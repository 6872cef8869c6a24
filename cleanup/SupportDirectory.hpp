#pragma once

#include <filesystem>
#include <string_view>

namespace sorvane::SupportDirectory {

// The per-user data folder, "Library/Application Support/Sorvane" under the home folder. Pure: the
// folder is created by whichever store first writes into it.
std::filesystem::path url(std::string_view home);

} // namespace sorvane::SupportDirectory
