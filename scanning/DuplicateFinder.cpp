#include "scanning/DuplicateFinder.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <queue>
#include <ranges>
#include <span>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

#include "scanning/ContentHasher.hpp"
#include "scanning/DirectoryWalk.hpp"
#include "scanning/DuplicateSelection.hpp"
#include "scanning/LargeFileScanner.hpp"
#include "core/UserDirs.hpp"

namespace sorvane {

namespace {

using Candidate = DuplicateFinder::Candidate;
using Digest = ContentHasher::Digest;

// A size class is narrowed in stages, each a partition by one more key, so that only files still alike
// are read further: the first 4 KiB, one block that tells most different files apart; then the rest of the
// first 64 KiB with, for files big enough that it pays, the last 64 KiB, which drops files that differ
// only near the end without reading them whole; then the whole content.
enum class Stage { head, edges, whole, done };

constexpr std::int64_t kHeadLength = 4'096;
constexpr std::int64_t kEdgeLength = 65'536;
constexpr std::int64_t kTailWorthFrom = 4 * kEdgeLength;

struct Bucket {
    std::int64_t size = 0;
    std::vector<Candidate> candidates;
    std::vector<std::vector<std::size_t>> classes; // candidate positions alike so far
    std::vector<std::optional<Digest>> keys;       // of the stage in progress, by candidate
    Stage stage = Stage::head;
    std::size_t pending = 0;
    std::vector<DuplicateGroup> groups;
};

// One file read, or for the whole-content stage a few files of one class read side by side.
struct Task {
    std::size_t bucket = 0;
    std::size_t candidate = 0;
    std::int64_t bytes = 0;
    bool whole = false;
    std::vector<std::size_t> sideBySide; // candidates, the first of them `candidate`
};

// Beyond this many files a class is read file by file, to bound open files and buffers.
constexpr std::size_t kSideBySideLimit = 16;

// The short reads that narrow classes first, so that the whole-content reads are all known early: they
// can then be taken several at a time (see ContentHasher::hashAndCompareTogether) and spread over the
// threads. Among those, larger reads first, so a long file does not start last and hold up the end of
// the scan.
struct LaterTask {
    bool operator()(const Task& a, const Task& b) const {
        if (a.whole != b.whole) return a.whole;
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        if (a.bucket != b.bucket) return a.bucket > b.bucket;
        return a.candidate > b.candidate;
    }
};

std::chrono::system_clock::time_point modificationTime(const struct statx_timestamp& time) {
    return std::chrono::system_clock::time_point{std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds{time.tv_sec} + std::chrono::nanoseconds{time.tv_nsec})};
}

std::string hexOf(const Digest& digest) {
    return DuplicateFinder::hexString(digest);
}

// The hashing of every colliding size class on a bounded pool of threads. Workers take file reads from one
// queue; the worker that finishes the last read of a stage partitions its class and queues the next stage.
class HashingRun {
public:
    HashingRun(std::vector<Bucket> buckets, std::span<const std::string> transientFolders, std::size_t threads)
        : buckets_(std::move(buckets)), transientFolders_(transientFolders), threads_(threads) {
        for (std::size_t b = 0; b < buckets_.size(); ++b) {
            Bucket& bucket = buckets_[b];
            std::vector<std::size_t> everyone(bucket.candidates.size());
            for (std::size_t i = 0; i < everyone.size(); ++i) everyone[i] = i;
            bucket.classes.push_back(std::move(everyone));
            queueStage(b);
        }
    }

    std::size_t bucketCount() const { return buckets_.size(); }

    void work() {
        ContentHasher hasher;
        std::unique_lock lock(mutex_);
        while (true) {
            workAvailable_.wait(lock,
                                [&] { return stop_ || !queue_.empty() || finished_ == buckets_.size(); });
            if (stop_ || queue_.empty()) return;
            const Task task = queue_.top();
            queue_.pop();
            const Bucket& bucket = buckets_[task.bucket];
            if (!task.sideBySide.empty()) {
                --queuedSideBySide_;
                // Classes read together cost little more than one, as long as that leaves the other
                // threads a class each.
                std::vector<Task> tasks{task};
                while (tasks.size() < Sha256::kTogether && !queue_.empty() && !queue_.top().sideBySide.empty() &&
                       queuedSideBySide_ >= threads_) {
                    tasks.push_back(queue_.top());
                    queue_.pop();
                    --queuedSideBySide_;
                }
                std::vector<std::vector<ContentHasher::FileToRead>> classes;
                for (const Task& each : tasks) classes.push_back(filesOf(each));
                lock.unlock();
                const auto comparisons = hasher.hashAndCompareTogether(classes, &stopFlag_);
                lock.lock();
                if (stop_) return;
                for (std::size_t i = 0; i < tasks.size(); ++i) settleSideBySide(tasks[i], comparisons[i]);
                continue;
            }
            const Candidate& candidate = bucket.candidates[task.candidate];
            const auto ranges = rangesOf(bucket);
            lock.unlock();
            auto key = hasher.hash(candidate.path, {candidate.size, candidate.device, candidate.inode},
                                   ranges, &stopFlag_);
            lock.lock();
            if (stop_) return;
            Bucket& owner = buckets_[task.bucket];
            owner.keys[task.candidate] = key;
            if (--owner.pending == 0) advance(task.bucket);
        }
    }

