#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteCount.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// A large file (or a video library folder measured whole) as the large-file scan lists it.
struct LargeFile {
    enum class Kind { video, diskImage, archive, other };

    std::string path;
    ByteCount size; // allocated bytes
    std::optional<std::chrono::system_clock::time_point> lastUsed;
    Kind kind = Kind::other;

    [[nodiscard]] std::string name() const;

    friend bool operator==(const LargeFile&, const LargeFile&) = default;
};

template <> struct EnumTraits<LargeFile::Kind> {
    static constexpr std::array<std::string_view, 4> names{"video", "diskImage", "archive", "other"};
};

// The part after the last "/" of a path; a path without "/" is its own last component.
std::string lastPathComponent(std::string_view path);

} // namespace sorvane
