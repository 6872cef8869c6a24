#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/SizeCalculator.hpp"
#include "scanning/DuplicateGroup.hpp"

namespace sorvane {

using ProgressReport = std::function<void(double fraction)>;

// Finds sets of byte-for-byte identical files (by SHA-256) under a list of folders.
struct DuplicateFinder {
    // One file met by the walk.
    struct Candidate {
        std::string path;
        std::int64_t size = 0; // logical bytes
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::optional<std::chrono::system_clock::time_point> modified;

        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    std::vector<std::string> roots; // walked in this order
    ByteCount minimumSize;          // inclusive
    // Folders read and files hashed at once; 0 takes the processors this process may run on.
    int concurrency = 0;
    // Folders whose copies go after the others in a group (see DuplicateSelection::keeperFirst).
    std::vector<std::string> transientFolders{};

    static constexpr std::array<std::string_view, 6> defaultFolders{"Desktop",  "Documents", "Downloads",
                                                                    "Pictures", "Movies",    "Music"};
    static constexpr std::array<std::string_view, 12> skippedFolderNames{
        "node_modules", "Pods", "Carthage", "DerivedData", "build", ".build",
        "vendor",       "venv", ".venv",    "target",      "dist",  "__pycache__"};
    static constexpr std::array<std::string_view, 11> skippedFolderExtensions{
        "framework", "xcframework", "bundle",   "app",       "appex",      "plugin",
        "kext",      "lproj",       "xcassets", "xcodeproj", "xcworkspace"};

    // The user's six folders (by their localised names), in order; "Movies" is the user's videos folder where
    // one exists. Their Downloads and Desktop are the transient folders.
    [[nodiscard]] static DuplicateFinder defaultRoots(const std::string& home, ByteCount minimumSize);

    // Never fails. Progress: 0.3 once the roots are walked, 0.3 + 0.7 × k / n as the k-th of the n
    // colliding size classes is finished, 1.0 at the end, also after a cancellation. Both closures are
    // called on the calling thread only. A cancelled scan returns the groups of the size classes finished
    // before it (none when cancelled during the walk).
    [[nodiscard]] std::vector<DuplicateGroup> scan(const CancelTest& isCancelled,
                                                   const ProgressReport& progress) const;

    // Candidates by their size, each list in the order of a sequential walk of the roots in turn.
    // Nothing when cancelled.
    [[nodiscard]] std::optional<std::map<std::int64_t, std::vector<Candidate>>>
    collect(const CancelTest& isCancelled) const;

    // One candidate per file: several paths to one device and inode (hard links, overlapping roots)
    // keep the first met.
    [[nodiscard]] static std::vector<Candidate> collapseHardLinks(const std::vector<Candidate>& bucket);

    // Hex SHA-256 of the first `limit` bytes, or of the whole file when `wholeFile`. Nothing when the file
    // cannot be opened or read, or when the bytes read are not what `expectedSize` promises (the first
    // min(limit, expectedSize) bytes, or exactly `expectedSize` for the whole file): a file that changed
    // or failed to read must never match another.
    [[nodiscard]] static std::optional<std::string> digest(const std::string& path, std::int64_t limit,
                                                           bool wholeFile, std::int64_t expectedSize);

    [[nodiscard]] static std::string hexString(const std::array<unsigned char, 32>& digest);
};

} // namespace sorvane
