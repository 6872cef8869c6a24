#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ByteCount.hpp"

namespace sorvane {

// One running application's memory; `pid` identifies it in lists.
struct ProcessMemory {
    std::int32_t pid = 0;
    std::string name;
    std::optional<std::string> bundleIdentifier;
    ByteCount footprint{};

    friend bool operator==(const ProcessMemory&, const ProcessMemory&) = default;
};

} // namespace sorvane
