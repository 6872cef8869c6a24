#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// What dpkg's removal of `package` leaves in the status file below `root`: its record in the state
// "config-files". With `withFiles`, the files its list names below `root` go too, and the list with them.
inline void recordRemoval(const std::filesystem::path& root, const std::string& package, bool withFiles = false) {
    const auto statusPath = root / "var/lib/dpkg/status";
    std::stringstream read;
    read << std::ifstream(statusPath).rdbuf();
    std::string status = read.str();
    const std::string head = "Package: " + package + "\n";
    std::size_t record = status.starts_with(head) ? 0 : status.find("\n" + head);
    if (record == std::string::npos) return;
    record = status.find("Status: ", record);
    const std::size_t end = status.find('\n', record);
    status.replace(record, end - record, "Status: deinstall ok config-files");
    // As dpkg writes it: a scan reading it meanwhile must never find it empty.
    replaceFile(statusPath, status);
    if (!withFiles) return;
    const auto list = root / "var/lib/dpkg/info" / (package + ".list");
    std::ifstream listed(list);
    for (std::string line; std::getline(listed, line);) {
        if (line.size() > 1 && std::filesystem::is_regular_file(root / line.substr(1)))
            std::filesystem::remove(root / line.substr(1));
    }
    std::filesystem::remove(list);
}

} // namespace sorvane::testing
