#include "core/SafeDelete.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <expected>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/FileStat.hpp"
#include "core/FolderWalk.hpp"
#include "core/Unicode.hpp"
#include "core/UniqueFd.hpp"

namespace sorvane {

namespace {

// Folders the walk lists need reading; the folders above the target are only passed through (see
// openFolderWithoutLinks), so a home folder with search but no read right does not stop a deletion inside it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<UniqueFd, int> openFolder(int parentFd, const std::string& name, int flags = kFolderFlags) {
    if (!isSingleName(name))
        return std::unexpected(EINVAL);
    UniqueFd folder(::openat(parentFd, name.c_str(), flags));
    if (!folder.valid())
        return std::unexpected(errno);
    return folder;
}

// The names in an open folder, as raw bytes so every entry can be found again. Read through a duplicate
// so the stream's closing leaves the walk's descriptor open.
std::expected<std::vector<std::string>, int> listEntries(int folderFd) {
    const int duplicate = ::dup(folderFd);
    if (duplicate < 0)
        return std::unexpected(errno);
    DIR* stream = ::fdopendir(duplicate);
    if (stream == nullptr) {
        const int error = errno;
        ::close(duplicate);
        return std::unexpected(error);
    }
    ::rewinddir(stream);
    std::vector<std::string> names;
    int error = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name(entry->d_name, std::strlen(entry->d_name));
        if (name == "." || name == "..")
            continue;
        names.emplace_back(name);
    }
    ::closedir(stream);
    if (error != 0)
        return std::unexpected(error);
    return names;
}

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    static Identity of(const FileStat& stat) { return {stat.device, stat.inode}; }
    friend auto operator<=>(const Identity&, const Identity&) = default;
};

class Walk {
public:
    Walk(const SafeDelete& config, const ValidatedPath& target)
        : config_(config), rootDevice_(target.rootDevice), rootMountId_(target.stat.mountId) {}

    DeleteReport finish() { return std::move(report_); }

    void skip(const std::string& display, DeleteReport::SkipReason reason) {
        report_.skipped.push_back({unicode::repaired(display), reason});
    }

    bool cancelled() const { return config_.isCancelled && config_.isCancelled(); }

    bool crosses(const FileStat& stat) const {
        if (stat.device != rootDevice_)
            return true;
        return rootMountId_ != 0 && stat.mountId != 0 && stat.mountId != rootMountId_;
    }

    // A file, link or other entry; returns whether it went (or would go).
    bool removeEntry(int folderFd, const std::string& name, const std::string& display,
                     const FileStat& stat) {
        if (stat.isRestricted())
            return skipped(display, {DeleteReport::SkipReason::Kind::sipProtected});
        if (stat.isImmutable())
            return skipped(display, {DeleteReport::SkipReason::Kind::immutable});
        if (!isSingleName(name))
            return skipped(display, DeleteReport::SkipReason::error(EINVAL));
        if (!config_.dryRun && ::unlinkat(folderFd, name.c_str(), 0) != 0) {
            return skipped(display, DeleteReport::SkipReason::error(errno));
        }
        report_.removedEntries += 1;
        report_.freedBytes += freedBy(stat);
        return true;
    }

