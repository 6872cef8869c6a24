#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

struct VolumeFreeSpace {
    // Bytes an unprivileged user may still write on the volume holding `path`; none when it cannot be asked.
    [[nodiscard]] static std::optional<std::int64_t> freeBytes(const std::string& path);
};

} // namespace sorvane
