#include "scanning/ProgramFolder.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace sorvane {

namespace {

namespace fs = std::filesystem;

struct Seen {
    std::string relative;
    struct stat status;
    // Nanoseconds; 0 where the file system keeps no birth time.
    std::int64_t birth = 0;
};

std::int64_t changeTime(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

// A file deleted and made again may get the same inode back; it never gets the same birth time.
std::int64_t birthTime(const fs::path& path) {
    struct statx record {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BTIME, &record) != 0) return 0;
    if ((record.stx_mask & STATX_BTIME) == 0) return 0;
    return static_cast<std::int64_t>(record.stx_btime.tv_sec) * 1'000'000'000 + record.stx_btime.tv_nsec;
}

// Every entry below `folder`, links not followed, in name order; none when it cannot be read whole.
std::optional<std::vector<Seen>> readWhole(const fs::path& folder, const CancelTest& isCancelled) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    if (error) return std::nullopt;
    std::vector<Seen> seen;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error || (isCancelled && isCancelled()) || seen.size() >= ProgramFolder::kMaxEntries) return std::nullopt;
        Seen entry{walk->path().lexically_relative(folder).string(), {}};
        if (::lstat(walk->path().c_str(), &entry.status) != 0) return std::nullopt;
        entry.birth = birthTime(walk->path());
        seen.push_back(std::move(entry));
    }
    if (error) return std::nullopt;
    std::ranges::sort(seen, {}, &Seen::relative);
    return seen;
}

std::uint64_t fingerprintOf(const std::vector<Seen>& seen) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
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

ProgramFolder::Judgement ProgramFolder::judge(const std::string& folder, const std::string& program,
                                              const std::set<std::string>& otherPrograms,
                                              std::chrono::nanoseconds installGap, const CancelTest& isCancelled) {
    Judgement judgement;
    std::error_code error;
    // A link in the folder's path is resolved: another entry may reach the same files another way.
    const fs::path real = fs::canonical(folder, error);
    if (error) return judgement;
    const fs::path realProgram = fs::canonical(program, error);
    if (error) return judgement;
    const std::string ownRelative = realProgram.lexically_relative(real).string();
    if (ownRelative.empty() || ownRelative.starts_with("..")) return judgement;
    const auto seen = readWhole(real, isCancelled);
    if (!seen) return judgement;

    std::vector<std::int64_t> times;
    std::optional<std::int64_t> installed;
    for (const auto& entry : *seen) {
        const fs::path absolute = real / entry.relative;
        bool other = otherPrograms.contains(absolute.string());
        if (!other && S_ISLNK(entry.status.st_mode)) {
            const fs::path target = fs::weakly_canonical(absolute, error);
            other = !error && otherPrograms.contains(target.string());
        }
        if (other) judgement.otherPrograms.push_back(entry.relative);
        if (S_ISDIR(entry.status.st_mode)) continue;
        times.push_back(changeTime(entry.status));
        if (entry.relative == ownRelative) installed = times.back();
    }
    if (!installed) return judgement;

    // The run of status changes around the program's own.
    std::ranges::sort(times);
    const auto gap = installGap.count();
    auto at = std::ranges::lower_bound(times, *installed);
    auto first = at;
    while (first != times.begin() && *first - *(first - 1) <= gap) --first;
    auto last = at;
    while (last + 1 != times.end() && *(last + 1) - *last <= gap) ++last;
    const std::int64_t from = *first;
    const std::int64_t to = *last;

    for (const auto& entry : *seen) {
        if (S_ISDIR(entry.status.st_mode)) continue;
        const auto time = changeTime(entry.status);
        if (time >= from && time <= to) continue;
        if (judgement.userFiles.size() < kNamedFiles) judgement.userFiles.push_back(entry.relative);
        ++judgement.userFileCount;
    }
    judgement.fingerprint = fingerprintOf(*seen);
    judgement.provable = judgement.userFileCount == 0 && judgement.otherPrograms.empty();
    return judgement;
}

} // namespace sorvane
