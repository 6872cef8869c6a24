#pragma once

namespace sorvane {

// Whose file-system conventions a canonical path follows. The program runs on Linux; the macOS
// conventions stay so that paths written for them (rule files, stored lists) keep their meaning in tests.
enum class PathPlatform {
    // Case-sensitive comparison keys (ext4 tells "Caches" from "caches", so folding case would let an
    // allowed-root check accept a different folder), no aliases, no data-volume prefix.
    gnuLinux,
    // Case-folded keys, "/tmp", "/var" and "/etc" resolved under "/private", the data-volume prefix dropped.
    macOS,
};

inline constexpr PathPlatform kHostPathPlatform = PathPlatform::gnuLinux;

} // namespace sorvane
