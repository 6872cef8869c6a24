/*
 * Judges whether a folder belongs wholly to one program, and condenses its state into a number
 * that shows later changes. Judging resolves the paths, collects what other entries name inside,
 * takes the fingerprint, and then walks the folder a second time for the times, names and mounts
 * it decides on. Both walks stay on the folder's own mount and give nothing rather than a partial
 * listing. A step that fails returns the judgement as it stands, with `provable` still false and
 * no fingerprint.
 */
#include "scanning/ProgramFolder.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <map>
#include <system_error>

#include "scanning/ProgramFolderContents.hpp"

namespace sorvane {

namespace {

namespace fs = std::filesystem;

struct Seen {
    std::string relative;
    struct stat status;
    // Nanoseconds; 0 where the file system keeps no birth time.
    std::int64_t birth = 0;
};

// The status-change time moves on when content, mode or owner changes, and unlike the modification
// time a program cannot set it to a chosen value.
std::int64_t changeTime(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

// A file deleted and made again may get the same inode back; it never gets the same birth time. Also says
// whether the entry is the root of another mount, which no walk enters.
struct Extra {
    std::int64_t birth = 0;
    // Zero means the kernel reported no mount ID; the comparison in readWhole is then skipped and
    // the device number decides.
    std::uint64_t mount = 0;
    bool mountRoot = false;
};

// A failed call gives the zero values, which read as "not known" and not as an error; the lstat
// beside it is what stops the walk.
Extra extraOf(const fs::path& path) {
    struct statx record {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | AT_NO_AUTOMOUNT;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BTIME | STATX_MNT_ID, &record) != 0) return {};
    Extra extra;
    if ((record.stx_mask & STATX_BTIME) != 0)
        extra.birth = static_cast<std::int64_t>(record.stx_btime.tv_sec) * 1'000'000'000 + record.stx_btime.tv_nsec;
    if ((record.stx_mask & STATX_MNT_ID) != 0) extra.mount = record.stx_mnt_id;
    // The attribute counts only if the mask says it is supported here; otherwise a clear bit would
    // carry no meaning.
    extra.mountRoot = (record.stx_attributes_mask & record.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return extra;
}

// Every entry below `folder`, links not followed, in name order; none when it cannot be read whole.
std::optional<std::vector<Seen>> readWhole(const fs::path& folder, const CancelTest& isCancelled) {
    std::error_code error;
    // With no options set, a subfolder that may not be opened is an error instead of being
    // skipped, so a gap cannot go unnoticed.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    if (error) return std::nullopt;
    struct stat top {};
    if (::stat(folder.c_str(), &top) != 0) return std::nullopt;
    const Extra topExtra = extraOf(folder);
    std::vector<Seen> seen;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // Exactly kMaxEntries entries still pass; one more gives nothing.
        if (error || (isCancelled && isCancelled()) || seen.size() >= ProgramFolder::kMaxEntries) return std::nullopt;
        Seen entry{walk->path().lexically_relative(folder).string(), {}};
        if (::lstat(walk->path().c_str(), &entry.status) != 0) return std::nullopt;
        const Extra extra = extraOf(walk->path());
        entry.birth = extra.birth;
        // A mount point counts as an entry; what is mounted there is not the folder's.
        const bool otherMount = extra.mountRoot || entry.status.st_dev != top.st_dev ||
                                (extra.mount != 0 && topExtra.mount != 0 && extra.mount != topExtra.mount);
        if (otherMount && S_ISDIR(entry.status.st_mode)) walk.disable_recursion_pending();
        seen.push_back(std::move(entry));
    }
    // A failed increment leaves the iterator equal to the end, which stops the loop without
    // entering its body. This check keeps such a cut-off listing from passing as whole.
    if (error) return std::nullopt;
    // Directory order is unspecified, and the hash depends on order; sorting makes an unchanged
    // folder give the same number each time.
    std::ranges::sort(seen, {}, &Seen::relative);
    return seen;
}

// A 64-bit FNV-1a hash over the sorted entries. An empty folder gives the starting value, which is
// a valid fingerprint and differs from having none.
std::uint64_t fingerprintOf(const std::vector<Seen>& seen) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
        // Closes each field, so that the end of a name and the start of the number after it do not
        // run together.
        hash ^= 0xff;
        hash *= 1099511628211ULL;
    };
    const auto mixNumber = [&](std::int64_t value) {
        mix(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    };
    for (const auto& entry : seen) {
        mix(entry.relative);
        mixNumber(static_cast<std::int64_t>(entry.status.st_mode));
        mixNumber(static_cast<std::int64_t>(entry.status.st_ino));
        mixNumber(changeTime(entry.status));
        mixNumber(entry.birth);
        mixNumber(static_cast<std::int64_t>(entry.status.st_size));
    }
    return hash;
}

} // namespace

std::optional<std::uint64_t> ProgramFolder::fingerprint(const std::string& folder, const CancelTest& isCancelled) {
    const auto seen = readWhole(folder, isCancelled);
    if (!seen) return std::nullopt;
    return fingerprintOf(*seen);
}

