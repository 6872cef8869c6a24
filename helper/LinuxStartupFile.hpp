#pragma once

#include <string_view>

namespace sorvane::LinuxStartupFile {

// A unit name that may go to systemctl as one argument: letters, digits and ":_.@-\", not starting
// with "-" or ".", ending in ".service".
bool isValidServiceName(std::string_view name);

} // namespace sorvane::LinuxStartupFile
