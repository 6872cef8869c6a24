/*
 * Adds up the allocated bytes below a list of folders in one parallel walk, taking care that a
 * file with several links is not counted twice. measureLinked walks all folders together, lets the
 * workers count into separate slots and merges these per folder once the walk has ended. measure
 * builds on it and subtracts files that an earlier folder already holds, so its totals depend on
 * the order of the list.
 */
#include "scanning/SpaceMapWalk.hpp"

#include <functional>
#include <sys/sysmacros.h>
#include <unordered_map>
#include <unordered_set>

#include "scanning/DirectoryWalk.hpp"

namespace sorvane {

namespace {

// Keeps the counts of two threads off one cache line.
constexpr std::size_t kGap = 64 / sizeof(std::int64_t);

// Inode numbers are unique within one device only, so it takes both to tell two files apart.
struct LinkKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const LinkKey&, const LinkKey&) = default;
};
struct LinkKeyHash {
    std::size_t operator()(const LinkKey& key) const noexcept {
        return std::hash<std::uint64_t>{}(key.inode * 31 + key.device);
    }
};

} // namespace

std::vector<std::optional<ByteCount>> SpaceMapWalk::measure(const std::vector<Folder>& folders,
                                                            const Options& options) {
    std::vector<std::optional<ByteCount>> totals;
    totals.reserve(folders.size());
    std::unordered_set<LinkKey, LinkKeyHash> counted;
    for (const std::optional<Measured>& measured : measureLinked(folders, options)) {
        if (!measured) {
            // An empty entry keeps the totals at the same indexes as the folders.
            totals.emplace_back();
            continue;
        }
        std::int64_t bytes = measured->size.bytes;
        for (const LinkedFile& file : measured->linked) {
            // The folder's size already includes the file, so one seen in an earlier folder is
            // taken off again: with a 4096-byte file linked from the first and the second folder,
            // the first keeps the 4096 and the second loses them.
            if (!counted.insert({file.device, file.inode}).second) bytes -= file.bytes;
        }
        totals.emplace_back(ByteCount{bytes});
    }
    return totals;
}

std::vector<std::optional<SpaceMapWalk::Measured>>
SpaceMapWalk::measureLinked(const std::vector<Folder>& folders, const Options& options) {
    if (folders.empty()) return {};
    std::vector<std::string> roots;
    roots.reserve(folders.size());
    for (const Folder& folder : folders) roots.push_back(folder.path);

    WalkOptions walk;
    walk.threads = options.threads;
    walk.boundary = WalkOptions::Boundary::mount;
    walk.isCancelled = options.isCancelled;
    walk.onFinished = options.onFinished;
    // What each thread counted, by folder, merged once the walk is over.
    const unsigned workers = walkWorkers(walk);
    // Each worker has its own row of counts, so no lock is needed. With 3 folders a row is 3 + 8 =
    // 11 wide, and worker 2 counts folder 1 at 2 * 11 + 1 = 23.
    const std::size_t stride = folders.size() + kGap;
    std::vector<std::int64_t> counted(workers * stride);
    std::vector<std::vector<std::vector<LinkedFile>>> linked(workers,
                                                             std::vector<std::vector<LinkedFile>>(folders.size()));
    const WalkOutcome outcome = walkDirectories(roots, walk, [&](const WalkEntry& entry, unsigned worker) {
        const std::int64_t bytes = static_cast<std::int64_t>(entry.status.stx_blocks) * 512;
        if (!entry.isDirectory()) {
            // A file with one name is added at once; the others wait for the merge, since two
            // workers may meet names of the same file.
            if (entry.status.stx_nlink < 2) {
                counted[worker * stride + entry.root] += bytes;
            } else {
                linked[worker][entry.root].push_back(
                    {makedev(entry.status.stx_dev_major, entry.status.stx_dev_minor), entry.status.stx_ino,
                     bytes, entry.status.stx_nlink});
            }
            return WalkAction::skipDescendants;
        }
        if (options.skipFolder && options.skipFolder(entry.path())) return WalkAction::skipDescendants;
        counted[worker * stride + entry.root] += bytes;
        return WalkAction::descend; // a mount point counts its own blocks but is not entered
    });

    std::vector<std::optional<Measured>> totals(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!outcome.begun[i]) continue;
        Measured measured{ByteCount{folders[i].ownBytes}, {}};
        std::unordered_map<LinkKey, std::size_t, LinkKeyHash> linkedInodes;
        for (unsigned worker = 0; worker < workers; ++worker) {
            measured.size.bytes += counted[worker * stride + i];
            for (const LinkedFile& file : linked[worker][i]) {
                // The index stored is the one the file takes in `linked` just below; a further
                // name of it, from whichever worker, raises `met` there and adds no bytes.
                const auto [known, first] = linkedInodes.try_emplace({file.device, file.inode}, measured.linked.size());
                if (!first) {
                    measured.linked[known->second].met += 1;
                    continue;
                }
                measured.size.bytes += file.bytes;
                measured.linked.push_back(file);
            }
        }
        totals[i] = std::move(measured);
    }
    return totals;
}

} // namespace sorvane