namespace {

std::int64_t nanoseconds(const struct statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Success does not mean that every requested field was filled: callers must look in stx_mask
// before using the birth time or the mount ID.
bool readStatus(const fs::path& path, struct statx& status) {
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &status) == 0;
}

// The mount ID tells a bind mount of the same device apart, which device numbers cannot; the
// device numbers still decide where either side lacks an ID.
bool onOtherMount(const struct statx& status, const struct statx& outside) {
    if ((status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) return true;
    if ((status.stx_mask & outside.stx_mask & STATX_MNT_ID) != 0 && status.stx_mnt_id != outside.stx_mnt_id)
        return true;
    return status.stx_dev_major != outside.stx_dev_major || status.stx_dev_minor != outside.stx_dev_minor;
}

struct Observed {
    std::string relative;
    bool link = false;
    std::int64_t born = 0;
    std::int64_t modified = 0;
    std::uint64_t size = 0;
};

struct Walked {
    // Whatever is neither a folder nor a mount point, links included. Mount points appear in
    // `mountPoints` alone, so their times never count as the program's or the user's.
    std::vector<Observed> files;
    std::vector<std::string> folders;
    std::vector<std::string> mountPoints;
};

// Every entry below `folder` but folders, links not followed and other file systems not entered; none when
// it cannot be read whole.
std::optional<Walked> walkOneFileSystem(const fs::path& folder, const struct statx& top,
                                        const CancelTest& isCancelled) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    if (error) return std::nullopt;
    Walked walked;
    std::size_t entries = 0;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // Counts folders and mount points too, so the limit is the same as in readWhole.
        if (error || (isCancelled && isCancelled()) || ++entries > ProgramFolder::kMaxEntries) return std::nullopt;
        struct statx status {};
        if (!readStatus(walk->path(), status)) return std::nullopt;
        std::string relative = walk->path().lexically_relative(folder).string();
        if (onOtherMount(status, top)) {
            walked.mountPoints.push_back(std::move(relative));
            if (S_ISDIR(status.stx_mode)) walk.disable_recursion_pending();
            continue;
        }
        if (S_ISDIR(status.stx_mode)) {
            walked.folders.push_back(std::move(relative));
            continue;
        }
        // Where the file system keeps no birth time the last status change stands for it.
        const auto& born = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_ctime;
        walked.files.push_back({std::move(relative), S_ISLNK(status.stx_mode),
                                nanoseconds(born), nanoseconds(status.stx_mtime), status.stx_size});
    }
    if (error) return std::nullopt;
    // Later steps rely on this order: the user's files are named in it, and files modified at the
    // same time keep it. Folders need no sorting, as they only go into a set.
    std::ranges::sort(walked.files, {}, &Observed::relative);
    std::ranges::sort(walked.mountPoints);
    return walked;
}

FolderContents contentsOf(const Walked& walked) {
    FolderContents contents;
    std::set<std::string> top;
    // "bin/app" gives "bin"; a name without a slash makes find return npos, and substr then keeps
    // it whole.
    const auto topOf = [](const std::string& relative) { return relative.substr(0, relative.find('/')); };
    for (const auto& file : walked.files) {
        ++contents.files;
        // A link's size is the length of its target's path, not content, so it is left out of the
        // bytes while the link still counts as a file.
        if (!file.link) contents.bytes += file.size;
        top.insert(topOf(file.relative));
    }
    // Folders are added on their own because an empty one appears in no file's path.
    for (const auto& folder : walked.folders) top.insert(topOf(folder));
    for (const auto& point : walked.mountPoints) top.insert(topOf(point));
    // Counted before the list is cut to kShown names, so the count covers the entries not shown.
    contents.topEntryCount = static_cast<std::int64_t>(top.size());
    for (const auto& name : top) {
        if (contents.topEntries.size() == FolderContents::kShown) break;
        contents.topEntries.push_back(name);
    }
    std::vector<const Observed*> newest;
    for (const auto& file : walked.files) newest.push_back(&file);
    std::ranges::stable_sort(newest, [](const Observed* a, const Observed* b) { return a->modified > b->modified; });
    for (std::size_t i = 0; i < newest.size() && i < 3; ++i) contents.newestFiles.push_back(newest[i]->relative);
    return contents;
}

// What in the folder looks like the user's own, each at its outermost part that does, with its files.
std::vector<UsersThing> usersThingsOf(const Walked& walked, const std::string& ownRelative) {
    std::map<std::string, UsersThing> found;
    for (const auto& file : walked.files) {
        if (file.relative == ownRelative) continue;
        const auto part = UsersNames::usersPart(file.relative);
        if (!part) continue;
        std::size_t end = std::string::npos;
        // Finds where part number *part ends, counting from 0. For "data/Photos/a.jpg" and part 1
        // the slashes are at 4 and 11, so the thing is "data/Photos", a folder. For part 2 no
        // slash follows, and the whole path stands as a file. Stopping at npos matters, since npos
        // + 1 would wrap to 0 and search from the start again.
        for (std::size_t i = 0, from = 0; i <= *part; ++i, from = end + 1) {
            end = file.relative.find('/', from);
            if (end == std::string::npos) break;
        }
        auto& thing = found[file.relative.substr(0, end)];
        thing.path = file.relative.substr(0, end);
        thing.folder = end != std::string::npos;
        // Files below the same part share one map entry, so a folder of 200 pictures becomes one
        // thing with 200 files.
        ++thing.files;
    }
    std::vector<UsersThing> things;
    for (auto& [path, thing] : found) things.push_back(std::move(thing));
    return things;
}

