#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvane::kernel_text {

// The whole content of a procfs or sysfs file (they report a size of 0, so it is read to the end);
// none when it cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path& path);

// "Name:  1234 kB" lines (as in /proc/meminfo and /proc/PID/status) as name → bytes. Lines that
// do not parse are skipped, because the files gain lines with kernel versions.
std::unordered_map<std::string, std::int64_t> kilobyteLines(std::string_view text);

// A decimal counter such as a sysfs statistics file holds, surrounding blanks allowed.
std::optional<std::uint64_t> counter(std::string_view text);

} // namespace sorvane::kernel_text
