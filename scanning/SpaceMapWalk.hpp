#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/SizeCalculator.hpp"

namespace sorvane {

// Measures the folders of one listing together on a bounded set of threads, so that one large folder
// does not leave the other processors idle. Counts what SizeCalculator counts, with one stat per entry
// and no path built for anything but folders; unlike it, the walk also stops at a bind mount of the same
// file system (another mount id), which would else be counted twice.
struct SpaceMapWalk {
    struct Folder {
        std::string path; // the walk stays on this folder's own device and mount
        std::int64_t ownBytes = 0; // the folder's own allocated bytes
    };

    struct Options {
        unsigned threads = 0; // 0: one per available processor
        // Both tests may be called from several threads at once. The skip test sees folders below each
        // measured folder; a skipped folder counts nothing, not even its own blocks.
        CancelTest isCancelled;
        FolderSkipTest skipFolder;
        // The number of folders measured in full so far; called on the calling thread.
        std::function<void(std::size_t finished)> onFinished;
    };

    // A file with more than one link, as a walk met it.
    struct LinkedFile {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t bytes = 0;
        std::uint64_t links = 0; // the names the file has
        std::uint64_t met = 1;   // of those, the ones the walk met

        friend bool operator==(const LinkedFile&, const LinkedFile&) = default;
    };
    struct Measured {
        ByteCount size;
        // The files with several links inside the folder, each once with the number of its names met there;
        // `size` includes them.
        std::vector<LinkedFile> linked;
    };

    // The allocated bytes of each folder, a file with several links counted once in all of them: in the
    // first folder of the list that holds it. Never fails: what cannot be read counts nothing. After a
    // cancellation a folder whose walk had begun has its partial total and one that had not begun has none.
    [[nodiscard]] static std::vector<std::optional<ByteCount>> measure(const std::vector<Folder>& folders,
                                                                       const Options& options);
    // Each folder on its own, with its files of several links, for a caller that counts them once across
    // more than one walk.
    [[nodiscard]] static std::vector<std::optional<Measured>>
    measureLinked(const std::vector<Folder>& folders, const Options& options);
};

} // namespace sorvane
