#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/FileStat.hpp"

namespace sorvane {

// Which file or folder a path named when it was looked at. Device and inode alone do not tell: ext4 gives
// a file made right after another was deleted the same inode number. When the inode was made does: its
// birth time; where the file system keeps none, the generation number it gave the inode; failing both, the
// status-change time, which also moves when the file itself changes, so a changed file reads as another.
struct FileIdentity {
    // What `stamp` holds.
    enum class Birth { time, generation, statusChange };

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileKind kind = FileKind::other;
    Birth birth = Birth::statusChange;
    std::int64_t stamp = 0; // nanoseconds since 1970 for the times

    // The path's own identity, a final link not followed; none when it cannot be looked at.
    static std::optional<FileIdentity> of(const std::string& path);

    // Whether `moved`, read after a rename, is still this inode as made: a rename sets the status-change
    // time anew, so that stamp cannot tell.
    [[nodiscard]] bool survivesMoveAs(const FileIdentity& moved) const;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace sorvane
