#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "scanning/MemoryMonitor.hpp"

namespace sorvane {

// The applications a person started and sees, read from /proc: the desktop's counterpart of the
// workspace's regular applications. A process belongs to one when the desktop put it in the systemd
// scope or service it made for an application ("app-gnome-org.gnome.Evolution-4711.scope"), or when its
// executable is the program of a shown desktop entry. All processes of one application count as one,
// stood for by the one that started first.
struct RegularApps {
    struct Options {
        std::filesystem::path proc = "/proc";
        // The XDG "applications" folders, the one that wins an identifier first.
        std::vector<std::filesystem::path> applicationFolders;
        uid_t user = 0;
        // Left out: the program does not list itself.
        std::int32_t ownProcess = 0;
    };

    // A desktop entry a person can launch.
    struct Entry {
        std::string id;      // "org.gnome.Evolution"
        std::string name;    // "Evolution"
        std::string program; // base name of the executable, "evolution"
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The user's applications in the order they started; `bundleIdentifier` is the desktop identifier.
    static std::vector<MemoryMonitor::Process> list(const Options& options);

    // The XDG "applications" folders of this session: the data home's, then the data folders'.
    static std::vector<std::filesystem::path> systemApplicationFolders();

    // The application identifier of the systemd unit that holds a process, from its /proc/PID/cgroup
    // text; none when the unit is no application's.
    static std::optional<std::string> applicationOfCgroup(std::string_view cgroupText);
    // None for an entry that is not an application or is hidden from the menus.
    static std::optional<Entry> parseEntry(std::string id, std::string_view text);
};

} // namespace sorvane
