#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

// Which file or folder a path named when it was looked at: a file moved into its place, or the same name
// made again, has another identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The path's own identity, a final link not followed; none when it cannot be looked at.
    static std::optional<FileIdentity> of(const std::string& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace sorvane
