#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace sorvane {

// Reads the status of many entries of one open folder. Queued, a batch costs one entry into the kernel
// instead of one per name, which is most of a walk's cost where each entry is dear; the kernel's worker
// that runs the queue is woken for it, which is cheap where the process has few processors and dearer
// than the calls it saves when it wakes an idle one of many. Either way each entry ends as one statx of
// its own would leave it. Not shareable: one per thread, used on the thread that made it.
class StatxBatch {
public:
    struct Entry {
        const char* name = nullptr; // relative to the folder; must live until `read` returns
        struct statx status {}; // as the kernel wrote it whole, where `read`
        bool read = false;
    };

    // The most entries that go to the kernel at once.
    static constexpr std::size_t kCapacity = 64;

    enum class Route {
        direct, // one statx per entry
        queued, // through an io_uring, where the kernel offers one; else direct
    };
    // Queued where the calling thread may run on one or two processors only.
    [[nodiscard]] static Route preferredRoute();

    // `flags` and `mask` as statx takes them.
    StatxBatch(int flags, unsigned mask, Route route);
    ~StatxBatch();
    StatxBatch(const StatxBatch&) = delete;
    StatxBatch& operator=(const StatxBatch&) = delete;

    // Fills each entry from `folderFd`.
    void read(int folderFd, std::span<Entry> entries);

private:
    struct Ring;

    void readEach(int folderFd, std::span<Entry> entries) const;
    bool readThroughRing(int folderFd, std::span<Entry> entries);

    int flags_;
    unsigned mask_;
    std::unique_ptr<Ring> ring_;
    bool ringRefused_;
};

} // namespace sorvane
