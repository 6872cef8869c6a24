#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sorvane {

// One copy of a duplicated file; identified by its path.
struct DuplicateFile {
    std::string path;
    std::optional<std::chrono::system_clock::time_point> modified;

    [[nodiscard]] std::string name() const;

    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

} // namespace sorvane
