#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sorvane {

// When a program was last started: running a program reads its file, which sets the file's access time.
// None when the file cannot be read or its volume is mounted without access times, where the time says
// nothing about use, and none for a program never started: read last when it was installed.
std::optional<std::chrono::system_clock::time_point> programAccessTime(const std::string& path);

} // namespace sorvane
