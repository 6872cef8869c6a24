#include "scanning/DirectoryWalk.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "core/Unicode.hpp"
#include "scanning/StatxBatch.hpp"

namespace sorvane {

namespace {

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_MNT_ID;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr std::size_t kListingChunk = 64 * 1024;
// Room enough for the longest entry getdents64 gives, with a margin.
constexpr std::size_t kListingRoom = 4 * 1024;

// One folder to read; folders are the only entries whose path is built by the walk.
struct Task {
    std::string path;
    std::uint32_t root = 0;
    int level = 0;
    // Of the root: the boundary the walk keeps to.
    std::uint64_t device = 0;
    std::uint64_t mountId = 0;
};

struct RootState {
    std::size_t pending = 0; // tasks of this root queued or running
    bool begun = false;
};

std::string joined(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.ends_with('/')) path.push_back('/');
    path.append(name);
    return path;
}

// A folder's listing, kept by a thread from folder to folder: it only grows, and what it held is never
// cleared, since getdents64 writes over it.
class ListingBuffer {
public:
    [[nodiscard]] char* data() const { return data_.get(); }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    // Keeps the first `used` bytes.
    void makeRoom(std::size_t used) {
        if (capacity_ - used >= kListingRoom) return;
        const std::size_t capacity = std::max(kListingChunk, 2 * capacity_);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (used > 0) std::memcpy(grown.get(), data_.get(), used);
        data_ = std::move(grown);
        capacity_ = capacity;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// What one thread keeps from folder to folder.
struct WorkerState {
    ListingBuffer listing;
    std::vector<StatxBatch::Entry> entries; // grows to the largest batch met, at most StatxBatch::kCapacity
    StatxBatch statuses{kStatxFlags, kStatxMask, StatxBatch::preferredRoute()};
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walk {
public:
    using Visit = std::function<WalkAction(const WalkEntry&, unsigned)>;

    Walk(const std::vector<std::string>& roots, const WalkOptions& options, const Visit& visit)
        : options_(options), visit_(visit), states_(roots.size()) {
        // Last pushed, first taken: the first root starts first.
        for (std::size_t i = roots.size(); i-- > 0;) {
            queue_.push_back({roots[i], static_cast<std::uint32_t>(i), 0, 0, 0});
            states_[i].pending = 1;
        }
        outstanding_ = roots.size();
    }

    WalkOutcome run() {
        const unsigned wanted = walkWorkers(options_);
        std::vector<std::jthread> workers;
        workers.reserve(wanted);
        // One walker with no one to report to walks on the calling thread, without a thread made for it.
        const bool onCaller = wanted == 1 && !options_.onFinished;
        for (unsigned i = 0; i < wanted && !onCaller; ++i) {
            try {
                workers.emplace_back([this, i] { work(i); });
            } catch (const std::system_error&) {
                break; // fewer threads are still a walk
            }
        }
        if (workers.empty()) work(0);
        report();
        workers.clear(); // joins

        WalkOutcome outcome;
        outcome.cancelled = stopped_.load(std::memory_order_relaxed);
        outcome.begun.reserve(states_.size());
        for (const RootState& state : states_) outcome.begun.push_back(state.begun);
        return outcome;
    }

private:
    [[nodiscard]] bool finished() const {
        return outstanding_ == 0 || stopped_.load(std::memory_order_relaxed);
    }

    // Waits on the calling thread and passes on each change of the count of roots walked in full.
    void report() {
        std::unique_lock lock(mutex_);
        std::size_t reported = 0;
        while (true) {
            progressed_.wait(lock, [&] { return finishedRoots_ != reported || finished(); });
            if (finishedRoots_ != reported && options_.onFinished) {
                reported = finishedRoots_;
                lock.unlock();
                options_.onFinished(reported);
                lock.lock();
            }
            reported = finishedRoots_;
            if (finished()) return;
        }
    }

    void work(unsigned worker) {
        WorkerState state;
        std::vector<Task> found;
        std::unique_lock lock(mutex_);
        while (true) {
            workAvailable_.wait(lock, [&] { return !queue_.empty() || finished(); });
            if (stopped_.load(std::memory_order_relaxed) || queue_.empty()) return;
            Task task = std::move(queue_.back());
            queue_.pop_back();
            if (task.level == 0) states_[task.root].begun = true;
            lock.unlock();

            found.clear();
            read(task, worker, state, found);

            lock.lock();
            merge(task, found);
            if (stopped_.load(std::memory_order_relaxed)) {
                workAvailable_.notify_all();
                progressed_.notify_all();
                return;
            }
        }
    }

    void merge(const Task& task, std::vector<Task>& found) {
        RootState& state = states_[task.root];
        const std::size_t added = found.size();
        for (Task& folder : found) queue_.push_back(std::move(folder));
        state.pending += added;
        outstanding_ += added;
        --outstanding_;
        if (--state.pending == 0) {
            ++finishedRoots_;
            progressed_.notify_all();
        }
        if (outstanding_ == 0) {
            workAvailable_.notify_all();
            progressed_.notify_all();
        } else {
            for (std::size_t i = 1; i < added; ++i) workAvailable_.notify_one();
        }
    }

    bool cancelled() {
        if (stopped_.load(std::memory_order_relaxed)) return true;
        if (options_.isCancelled && options_.isCancelled()) {
            stopped_.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }

    // The whole listing is read before any entry is visited, so a folder can be judged by what it holds.
    // Answers the bytes read; nothing when none could be.
    static std::optional<std::size_t> readListing(int fd, ListingBuffer& listing) {
        std::size_t used = 0;
        while (true) {
            listing.makeRoom(used);
            const ssize_t length = ::getdents64(fd, listing.data() + used, listing.capacity() - used);
            if (length < 0) return used > 0 ? std::optional(used) : std::nullopt; // an error ends the folder
            if (length == 0) return used;
            used += static_cast<std::size_t>(length);
        }
    }

    template <typename Each>
    static void forEachName(const ListingBuffer& listing, std::size_t used, Each&& each) {
        for (std::size_t offset = 0; offset < used;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(listing.data() + offset);
            offset += entry->d_reclen;
            if (!isDotOrDotDot(entry->d_name) && !each(entry->d_name)) return;
        }
    }

    [[nodiscard]] bool withinBoundary(const struct statx& status, const Task& task) const {
        switch (options_.boundary) {
        case WalkOptions::Boundary::none: return true;
        case WalkOptions::Boundary::device:
            return makedev(status.stx_dev_major, status.stx_dev_minor) == task.device;
        case WalkOptions::Boundary::mount:
            return makedev(status.stx_dev_major, status.stx_dev_minor) == task.device &&
                   ((status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0) == task.mountId;
        }
        return true;
    }

    void read(Task& task, unsigned worker, WorkerState& state, std::vector<Task>& found) {
        if (cancelled()) return;
        const bool isRoot = task.level == 0;
        // Below a root a folder that became a link since it was seen is not followed.
        const int fd = openFolder(task.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
        if (fd < 0) return;
        if (isRoot) {
            struct statx status {};
            if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxMask, &status) != 0) {
                ::close(fd);
                return;
            }
            task.device = makedev(status.stx_dev_major, status.stx_dev_minor);
            task.mountId = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
        }
        const auto used = readListing(fd, state.listing);
        if (!used) {
            ::close(fd);
            return;
        }
        if (!isRoot && !options_.skipFolderHolding.empty()) {
            bool holds = false;
            forEachName(state.listing, *used, [&](const char* name) {
                holds = options_.skipFolderHolding == name;
                return !holds;
            });
            if (holds) {
                ::close(fd);
                return;
            }
        }
        // Names are gathered and read a batch at a time, then visited in listing order.
        std::size_t gathered = 0;
        bool going = true;
        const auto visitBatch = [&] {
            const std::span<StatxBatch::Entry> batch(state.entries.data(), gathered);
            gathered = 0;
            state.statuses.read(fd, batch);
            for (const StatxBatch::Entry& read : batch) {
                if (cancelled()) return false;
                if (!read.read) continue;
                const WalkEntry entry{task.path, read.name, task.root, task.level + 1, fd, read.status};
                if (visit_(entry, worker) == WalkAction::descend && S_ISDIR(read.status.stx_mode) &&
                    withinBoundary(read.status, task)) {
                    found.push_back(
                        {joined(task.path, read.name), task.root, task.level + 1, task.device, task.mountId});
                }
            }
            return true;
        };
        forEachName(state.listing, *used, [&](const char* name) {
            if (options_.skipHidden && name[0] == '.') return true;
            if (gathered == state.entries.size()) state.entries.emplace_back();
            state.entries[gathered++].name = name;
            if (gathered == StatxBatch::kCapacity) going = visitBatch();
            return going;
        });
        if (going && gathered > 0) visitBatch();
        ::close(fd);
    }

    const WalkOptions& options_;
    const Visit& visit_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable progressed_;
    std::vector<RootState> states_;
    std::vector<Task> queue_;
    std::size_t outstanding_ = 0; // tasks queued or running
    std::size_t finishedRoots_ = 0;
    std::atomic<bool> stopped_{false};
};

} // namespace

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1U, std::thread::hardware_concurrency());
}

unsigned walkWorkers(const WalkOptions& options) {
    return std::clamp(options.threads != 0 ? options.threads : availableProcessors(), 1U, 64U);
}

std::string WalkEntry::path() const {
    return joined(folder, name);
}

WalkOutcome walkDirectories(const std::vector<std::string>& roots, const WalkOptions& options,
                            const std::function<WalkAction(const WalkEntry&, unsigned)>& visit) {
    if (roots.empty()) return {};
    return Walk(roots, options, visit).run();
}

namespace {

// The position of the first byte where `a` and `b` differ, or the length of the shorter. Eight bytes at a
// time: results that tie on size are put in walk order by this, and their paths share long prefixes.
std::size_t firstDifference(std::string_view a, std::string_view b) {
    const std::size_t length = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= length; i += sizeof(std::uint64_t)) {
        std::uint64_t wordA = 0;
        std::uint64_t wordB = 0;
        std::memcpy(&wordA, a.data() + i, sizeof wordA);
        std::memcpy(&wordB, b.data() + i, sizeof wordB);
        if (wordA != wordB) {
            // The lowest differing byte of the little-endian words is the first in the text.
            static_assert(std::endian::native == std::endian::little);
            return i + static_cast<std::size_t>(std::countr_zero(wordA ^ wordB)) / 8;
        }
    }
    while (i < length && a[i] == b[i]) ++i;
    return i;
}

} // namespace

bool walkOrderLess(std::string_view a, std::string_view b) {
    // The folder part, up to the last slash (empty for a bare name), and the name after it.
    const auto split = [](std::string_view path) {
        const auto slash = path.rfind('/');
        return slash == std::string_view::npos ? std::pair{std::size_t{0}, path}
                                               : std::pair{slash, path.substr(slash + 1)};
    };
    const auto [folderA, nameA] = split(a);
    const auto [folderB, nameB] = split(b);
    const std::size_t differ = firstDifference(a, b);
    if (differ < folderA && differ < folderB) {
        // Folders compare name by name: a slash sorts before every byte a name can hold.
        const auto rank = [](char c) { return c == '/' ? 0U : static_cast<unsigned char>(c) + 1U; };
        return rank(a[differ]) < rank(b[differ]);
    }
    // One folder is the other or begins it: a folder's own entries come before those of its subfolders.
    if (folderA != folderB) return folderA < folderB;
    return nameA < nameB;
}

int openFolder(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    // The ancestor: the longest prefix that ends before a slash and fits in one call.
    std::size_t cut = path.rfind('/', PATH_MAX - 1);
    while (cut != std::string::npos && cut > 0 && path[cut - 1] == '/') --cut;
    if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int current = ::open(path.substr(0, cut).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return -1;
    std::size_t start = cut + 1;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const bool last = path.find_first_not_of('/', end) == std::string::npos;
            const std::string name = path.substr(start, end - start);
            const int next = ::openat(current, name.c_str(),
                                      last ? flags : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = errno;
            ::close(current);
            if (next < 0) {
                errno = error;
                return -1;
            }
            current = next;
        }
        start = end + 1;
    }
    return current;
}

std::string lowercasedExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot + 1);
    const bool ascii =
        std::ranges::all_of(extension, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return unicode::lowercased(extension);
    std::string lowered(extension);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

} // namespace sorvane