    // Waits up to `timeout` for a finished class; answers how many classes are finished.
    std::size_t waitForProgress(std::size_t seen, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        bucketFinished_.wait_for(lock, timeout, [&] { return finished_ != seen; });
        return finished_;
    }

    void cancel() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopFlag_.store(true, std::memory_order_relaxed);
        workAvailable_.notify_all();
    }

    // The groups of the finished classes, larger files first.
    std::vector<DuplicateGroup> groups() {
        std::lock_guard lock(mutex_);
        std::vector<DuplicateGroup> result;
        for (auto& bucket : buckets_ | std::views::reverse) {
            if (bucket.stage != Stage::done) continue;
            std::ranges::move(bucket.groups, std::back_inserter(result));
        }
        return result;
    }

private:
    // Called with the lock held.
    std::vector<ContentHasher::FileToRead> filesOf(const Task& task) const {
        const Bucket& bucket = buckets_[task.bucket];
        std::vector<ContentHasher::FileToRead> files;
        for (const std::size_t member : task.sideBySide) {
            const Candidate& candidate = bucket.candidates[member];
            files.push_back({candidate.path, {candidate.size, candidate.device, candidate.inode}});
        }
        return files;
    }

    // What the bucket's stage reads of each file; nothing for the whole file.
    static std::vector<ContentHasher::Range> rangesOf(const Bucket& bucket) {
        switch (bucket.stage) {
        case Stage::head: return {{0, std::min(bucket.size, kHeadLength)}};
        case Stage::edges: {
            std::vector<ContentHasher::Range> ranges{
                {kHeadLength, std::min(bucket.size, kEdgeLength) - kHeadLength}};
            if (bucket.size >= kTailWorthFrom) ranges.push_back({bucket.size - kEdgeLength, kEdgeLength});
            return ranges;
        }
        default: return {};
        }
    }

    static std::int64_t bytesOf(const Bucket& bucket) {
        const auto ranges = rangesOf(bucket);
        if (ranges.empty()) return bucket.size;
        std::int64_t bytes = 0;
        for (const auto& range : ranges) bytes += range.length;
        return bytes;
    }

    // Called with the lock held.
    void queueStage(std::size_t index) {
        Bucket& bucket = buckets_[index];
        bucket.keys.assign(bucket.candidates.size(), std::nullopt);
        const std::int64_t bytes = bytesOf(bucket);
        for (const auto& members : bucket.classes) {
            if (bucket.stage == Stage::whole) {
                queueSideBySide(index, members);
                continue;
            }
            for (const std::size_t member : members) {
                queue_.push({index, member, bytes, false, {}});
                ++bucket.pending;
            }
        }
        workAvailable_.notify_all();
    }

    // Called with the lock held. A class too large to read side by side is read file by file, to bound
    // open files and buffers.
    void queueSideBySide(std::size_t index, const std::vector<std::size_t>& members) {
        Bucket& bucket = buckets_[index];
        if (members.size() > kSideBySideLimit) {
            for (const std::size_t member : members) {
                queue_.push({index, member, bucket.size, true, {}});
                ++bucket.pending;
            }
        } else {
            queue_.push({index, members.front(), bucket.size * static_cast<std::int64_t>(members.size()), true,
                         members});
            ++bucket.pending;
            ++queuedSideBySide_;
        }
        workAvailable_.notify_all();
    }

    // Called with the lock held. Copies equal to the first file share its digest; the others, when they
    // are two or more, are read side by side again, so that copies among them still find each other.
    void settleSideBySide(const Task& task, const ContentHasher::Comparison& comparison) {
        Bucket& bucket = buckets_[task.bucket];
        std::vector<std::size_t> others;
        for (std::size_t i = 0; i < task.sideBySide.size(); ++i) {
            const std::size_t member = task.sideBySide[i];
            if (i == 0 || (comparison.digest && comparison.sameAsFirst[i])) {
                bucket.keys[member] = comparison.digest;
            } else {
                others.push_back(member);
            }
        }
        if (others.size() >= 2) queueSideBySide(task.bucket, others);
        if (--bucket.pending == 0) advance(task.bucket);
    }

