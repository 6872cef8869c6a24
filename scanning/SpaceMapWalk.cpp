#include "scanning/SpaceMapWalk.hpp"

#include <unordered_set>

#include "scanning/DirectoryWalk.hpp"

namespace sorvane {

namespace {

struct LinkedFile {
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
};

// What one thread counted, by folder; merged once the walk is over.
struct Tally {
    std::vector<std::int64_t> bytes;
    std::vector<std::vector<LinkedFile>> linked;
};

} // namespace

std::vector<std::optional<ByteCount>> SpaceMapWalk::measure(const std::vector<Folder>& folders,
                                                            const Options& options) {
    if (folders.empty()) return {};
    std::vector<std::string> roots;
    roots.reserve(folders.size());
    for (const Folder& folder : folders) roots.push_back(folder.path);

    WalkOptions walk;
    walk.threads = options.threads;
    walk.boundary = WalkOptions::Boundary::mount;
    walk.isCancelled = options.isCancelled;
    walk.onFinished = options.onFinished;
    std::vector<Tally> tallies(walkWorkers(walk),
                               Tally{std::vector<std::int64_t>(folders.size()),
                                     std::vector<std::vector<LinkedFile>>(folders.size())});
    const WalkOutcome outcome = walkDirectories(roots, walk, [&](const WalkEntry& entry, unsigned worker) {
        Tally& tally = tallies[worker];
        const std::int64_t bytes = static_cast<std::int64_t>(entry.status.stx_blocks) * 512;
        if (!entry.isDirectory()) {
            if (entry.status.stx_nlink < 2) {
                tally.bytes[entry.root] += bytes;
            } else {
                tally.linked[entry.root].push_back({entry.status.stx_ino, bytes});
            }
            return WalkAction::skipDescendants;
        }
        if (options.skipFolder && options.skipFolder(entry.path())) return WalkAction::skipDescendants;
        tally.bytes[entry.root] += bytes;
        return WalkAction::descend; // a mount point counts its own blocks but is not entered
    });

    std::vector<std::optional<ByteCount>> totals(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!outcome.begun[i]) continue;
        std::int64_t bytes = folders[i].ownBytes;
        std::unordered_set<std::uint64_t> linkedInodes;
        for (const Tally& tally : tallies) {
            bytes += tally.bytes[i];
            for (const LinkedFile& file : tally.linked[i]) {
                if (linkedInodes.insert(file.inode).second) bytes += file.bytes;
            }
        }
        totals[i] = ByteCount{bytes};
    }
    return totals;
}

} // namespace sorvane
