#include "scanning/JunkScanner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/TrashLayout.hpp"
#include "core/Unicode.hpp"
#include "rules/RuleMatcher.hpp"
#include "scanning/DirectoryWalk.hpp"
#include "scanning/SpaceMapWalk.hpp"

namespace sorvane {

namespace {

using Job = std::function<void()>;

// An item's allocated bytes, counted as SizeCalculator counts them but walked by open folder: each entry
// costs a lookup of its own name rather than of every folder above it, which is most of a deep cache's
// cost. Items are measured side by side on the scan's threads, so each walk takes one.
SpaceMapWalk::Measured measuredSize(const std::string& path, const CancelTest& cancelled) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {};
    const ByteCount own{static_cast<std::int64_t>(status.st_blocks) * 512};
    if (!S_ISDIR(status.st_mode)) {
        if (status.st_nlink < 2) return {own, {}};
        return {own, {{status.st_dev, status.st_ino, own.bytes, status.st_nlink}}};
    }
    SpaceMapWalk::Options options;
    options.threads = 1;
    options.isCancelled = cancelled;
    return SpaceMapWalk::measureLinked({{path, own.bytes}}, options)
        .front()
        .value_or(SpaceMapWalk::Measured{own, {}});
}

// The children of one scan share a bounded set of threads. Measuring jobs go to the front of the queue,
// so a rule that has begun measuring finishes before the next rule is matched and progress keeps moving.
class JobQueue {
public:
    void pushBack(Job job) { push(std::move(job), false); }
    void pushFront(Job job) { push(std::move(job), true); }

    // Blocks until a job arrives or `stop` is requested.
    std::optional<Job> take(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait(lock, stop, [&] { return !jobs_.empty(); })) return std::nullopt;
        return popLocked();
    }
    std::optional<Job> tryTake() {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return std::nullopt;
        return popLocked();
    }

private:
    void push(Job job, bool front) {
        {
            std::lock_guard lock(mutex_);
            if (front) {
                jobs_.push_front(std::move(job));
            } else {
                jobs_.push_back(std::move(job));
            }
        }
        ready_.notify_one();
    }
    Job popLocked() {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<Job> jobs_;
};

struct Finished {
    std::size_t position = 0;
    std::optional<JunkGroup> group;
    // Each item's files with several links, by item path.
    std::unordered_map<std::string, std::vector<SpaceMapWalk::LinkedFile>> linked{};
};

// Finished rules, handed from the workers to the thread that runs the scan.
class FinishedQueue {
public:
    void push(Finished finished) {
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(finished));
        }
        ready_.notify_one();
    }
    std::optional<Finished> tryPop() {
        std::lock_guard lock(mutex_);
        return popLocked();
    }
    Finished pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !finished_.empty(); });
        return *popLocked();
    }

private:
    std::optional<Finished> popLocked() {
        if (finished_.empty()) return std::nullopt;
        Finished finished = std::move(finished_.front());
        finished_.pop_front();
        return finished;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Finished> finished_;
};

// A rule whose items are being measured; the job that measures the last item finishes it.
struct Measuring {
    std::size_t position = 0;
    JunkGroup group;
    std::vector<std::vector<SpaceMapWalk::LinkedFile>> linked;
    std::atomic<std::size_t> remaining{0};
};

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::unordered_set<std::string> lowercasedSet(const std::unordered_set<std::string>& texts) {
    std::unordered_set<std::string> lowered;
    lowered.reserve(texts.size());
    for (const std::string& text : texts) lowered.insert(JunkScanner::lowercased(text));
    return lowered;
}

std::optional<std::string> inUseBy(const Rule& rule, const CanonicalPath& path,
                                   const std::unordered_set<std::string>& running) {
    if (!rule.skipIfAppRunning) return std::nullopt;
    if (rule.owner) return JunkScanner::runningRuleOwner(rule, running);
    return JunkScanner::runningOwner(path.lastComponent().value_or(""), running);
}

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

