/*
 * Lists one folder level in three stages. The first settles each entry that needs no measuring and
 * queues the other folders; the second has SpaceMapWalk measure the queue; the third joins the
 * sizes back through `walkIndex`, counts files with several links once, drops empty entries and
 * sorts. `entries` stays in name order until that sort, which the link counting relies on. split()
 * then cuts such a listing into a shown part and a remainder.
 */
#include "scanning/SpaceMap.hpp"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/FileStat.hpp"
#include "core/FileSystem.hpp"
#include "scanning/SpaceMapWalk.hpp"

namespace sorvane {

namespace {

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The directory stays open after its names are read, because children() looks each entry up
// relative to its descriptor; `status` is the folder's own, to compare devices and mounts with.
struct Listed {
    std::unique_ptr<DIR, CloseDirectory> directory;
    FileStat status;
    std::vector<std::string> names;

    [[nodiscard]] int descriptor() const { return ::dirfd(directory.get()); }
};

// Opens the folder as the directory listing does (a link to a folder is followed) and reads its names.
std::optional<Listed> listFolder(const std::string& folder) {
    Listed listed;
    listed.directory.reset(::opendir(folder.c_str()));
    if (!listed.directory) return std::nullopt;
    // Asked of the open descriptor, not the path, so it describes the folder being read even if
    // the path is replaced meanwhile.
    auto status = statDescriptor(listed.descriptor());
    if (!status) return std::nullopt;
    listed.status = *status;
    while (const dirent* entry = ::readdir(listed.directory.get())) {
        const std::string_view name(entry->d_name, std::strlen(entry->d_name));
        if (name != "." && name != "..") listed.names.emplace_back(name);
    }
    sortNames(listed.names);
    return listed;
}

// "/a//" and "b" give "/a/b", and "/" and "proc" give "/proc". One spelling matters because the
// excluded, kernel and known paths are looked up as exact strings.
std::string childPath(const std::string& folder, const std::string& name) {
    std::string_view base(folder);
    while (base.size() > 1 && base.ends_with('/')) base.remove_suffix(1);
    std::string path(base);
    if (!path.ends_with('/')) path += '/';
    return path + name;
}

// With neither optional set, the node's size is already final.
struct Entry {
    SpaceNode node;
    std::optional<std::size_t> walkIndex; // a folder measured by the walk
    std::optional<SpaceMapWalk::LinkedFile> link{}; // a file of the listing with several links
};

} // namespace

std::vector<SpaceNode> SpaceMap::children(const Request& request, const CancelTest& isCancelled,
                                          const Progress& progress) {
    auto listed = listFolder(request.folder);
    if (!listed) return {};
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    const std::size_t count = listed->names.size();
    if (count > 0) report(0);

    std::vector<Entry> entries;
    std::vector<SpaceMapWalk::Folder> folders;
    bool cancelled = false;
    for (const std::string& name : listed->names) {
        // Stopping here also skips the walk, so queued folders are left out of the result while
        // the entries already settled are still returned.
        if (isCancelled && isCancelled()) {
            cancelled = true;
            break;
        }
        auto status = statAt(listed->descriptor(), name);
        // An entry that cannot be examined, for instance one deleted since the names were read, is
        // left out.
        if (!status || status->kind == FileKind::symlink) continue;
        std::string path = childPath(request.folder, name);
        const bool directory = status->kind == FileKind::directory;
        const bool excluded = request.excluded.contains(path) ||
                              (!request.excluded.empty() && path.ends_with(".photoslibrary"));
        if (excluded || (directory && request.kernelFolders.contains(path))) {
            entries.push_back({{std::move(path), ByteCount::zero, false, false}, std::nullopt});
            continue;
        }
        const bool openable = directory && !SpaceMapRules::isPackage(name);
        // The device alone would miss a bind mount of the same file system, which the mount id
        // tells apart. Tested before `knownSizes`, so a recorded total is never shown for a folder
        // on another mount.
        if (directory &&
            (status->device != listed->status.device || status->mountId != listed->status.mountId)) {
            entries.push_back({{std::move(path), ByteCount::zero, openable, false}, std::nullopt});
            continue;
        }
        if (!directory) {
            Entry file{{std::move(path), ByteCount{status->allocatedSize}, false, true}, std::nullopt};
            if (status->linkCount > 1) file.link = {status->device, status->inode, status->allocatedSize};
            entries.push_back(std::move(file));
            continue;
        }
        if (const auto known = request.knownSizes.find(path); known != request.knownSizes.end()) {
            entries.push_back({{std::move(path), known->second, openable, true}, std::nullopt});
            continue;
        }
        // The index is read before the push below, so it is the position the folder is about to
        // take. The path is copied here because the next line moves it.
        entries.push_back({{path, ByteCount::zero, openable, true}, folders.size()});
        folders.push_back({std::move(path), status->allocatedSize});
    }
    // Entries carry full paths from here on, so the descriptor need not stay open during the walk.
    listed->directory.reset();

    std::vector<std::optional<SpaceMapWalk::Measured>> sizes;
    if (!cancelled && !folders.empty()) {
        // Entries that needed no walk count as done from the start. With 10 names, 2 of them
        // symbolic links, and 3 folders to walk, `settled` is 5 and the walk reports 0.6, 0.7 and
        // 0.8. A fraction of 1 is held back for the end of the listing.
        const std::size_t settled = entries.size() - folders.size();
        SpaceMapWalk::Options options;
        options.threads = request.threads;
        options.isCancelled = isCancelled;
        // isSkipped() also refuses photo libraries, so with an empty set it is not installed and
        // they are measured like other folders.
        if (!request.excluded.empty()) {
            options.skipFolder = [&request](const std::string& path) {
                return SpaceMapRules::isSkipped(path, request.excluded);
            };
        }
        options.onFinished = [&](std::size_t finished) {
            if (settled + finished < count) report(static_cast<double>(settled + finished) / count);
        };
        sizes = SpaceMapWalk::measureLinked(folders, options);
    }

    std::vector<SpaceNode> nodes;
    nodes.reserve(entries.size());
    // A file with several links counts once in the listing: in the first entry, in name order, that holds it.
    // An entry whose files all count in another one is still listed, at what is left of it.
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    const auto countedBefore = [&linked](const SpaceMapWalk::LinkedFile& file) {
        // An insertion that fails means the file was seen before. The device is part of the key
        // because inode numbers are unique only within one file system.
        return !linked.insert({file.device, file.inode}).second;
    };
    for (Entry& entry : entries) {
        bool countedElsewhere = false;
        if (entry.walkIndex) {
            // Not begun before a cancellation.
            if (*entry.walkIndex >= sizes.size() || !sizes[*entry.walkIndex]) continue;
            const SpaceMapWalk::Measured& measured = *sizes[*entry.walkIndex];
            entry.node.size = measured.size;
            for (const auto& file : measured.linked) {
                if (!countedBefore(file)) continue;
                // If "a" and "b" both hold a linked file of 4096 bytes, "a" keeps it and "b",
                // measured at 10240, is listed at 6144.
                entry.node.size.bytes -= file.bytes;
                countedElsewhere = true;
            }
        } else if (entry.link && countedBefore(*entry.link)) {
            entry.node.size = ByteCount::zero;
            countedElsewhere = true;
        }
        // Unmeasured entries also have size zero but must stay in the listing, hence the test of
        // `measured`.
        if (entry.node.measured && entry.node.size <= ByteCount::zero && !countedElsewhere) continue;
        nodes.push_back(std::move(entry.node));
    }
    std::ranges::stable_sort(nodes, [](const SpaceNode& a, const SpaceNode& b) { return a.size > b.size; });
    report(1.0);
    return nodes;
}

std::vector<SpaceNode> SpaceMap::children(const std::string& folder, const std::set<std::string>& excluded,
                                          const CancelTest& isCancelled, const Progress& progress) {
    Request request;
    request.folder = folder;
    request.excluded = excluded;
    // Kernel folders, thread count and known sizes keep the defaults of Request.
    return children(request, isCancelled, progress);
}

// Relies on the order of `nodes`: sizes 9, 5, 3 and 1 with a limit of 2 show 9 and 5 and leave a
// remainder of 4.
SpaceMap::Split SpaceMap::split(const std::vector<SpaceNode>& nodes, std::int64_t limit) {
    Split result;
    std::int64_t taken = 0;
    for (const SpaceNode& node : nodes) {
        if (!node.measured) continue;
        if (taken < limit) {
            result.shown.push_back(node);
            ++taken;
        } else {
            result.remainder += node.size;
        }
    }
    return result;
}

} // namespace sorvane
