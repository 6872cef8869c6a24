#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace sorvane::testing {

// The original places of what the Trash of `dataHome` holds, read from its info files as a file manager
// reads them (the places are percent-encoded there).
inline std::set<std::string> trashedPaths(const std::filesystem::path& dataHome) {
    const auto decoded = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(text[i]);
            }
        }
        return out;
    };
    std::set<std::string> paths;
    std::error_code error;
    for (const auto& info : std::filesystem::directory_iterator(dataHome / "Trash/info", error)) {
        std::ifstream file(info.path());
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with("Path=")) paths.insert(decoded(line.substr(5)));
        }
    }
    return paths;
}

} // namespace sorvane::testing