    // A folder and everything in it; returns whether the folder itself went (or would go). `expected` is
    // what the name was before it was opened: a different folder after the open means the name was swapped.
    bool removeDirectory(int parentFd, const std::string& name, const std::string& display, Identity expected,
                         int level) {
        if (cancelled())
            return skipped(display, {DeleteReport::SkipReason::Kind::cancelled});
        if (level > config_.maxDepth)
            return skipped(display, {DeleteReport::SkipReason::Kind::tooDeep});

        auto opened = openFolder(parentFd, name);
        if (!opened) {
            if (level == 0 && meansChanged(opened.error())) {
                return skipped(display, {DeleteReport::SkipReason::Kind::changedSinceScan});
            }
            return skipped(display, DeleteReport::SkipReason::error(opened.error()));
        }
        const UniqueFd folder = std::move(*opened);
        const auto stat = statDescriptor(folder.get());
        if (!stat)
            return skipped(display, DeleteReport::SkipReason::error(stat.error()));
        if (Identity::of(*stat) != expected) {
            return skipped(display, {DeleteReport::SkipReason::Kind::changedSinceScan});
        }
        if (crosses(*stat))
            return skipped(display, {DeleteReport::SkipReason::Kind::crossDevice});
        if (stat->isRestricted())
            return skipped(display, {DeleteReport::SkipReason::Kind::sipProtected});
        if (stat->isImmutable())
            return skipped(display, {DeleteReport::SkipReason::Kind::immutable});

        bool emptied = true;
        {
            auto names = listEntries(folder.get());
            if (!names)
                return skipped(display, DeleteReport::SkipReason::error(names.error()));
            for (const auto& child : *names) {
                const std::string childDisplay = display + "/" + child;
                const auto childStat = statAt(folder.get(), child, false);
                if (!childStat) {
                    skip(childDisplay, DeleteReport::SkipReason::error(childStat.error()));
                    emptied = false;
                } else if (childStat->isDirectory()) {
                    emptied = removeDirectory(folder.get(), child, childDisplay, Identity::of(*childStat),
                                              level + 1) &&
                              emptied;
                } else {
                    emptied = removeEntry(folder.get(), child, childDisplay, *childStat) && emptied;
                }
            }
        }
        // A folder with anything left stays, explained by the skips of its contents.
        if (!emptied)
            return false;
        // The folder's own blocks, as they are now that it is empty: the disk gains them too.
        const auto last = statDescriptor(folder.get());
        if (!config_.dryRun && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) {
            return skipped(display, DeleteReport::SkipReason::error(errno));
        }
        report_.removedEntries += 1;
        report_.freedBytes += last ? last->allocatedSize : stat->allocatedSize;
        return true;
    }

private:
    bool skipped(const std::string& display, DeleteReport::SkipReason reason) {
        skip(display, reason);
        return false;
    }

    // Only the last link frees the blocks (a long symbolic link has blocks too). A real run sees the link
    // count fall as links go; a dry run removes nothing, so it counts the links it has passed to report the
    // same total.
    std::int64_t freedBy(const FileStat& stat) {
        std::uint64_t remaining = stat.linkCount;
        if (config_.dryRun && stat.linkCount > 1) {
            const std::uint64_t passed = linksPassed_[Identity::of(stat)]++;
            remaining = passed < remaining ? remaining - passed : 0;
        }
        return remaining <= 1 ? stat.allocatedSize : 0;
    }

    const SafeDelete& config_;
    std::uint64_t rootDevice_;
    std::uint64_t rootMountId_;
    DeleteReport report_;
    std::map<Identity, std::uint64_t> linksPassed_;
};

} // namespace

DeleteReport SafeDelete::run(const ValidatedPath& target) const {
    Walk walk(*this, target);
    const CanonicalPath& path = target.path;
    const std::string display = path.description();
    if (path.isRoot()) {
        walk.skip("/", DeleteReport::SkipReason::error(EINVAL));
        return walk.finish();
    }
    if (beforeRemove)
        beforeRemove(path);

    auto parent = openFolderWithoutLinks(*path.parent());
    if (!parent) {
        walk.skip(display, meansChanged(parent.error())
                               ? DeleteReport::SkipReason{DeleteReport::SkipReason::Kind::changedSinceScan}
                               : DeleteReport::SkipReason::error(parent.error()));
        return walk.finish();
    }
    const std::string name = *path.lastComponent();
    if (!isSingleName(name)) {
        walk.skip(display, DeleteReport::SkipReason::error(EINVAL));
        return walk.finish();
    }

    const auto current = statAt(parent->get(), name, false);
    if (!current || Identity::of(*current) != Identity::of(target.stat) ||
        current->kind != target.stat.kind) {
        walk.skip(display, {DeleteReport::SkipReason::Kind::changedSinceScan});
        return walk.finish();
    }
    if (current->isDirectory()) {
        walk.removeDirectory(parent->get(), name, display, Identity::of(target.stat), 0);
    } else {
        walk.removeEntry(parent->get(), name, display, *current);
    }
    return walk.finish();
}

} // namespace sorvane