    // Called with the lock held, once every read of the bucket's stage is in.
    void advance(std::size_t index) {
        Bucket& bucket = buckets_[index];
        std::vector<std::vector<std::size_t>> narrowed;
        for (const auto& members : bucket.classes) {
            std::vector<std::pair<Digest, std::vector<std::size_t>>> parts;
            for (const std::size_t member : members) {
                const auto& key = bucket.keys[member];
                if (!key) continue; // unreadable or changed: it joins nothing
                const auto part =
                    std::ranges::find(parts, *key, &std::pair<Digest, std::vector<std::size_t>>::first);
                if (part == parts.end()) {
                    parts.push_back({*key, {member}});
                } else {
                    part->second.push_back(member);
                }
            }
            for (auto& part : parts) {
                if (part.second.size() >= 2) narrowed.push_back(std::move(part.second));
            }
        }
        bucket.classes = std::move(narrowed);

        // Up to one block the first read was the whole file; up to 64 KiB nothing is left to read but all.
        const bool headIsWhole = bucket.size <= kHeadLength;
        if (bucket.stage == Stage::head && !headIsWhole && !bucket.classes.empty()) {
            bucket.stage = bucket.size > kEdgeLength ? Stage::edges : Stage::whole;
            queueStage(index);
            return;
        }
        if (bucket.stage == Stage::edges && !bucket.classes.empty()) {
            bucket.stage = Stage::whole;
            queueStage(index);
            return;
        }
        finish(index);
    }

    void finish(std::size_t index) {
        Bucket& bucket = buckets_[index];
        for (const auto& members : bucket.classes) {
            std::vector<Candidate> copies;
            for (const std::size_t member : members) copies.push_back(bucket.candidates[member]);
            std::ranges::stable_sort(copies, [this](const Candidate& a, const Candidate& b) {
                return DuplicateSelection::keeperFirst(a.path, a.modified, b.path, b.modified, transientFolders_);
            });
            DuplicateGroup group{hexOf(*bucket.keys[members.front()]), ByteCount{bucket.size}, {}};
            for (auto& copy : copies) group.files.push_back({std::move(copy.path), copy.modified});
            bucket.groups.push_back(std::move(group));
        }
        bucket.stage = Stage::done;
        bucket.keys.clear();
        ++finished_;
        bucketFinished_.notify_all();
        if (finished_ == buckets_.size()) workAvailable_.notify_all();
    }

    std::vector<Bucket> buckets_;
    std::span<const std::string> transientFolders_;
    std::priority_queue<Task, std::vector<Task>, LaterTask> queue_;
    std::size_t threads_;
    std::size_t queuedSideBySide_ = 0;
    std::size_t finished_ = 0;
    bool stop_ = false;
    std::atomic<bool> stopFlag_{false};
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable bucketFinished_;
};

} // namespace

