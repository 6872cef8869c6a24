#include "scanning/StatxBatch.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sched.h>
#include <liburing.h>

namespace sorvane {

namespace {

// Below this a batch is not worth the ring's hand-over to the kernel's worker.
constexpr std::size_t kFewestForRing = 4;

// On one or two processors the kernel's worker wakes where the waiting thread just left, or beside it on
// a processor that is busy anyway; with more, it wakes an idle one, and that costs more than the batch
// saves (measured: equal or better on one and two processors, idle or busy; a tenth slower on four and
// eight when they are idle).
constexpr int kMostProcessorsForQueue = 2;

} // namespace

// The kernel writes into `statuses` until each operation completes, so they belong to the ring: a batch
// given up half-way cannot write into the caller's entries later.
struct StatxBatch::Ring {
    using Statuses = std::array<struct statx, kCapacity>;

    io_uring ring{};
    bool ready = false;
    // Taken by the kernel and not yet reaped: while any is, the kernel may still write into `statuses`.
    std::size_t inFlight = 0;
    std::unique_ptr<Statuses> statuses = std::make_unique<Statuses>();

    Ring() {
        // Completions are gathered when the thread waits for them rather than interrupting its work;
        // kernels before 6.1 refuse these flags and get a plain ring.
        ready = io_uring_queue_init(kCapacity, &ring, IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN) ==
                    0 ||
                io_uring_queue_init(kCapacity, &ring, 0) == 0;
    }
    ~Ring() {
        if (!ready) return;
        // Closing the ring does not wait for an operation a kernel worker is running, and such an
        // operation still writes its status when it ends. One that cannot be waited for keeps the statuses
        // for the life of the process rather than have them written after they were freed.
        std::array<int, kCapacity> results{};
        if (inFlight != 0 && !collect(inFlight, results)) static_cast<void>(statuses.release());
        io_uring_queue_exit(&ring);
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // Collects `count` completions into `results` by position; false when waiting failed.
    bool collect(std::size_t count, std::array<int, kCapacity>& results) {
        std::size_t seen = 0;
        while (seen < count) {
            io_uring_cqe* cqe = nullptr;
            const int waited = io_uring_wait_cqe_nr(&ring, &cqe, static_cast<unsigned>(count - seen));
            if (waited == -EINTR || waited == -EAGAIN) continue;
            if (waited != 0) return false;
            unsigned head = 0;
            unsigned reaped = 0;
            io_uring_for_each_cqe(&ring, head, cqe) {
                results[io_uring_cqe_get_data64(cqe)] = cqe->res;
                ++reaped;
            }
            io_uring_cq_advance(&ring, reaped);
            seen += reaped;
            inFlight -= reaped;
        }
        return true;
    }
};

StatxBatch::StatxBatch(int flags, unsigned mask, Route route)
    : flags_(flags), mask_(mask), ringRefused_(route == Route::direct) {}

StatxBatch::Route StatxBatch::preferredRoute() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return Route::direct;
    return CPU_COUNT(&set) <= kMostProcessorsForQueue ? Route::queued : Route::direct;
}

StatxBatch::~StatxBatch() = default;

void StatxBatch::read(int folderFd, std::span<Entry> entries) {
    while (!entries.empty()) {
        const std::span<Entry> batch = entries.first(std::min(entries.size(), kCapacity));
        if (batch.size() < kFewestForRing || !readThroughRing(folderFd, batch)) readEach(folderFd, batch);
        entries = entries.subspan(batch.size());
    }
}

void StatxBatch::readEach(int folderFd, std::span<Entry> entries) const {
    for (Entry& entry : entries) {
        entry.read = ::statx(folderFd, entry.name, flags_, mask_, &entry.status) == 0;
    }
}

bool StatxBatch::readThroughRing(int folderFd, std::span<Entry> entries) {
    if (ringRefused_) return false;
    if (!ring_) {
        ring_ = std::make_unique<Ring>();
        if (!ring_->ready) {
            // A kernel without io_uring, or a sandbox that forbids it.
            ring_.reset();
            ringRefused_ = true;
            return false;
        }
    }
    Ring& ring = *ring_;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Every completion has been reaped before, so the queue has room for a whole batch.
        io_uring_sqe* sqe = io_uring_get_sqe(&ring.ring);
        if (sqe == nullptr) {
            ringRefused_ = true; // what was prepared stays unsent
            return false;
        }
        io_uring_prep_statx(sqe, folderFd, entries[i].name, flags_, mask_, &(*ring.statuses)[i]);
        io_uring_sqe_set_data64(sqe, i);
    }
    std::array<int, kCapacity> results{};
    const int submitted = io_uring_submit_and_wait(&ring.ring, static_cast<unsigned>(count));
    if (submitted > 0) ring.inFlight = static_cast<std::size_t>(submitted);
    // What the kernel did not take would go out with the next batch, and a failed wait leaves operations
    // that may still be running: either way this ring is done with, and goes now, after what it sent.
    if (submitted < 0 || static_cast<std::size_t>(submitted) != count || !ring.collect(count, results)) {
        ring_.reset();
        ringRefused_ = true;
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = entries[i];
        if (results[i] == 0) {
            entry.status = (*ring.statuses)[i];
            entry.read = true;
        } else {
            // Statx itself refuses none of these flags: a kernel whose queue does not know the operation.
            if (results[i] == -EINVAL) ringRefused_ = true;
            // That, or one that gave up on it: the entry is asked once more directly.
            entry.read = ::statx(folderFd, entry.name, flags_, mask_, &entry.status) == 0;
        }
    }
    return true;
}

} // namespace sorvane
