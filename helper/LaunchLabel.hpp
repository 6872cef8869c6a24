#pragma once

#include <string_view>

namespace sorvane {

// A launch job's label as the helper accepts it before handing it to a service tool as root: ASCII
// letters, digits, ".", "-" and "_", at most 200 of them, not starting with "." or "-", without "..".
bool isValidLabel(std::string_view label);

} // namespace sorvane
