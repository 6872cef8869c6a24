#include "scanning/SpaceMapWalk.hpp"

#include "scanning/DirectoryWalk.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace sorvane {

namespace {

// One folder to read; folders are the only entries whose path is built.
struct Task {
    std::string path;
    std::uint32_t folder = 0;
    bool isRoot = false;
};

struct LinkedFile {
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
};

// What reading one folder found, merged into the shared state under one lock.
struct Found {
    std::int64_t bytes = 0;
    std::vector<LinkedFile> linked;
    std::vector<Task> folders;
};

struct FolderState {
    std::int64_t bytes = 0;
    std::size_t pending = 0; // tasks of this folder queued or running
    bool begun = false;
    std::unordered_set<std::uint64_t> linkedInodes;
};

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_BLOCKS | STATX_MNT_ID;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr std::size_t kReadBufferSize = 64 * 1024;

unsigned threadCount(unsigned requested) {
    return std::clamp(requested != 0 ? requested : std::thread::hardware_concurrency(), 1U, 64U);
}

class Walk {
public:
    Walk(const std::vector<SpaceMapWalk::Folder>& folders, const SpaceMapWalk::Options& options)
        : folders_(folders), options_(options), states_(folders.size()) {
        // Last pushed, first taken: the first folder starts first.
        for (std::size_t i = folders.size(); i-- > 0;) {
            queue_.push_back({folders[i].path, static_cast<std::uint32_t>(i), true});
            states_[i].pending = 1;
        }
        outstanding_ = folders.size();
    }

    std::vector<std::optional<ByteCount>> run() {
        const unsigned wanted = threadCount(options_.threads);
        std::vector<std::jthread> workers;
        workers.reserve(wanted);
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // fewer threads are still a walk
            }
        }
        if (workers.empty()) work();
        report();
        workers.clear(); // joins

        std::vector<std::optional<ByteCount>> totals;
        totals.reserve(states_.size());
        for (const FolderState& state : states_) {
            totals.push_back(state.begun ? std::optional(ByteCount{state.bytes}) : std::nullopt);
        }
        return totals;
    }

private:
    [[nodiscard]] bool finished() const {
        return outstanding_ == 0 || stopped_.load(std::memory_order_relaxed);
    }

    // Waits on the calling thread and passes on each change of the count of folders measured in full.
    void report() {
        std::unique_lock lock(mutex_);
        std::size_t reported = 0;
        while (true) {
            progressed_.wait(lock, [&] { return finishedFolders_ != reported || finished(); });
            if (finishedFolders_ != reported && options_.onFinished) {
                reported = finishedFolders_;
                lock.unlock();
                options_.onFinished(reported);
                lock.lock();
            }
            reported = finishedFolders_;
            if (finished()) return;
        }
    }

    void work() {
        std::vector<char> buffer(kReadBufferSize);
        std::unique_lock lock(mutex_);
        while (true) {
            workAvailable_.wait(lock, [&] { return !queue_.empty() || finished(); });
            if (stopped_.load(std::memory_order_relaxed) || queue_.empty()) return;
            Task task = std::move(queue_.back());
            queue_.pop_back();
            FolderState& state = states_[task.folder];
            if (task.isRoot) {
                state.begun = true;
                state.bytes += folders_[task.folder].ownBytes;
            }
            lock.unlock();

            Found found;
            read(task, buffer, found);

            lock.lock();
            merge(task, found);
            if (stopped_.load(std::memory_order_relaxed)) {
                workAvailable_.notify_all();
                progressed_.notify_all();
                return;
            }
        }
    }

    void merge(const Task& task, Found& found) {
        FolderState& state = states_[task.folder];
        state.bytes += found.bytes;
        for (const LinkedFile& file : found.linked) {
            if (state.linkedInodes.insert(file.inode).second) state.bytes += file.bytes;
        }
        const std::size_t added = found.folders.size();
        for (Task& folder : found.folders) queue_.push_back(std::move(folder));
        state.pending += added;
        outstanding_ += added;
        --outstanding_;
        if (--state.pending == 0) {
            ++finishedFolders_;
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

    // Reads one folder with getdents and one statx per entry, relative to the folder's descriptor.
    void read(const Task& task, std::vector<char>& buffer, Found& found) {
        if (cancelled()) return;
        const int fd = openFolder(task.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        const SpaceMapWalk::Folder& root = folders_[task.folder];
        while (true) {
            const ssize_t length = ::getdents64(fd, buffer.data(), buffer.size());
            if (length <= 0) break; // an error ends the folder like its end
            for (ssize_t offset = 0; offset < length;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (cancelled()) {
                    ::close(fd);
                    return;
                }
                struct statx status {};
                if (::statx(fd, name, kStatxFlags, kStatxMask, &status) != 0) continue;
                const std::int64_t bytes = static_cast<std::int64_t>(status.stx_blocks) * 512;
                if (!S_ISDIR(status.stx_mode)) {
                    if (status.stx_nlink < 2) {
                        found.bytes += bytes;
                    } else {
                        found.linked.push_back({status.stx_ino, bytes});
                    }
                    continue;
                }
                std::string path;
                path.reserve(task.path.size() + 1 + std::strlen(name));
                path.append(task.path).append(1, '/').append(name);
                if (options_.skipFolder && options_.skipFolder(path)) continue;
                found.bytes += bytes;
                const std::uint64_t device = makedev(status.stx_dev_major, status.stx_dev_minor);
                const std::uint64_t mountId = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
                if (device != root.device || mountId != root.mountId) continue; // a mount point: not entered
                found.folders.push_back({std::move(path), task.folder, false});
            }
        }
        ::close(fd);
    }

    const std::vector<SpaceMapWalk::Folder>& folders_;
    const SpaceMapWalk::Options& options_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable progressed_;
    std::vector<FolderState> states_;
    std::vector<Task> queue_;
    std::size_t outstanding_ = 0; // tasks queued or running
    std::size_t finishedFolders_ = 0;
    std::atomic<bool> stopped_{false};
};

} // namespace

std::vector<std::optional<ByteCount>> SpaceMapWalk::measure(const std::vector<Folder>& folders,
                                                            const Options& options) {
    if (folders.empty()) return {};
    return Walk(folders, options).run();
}

} // namespace sorvane
