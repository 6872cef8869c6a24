#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The path as the user reads it: a leading home folder becomes "~". Only a whole leading home counts
// ("/home/ann" and "/home/ann/x", not "/home/anna/x" or "/srv/home/ann/x"), so other users' and other
// volumes' paths are shown as they are.
std::string abbreviateHome(std::string_view path, std::string_view home);

} // namespace sorvane