bool atOrBelow(const std::string& path, const std::string& folder) {
    // The slash test keeps "/opt/app2" from counting as below "/opt/app".
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

} // namespace

ProgramFolder::Judgement ProgramFolder::judge(const std::string& folder, const std::string& program,
                                              const std::set<std::string>& references,
                                              std::chrono::nanoseconds installGap, const CancelTest& isCancelled,
                                              std::chrono::nanoseconds modifiedTolerance) {
    Judgement judgement;
    std::error_code error;
    // A link in the folder's path is resolved: another entry may reach the same files another way.
    const fs::path real = fs::canonical(folder, error);
    if (error) return judgement;
    const fs::path realProgram = fs::canonical(program, error);
    if (error) return judgement;
    const std::string ownRelative = realProgram.lexically_relative(real).string();
    // A program whose link leads out of the folder resolves to a path starting with ".." and ends
    // the judgement here.
    if (ownRelative.empty() || ownRelative.starts_with("..")) return judgement;

    // References come both as written and resolved, so they are compared with both forms of the
    // folder. With base "/opt/app", "/opt/app/bin/x" becomes "bin/x"; one found through both forms
    // is listed once.
    for (const std::string& base : {fs::path(folder).lexically_normal().string(), real.string()}) {
        for (const auto& reference : references) {
            if (!atOrBelow(reference, base)) continue;
            std::string relative = reference == base ? "." : reference.substr(base.size() + 1);
            if (std::ranges::find(judgement.otherPrograms, relative) == judgement.otherPrograms.end())
                judgement.otherPrograms.push_back(std::move(relative));
        }
    }
    std::ranges::sort(judgement.otherPrograms);

    struct statx top {};
    struct statx above {};
    // The parent is read as well, because only a comparison with what lies above shows that the
    // folder itself is a mount point.
    if (!readStatus(real, top) || !readStatus(real.parent_path(), above)) return judgement;
    if (onOtherMount(top, above)) judgement.mountPoints.emplace_back(".");
    // Taken before the files are judged: whatever arrives meanwhile makes the folder differ at removal.
    const auto fingerprint = ProgramFolder::fingerprint(real, isCancelled);
    if (!fingerprint) return judgement;
    auto walked = walkOneFileSystem(real, top, isCancelled);
    if (!walked) return judgement;
    judgement.mountPoints.insert(judgement.mountPoints.end(), walked->mountPoints.begin(), walked->mountPoints.end());
    const auto own = std::ranges::find(walked->files, ownRelative, &Observed::relative);
    // The program must be among the files walked: it is not if it is a folder, lies on another
    // mount or vanished meanwhile. The search below also needs its birth to be in the list.
    if (own == walked->files.end()) return judgement;

    // The run of births around the program's own.
    std::vector<std::int64_t> births;
    for (const auto& file : walked->files) births.push_back(file.born);
    std::ranges::sort(births);
    const auto gap = installGap.count();
    auto at = std::ranges::lower_bound(births, own->born);
    // The run grows from the program's birth to both sides while neighbours are at most the gap
    // apart. With births at 0, 10, 50 and 200 seconds, a gap of 60 and the program at 10, it
    // covers 0 to 50; the step of 150 ends it. Only neighbours are compared, so a long install may
    // span far more than one gap.
    auto first = at;
    while (first != births.begin() && *first - *(first - 1) <= gap) --first;
    auto last = at;
    while (last + 1 != births.end() && *(last + 1) - *last <= gap) ++last;
    const std::int64_t from = *first;
    const std::int64_t to = *last;
    // A link's own time is when it was made, which an unpacker need not set back.
    const std::int64_t newest = own->modified + modifiedTolerance.count();

    for (const auto& file : walked->files) {
        // Both ends of the run are included. With the program modified at 100 seconds and a
        // tolerance of 5, a file modified at 105 still passes and one at 106 is the user's.
        const bool installed = file.born >= from && file.born <= to && (file.link || file.modified <= newest);
        if (installed) continue;
        // Of twelve such files the first five are named, while the count says twelve.
        if (judgement.userFiles.size() < kNamedFiles) judgement.userFiles.push_back(file.relative);
        ++judgement.userFileCount;
    }
    // Set only after every read has succeeded, so a judgement with a fingerprint also has its
    // contents filled in.
    judgement.fingerprint = fingerprint;
    judgement.contents = contentsOf(*walked);
    judgement.usersThings = usersThingsOf(*walked, ownRelative);
    judgement.provable = judgement.userFileCount == 0 && judgement.usersThings.empty() &&
                         judgement.otherPrograms.empty() && judgement.mountPoints.empty();
    return judgement;
}

} // namespace sorvane
