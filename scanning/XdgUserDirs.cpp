/*
 * Scans the user-dirs.dirs file for one key as plain text, without running it as shell code. A
 * line that does not fit is skipped and does not end the search.
 */
#include "scanning/XdgUserDirs.hpp"

#include <fstream>

namespace sorvane {

std::optional<std::string> xdgUserDir(const std::string& home, std::string_view key,
                                      const std::string& configHome) {
    const std::string file = (configHome.empty() ? home + "/.config" : configHome) + "/user-dirs.dirs";
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const std::string prefix = "XDG_" + std::string(key) + "_DIR=";
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(start + prefix.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) {
            // "$HOME" is five characters long: with home "/home/u", "$HOME/Videos" becomes
            // "/home/u/Videos".
            value = home + value.substr(5);
        } else if (!value.starts_with('/')) {
            continue;
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // Both sides lose their trailing slashes, so "$HOME/" still equals a home given as
        // "/home/u/".
        std::string homeTrimmed = home;
        while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/') homeTrimmed.pop_back();
        // Assigned on each valid line, so the last one wins, as in a shell, and can also clear an
        // earlier folder.
        found = value == homeTrimmed ? std::nullopt : std::optional<std::string>(value);
    }
    return found;
}

} // namespace sorvane