DuplicateFinder DuplicateFinder::defaultRoots(const std::string& home, ByteCount minimumSize) {
    const UserDirs dirs = UserDirs::read(home);
    struct stat status {};
    const bool haveVideos = ::stat(dirs.videos.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    DuplicateFinder finder{{}, minimumSize};
    finder.roots = {dirs.desktop,  dirs.documents, dirs.downloads,
                    dirs.pictures, haveVideos ? dirs.videos : home + "/Movies", dirs.music};
    finder.transientFolders = {dirs.downloads, dirs.desktop};
    return finder;
}

std::optional<std::map<std::int64_t, std::vector<Candidate>>>
DuplicateFinder::collect(const CancelTest& isCancelled) const {
    struct Found {
        std::size_t root = 0;
        Candidate candidate;
    };
    // A build, dependency or repository folder, or a bundle: its contents are never candidates.
    WalkOptions options;
    options.threads = static_cast<unsigned>(std::max(concurrency, 0));
    options.skipHidden = true;
    options.skipFolderHolding = ".git";
    options.isCancelled = isCancelled;
    std::vector<std::vector<Found>> byWorker(walkWorkers(options));
    const WalkOutcome outcome = walkDirectories(roots, options, [&](const WalkEntry& entry, unsigned worker) {
        if (entry.level == 1 && tableContains(LargeFileScanner::topLevelExclusions, entry.name)) {
            return WalkAction::skipDescendants;
        }
        if (entry.isSymlink()) return WalkAction::skipDescendants;
        if (entry.isDirectory()) {
            const std::string extension = lowercasedExtension(entry.name);
            if (tableContains(LargeFileScanner::packageExtensions, extension) ||
                tableContains(skippedFolderNames, entry.name) || tableContains(skippedFolderExtensions, extension)) {
                return WalkAction::skipDescendants;
            }
            return WalkAction::descend;
        }
        const auto size = static_cast<std::int64_t>(entry.status.stx_size);
        if (!entry.isRegularFile() || size < minimumSize.bytes) return WalkAction::skipDescendants;
        byWorker[worker].push_back({entry.root,
                                    {entry.path(), size, entry.device(), entry.status.stx_ino,
                                     modificationTime(entry.status.stx_mtime)}});
        return WalkAction::skipDescendants;
    });
    if (outcome.cancelled) return std::nullopt;

    std::map<std::int64_t, std::vector<Found>> bySize;
    for (auto& files : byWorker) {
        for (Found& file : files) bySize[file.candidate.size].push_back(std::move(file));
    }
    byWorker.clear();
    std::map<std::int64_t, std::vector<Candidate>> buckets;
    for (auto& [size, files] : bySize) {
        // Back in the order of a sequential walk, which decides the path kept for a hard-linked file.
        std::ranges::sort(files, [](const Found& a, const Found& b) {
            if (a.root != b.root) return a.root < b.root;
            return walkOrderLess(a.candidate.path, b.candidate.path);
        });
        auto& bucket = buckets[size];
        for (Found& file : files) bucket.push_back(std::move(file.candidate));
    }
    return buckets;
}

std::vector<Candidate> DuplicateFinder::collapseHardLinks(const std::vector<Candidate>& bucket) {
    std::vector<Candidate> kept;
    std::unordered_set<std::string> seen;
    for (const auto& candidate : bucket) {
        if (seen.insert(std::to_string(candidate.device) + ":" + std::to_string(candidate.inode)).second) {
            kept.push_back(candidate);
        }
    }
    return kept;
}

std::optional<std::string> DuplicateFinder::digest(const std::string& path, std::int64_t limit,
                                                   bool wholeFile, std::int64_t expectedSize) {
    ContentHasher hasher;
    const ContentHasher::Range first{0, std::clamp<std::int64_t>(limit, 0, expectedSize)};
    const auto result =
        hasher.hash(path, {expectedSize, 0, 0},
                    wholeFile ? std::span<const ContentHasher::Range>{} : std::span{&first, 1});
    if (!result) return std::nullopt;
    return hexString(*result);
}

std::string DuplicateFinder::hexString(const std::array<unsigned char, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::vector<DuplicateGroup> DuplicateFinder::scan(const CancelTest& isCancelled,
                                                  const ProgressReport& progress) const {
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    auto table = collect(isCancelled);
    const bool cancelled = !table;
    report(0.3);

    std::vector<Bucket> colliding;
    if (table) {
        for (auto& [size, bucket] : *table) {
            auto candidates = collapseHardLinks(bucket);
            if (candidates.size() < 2) continue;
            colliding.push_back({size, std::move(candidates), {}, {}, Stage::head, 0, {}});
        }
        table.reset();
    }
    if (cancelled || colliding.empty() || (isCancelled && isCancelled())) {
        report(1.0);
        return {};
    }

    std::size_t reads = 0;
    for (const auto& bucket : colliding) reads += bucket.candidates.size();
    const int threads = static_cast<int>(std::min<std::size_t>(
        reads, static_cast<std::size_t>(concurrency > 0 ? concurrency : availableProcessors())));

    HashingRun run(std::move(colliding), transientFolders, static_cast<std::size_t>(threads));
    const std::size_t n = run.bucketCount();
    std::vector<std::jthread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back([&run] { run.work(); });

    std::size_t reported = 0;
    while (reported < n) {
        const std::size_t finished = run.waitForProgress(reported, std::chrono::milliseconds(20));
        if (finished == n) break;
        if (isCancelled && isCancelled()) {
            run.cancel();
            break;
        }
        for (std::size_t k = reported + 1; k <= finished; ++k) {
            report(0.3 + 0.7 * static_cast<double>(k) / static_cast<double>(n));
        }
        reported = finished;
    }
    workers.clear();
    report(1.0);

    auto groups = run.groups();
    std::ranges::stable_sort(groups, std::ranges::greater{}, &DuplicateGroup::reclaimableBytes);
    return groups;
}

} // namespace sorvane