unsigned workerLimit() {
    return 2 * availableProcessors();
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The record of an item in a trash, when it has one.
std::optional<std::string> recordOf(const CanonicalPath& item) {
    auto record = TrashLayout::recordOf(item.text());
    struct stat status {};
    if (!record || ::lstat(record->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return record;
}

ByteCount allocatedBytes(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return ByteCount::zero;
    return ByteCount{static_cast<std::int64_t>(status.st_blocks) * 512};
}

void finishGroup(Measuring& measuring, FinishedQueue& finished) {
    auto& items = measuring.group.items;
    std::unordered_map<std::string, std::vector<SpaceMapWalk::LinkedFile>> linked;
    for (std::size_t index = 0; index < measuring.linked.size(); ++index) {
        if (!measuring.linked[index].empty())
            linked.emplace(items[index].id(), std::move(measuring.linked[index]));
    }
    // Every item in a trash is one the user can count there, a link of no size included.
    if (measuring.group.rule.category != Category::trash)
        std::erase_if(items, [](const JunkItem& item) { return item.size <= ByteCount::zero; });
    std::ranges::stable_sort(items, std::ranges::greater{}, &JunkItem::size);
    finished.push({measuring.position, std::move(measuring.group), std::move(linked)});
}

// A file with several links, in two caches or twice in one, is counted in the first item of the report
// that holds it: the items add up to what the disk holds. One with a name outside the report counts
// nowhere, as removing every item would leave it on the disk.
void countLinksOnce(std::vector<Finished>& results) {
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    std::map<Key, std::uint64_t> met;
    for (const Finished& result : results) {
        for (const auto& [id, files] : result.linked)
            for (const SpaceMapWalk::LinkedFile& file : files) met[{file.device, file.inode}] += file.met;
    }
    std::set<Key> counted;
    for (Finished& result : results) {
        if (!result.group || result.linked.empty()) continue;
        bool changed = false;
        for (JunkItem& item : result.group->items) {
            const auto found = result.linked.find(item.id());
            if (found == result.linked.end()) continue;
            for (const SpaceMapWalk::LinkedFile& file : found->second) {
                const Key key{file.device, file.inode};
                if (met[key] >= file.links && counted.insert(key).second) continue;
                item.size.bytes -= file.bytes;
                changed = true;
            }
        }
        if (changed) std::ranges::stable_sort(result.group->items, std::ranges::greater{}, &JunkItem::size);
    }
}

} // namespace

std::string JunkScanner::lowercased(std::string_view text) {
    if (!isAscii(text) && unicode::isWellFormed(text)) return unicode::lowercased(text);
    // ICU would turn every undecodable byte into one replacement character, so that different names fold
    // into one; such a name is lowered as ASCII only, as path keys are.
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

std::optional<std::string> JunkScanner::runningRuleOwner(const Rule& rule,
                                                         const std::unordered_set<std::string>& running) {
    const auto runs = [&](const std::string& name) { return running.contains(lowercased(name)); };
    if (!std::ranges::any_of(rule.ownerNames(), runs)) return std::nullopt;
    return lowercased(*rule.owner);
}

std::optional<std::string> JunkScanner::runningOwner(std::string_view candidate,
                                                     const std::unordered_set<std::string>& running) {
    // The candidate itself, then each of its prefixes that ends before a ".": one hash lookup each.
    const std::string lowered = lowercased(candidate);
    if (running.contains(lowered)) return lowered;
    for (std::size_t dot = lowered.find('.'); dot != std::string::npos; dot = lowered.find('.', dot + 1)) {
        std::string prefix = lowered.substr(0, dot);
        if (running.contains(prefix)) return prefix;
    }
    return std::nullopt;
}

JunkReport JunkScanner::scan(const CancelTest& isCancelled, const Progress& progress) const {
    const RuleMatcher matcher(fileSystem, home, secondsSince1970());
    const std::unordered_set<std::string> running =
        runningApps ? lowercasedSet(runningApps->runningBundleIdentifiers())
                    : std::unordered_set<std::string>{};
    const std::unordered_set<std::string> ignoreSet = lowercasedSet(ignored);
    const CancelTest cancelled = isCancelled ? isCancelled : CancelTest([] { return false; });

    std::vector<const Rule*> kept;
    for (const Rule& rule : rules.rules) {
        if ((includeHelperRules || !rule.requiresHelper) && categories.contains(rule.category))
            kept.push_back(&rule);
    }
    const std::size_t total = kept.size();
    if (total == 0) return {};

    JobQueue jobs;
    FinishedQueue finished;

    auto matchRule = [&](std::size_t position) {
        const Rule& rule = *kept[position];
        if (cancelled()) return finished.push({position, std::nullopt});

        RuleMatchOutcome outcome = matcher.match(rule);
        switch (outcome.kind()) {
        case RuleMatchOutcome::Kind::rootMissing: return finished.push({position, std::nullopt});
        case RuleMatchOutcome::Kind::rootUnreadable:
            return finished.push({position, JunkGroup{rule, {}, true}});
        case RuleMatchOutcome::Kind::matches: break;
        }

        auto measuring = std::make_shared<Measuring>();
        measuring->position = position;
        measuring->group.rule = rule;
        const bool inTrash = rule.category == Category::trash;
        for (RuleMatch& match : std::move(outcome).matches()) {
            // Exact key: an ignored folder does not hide the items below it.
            if (ignoreSet.contains(lowercased(match.path.text()))) continue;
            // A record whose item is still in the trash goes with that item, not on its own.
            if (const auto item = TrashLayout::itemOf(match.path.text()); inTrash && item && exists(*item))
                continue;
            std::optional<std::string> holder = inUseBy(rule, match.path, running);
            std::optional<std::string> record = inTrash ? recordOf(match.path) : std::nullopt;
            measuring->group.items.push_back({std::move(match.path), ByteCount::zero, std::move(holder), std::move(record)});
        }
        const std::size_t count = measuring->group.items.size();
        measuring->linked.resize(count);
        if (count == 0) return finishGroup(*measuring, finished);

        measuring->remaining.store(count, std::memory_order_relaxed);
        // Items are measured apart, so one rule with many large folders still uses every thread.
        for (std::size_t index = 0; index < count; ++index) {
            jobs.pushFront([measuring, index, &cancelled, &finished] {
                JunkItem& item = measuring->group.items[index];
                SpaceMapWalk::Measured measured = measuredSize(item.path.text(), cancelled);
                item.size = measured.size + (item.record ? allocatedBytes(*item.record) : ByteCount::zero);
                measuring->linked[index] = std::move(measured.linked);
                if (measuring->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    finishGroup(*measuring, finished);
            });
        }
    };
    for (std::size_t position = 0; position < total; ++position) {
        jobs.pushBack([&matchRule, position] { matchRule(position); });
    }

    std::vector<std::jthread> workers;
    const unsigned wanted = workerLimit();
    workers.reserve(wanted);
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            workers.emplace_back([&jobs](std::stop_token stop) {
                while (std::optional<Job> job = jobs.take(stop)) (*job)();
            });
        } catch (const std::system_error&) {
            break; // fewer threads still finish the scan
        }
    }

    std::vector<Finished> results;
    results.reserve(total);
    while (results.size() < total) {
        std::optional<Finished> next;
        if (workers.empty()) {
            // Without a thread of its own the scan runs its jobs here.
            next = finished.tryPop();
            if (!next) {
                if (std::optional<Job> job = jobs.tryTake()) (*job)();
                continue;
            }
        } else {
            next = finished.pop();
        }
        results.push_back(std::move(*next));
        if (progress) progress(static_cast<int>(results.size()), static_cast<int>(total));
    }
    for (std::jthread& worker : workers) worker.request_stop();
    workers.clear();

    std::ranges::sort(results, {}, &Finished::position);
    countLinksOnce(results);
    JunkReport report;
    for (Finished& result : results) {
        if (result.group && (result.group->unreadable || !result.group->items.empty()))
            report.groups.push_back(std::move(*result.group));
    }
    return report;
}

} // namespace sorvane
