#pragma once

#include <string_view>

namespace sorvane {

// A launch job's label as accepted before it goes to a service tool (as root, in the helper): ASCII
// letters, digits, ".", "-" and "_", at most 200 of them, not starting with "." or "-", without "..".
bool isValidLabel(std::string_view label);

} // namespace sorvane
