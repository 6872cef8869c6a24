#include "scanning/ContentHasher.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "core/UniqueFd.hpp"
#include "core/UnseenOpen.hpp"

namespace sorvane {

namespace {

// Small enough that a block is still in the processor's cache when the digest reads it after the kernel
// copied it in, even with four classes of two files each read side by side on every processor: larger
// blocks cost more work in all with several threads hashing at once.
constexpr std::int64_t kBlock = 65'536;

// An open file that is still the one the walk saw, or an invalid one.
UniqueFd openExpected(const std::string& path, const ContentHasher::Expectation& expected) {
    // Hashing must not make a file look recently used: the large-file screen reads the access time.
    UniqueFd fd = openUnseen(path);
    if (!fd.valid()) return fd;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != expected.size ||
        ((expected.device != 0 || expected.inode != 0) &&
         (static_cast<std::uint64_t>(status.st_dev) != expected.device ||
          static_cast<std::uint64_t>(status.st_ino) != expected.inode)))
        return UniqueFd();
    return fd;
}

// Reads up to `wanted` bytes at `offset` (or from the current position when `offset` is negative),
// retrying interrupted and short reads; -1 on error, fewer than wanted only at the end of the file.
std::int64_t readFully(int fd, unsigned char* into, std::int64_t wanted, std::int64_t offset) {
    std::int64_t got = 0;
    while (got < wanted) {
        const auto count = static_cast<std::size_t>(wanted - got);
        const ssize_t n =
            offset < 0 ? ::read(fd, into + got, count) : ::pread(fd, into + got, count, offset + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

} // namespace

ContentHasher::ContentHasher() = default;

unsigned char* ContentHasher::block(std::size_t reading) {
    auto& made = blocks_.at(reading);
    if (!made) made.reset(new unsigned char[kBlock]);
    return made.get();
}

std::optional<ContentHasher::Digest> ContentHasher::hash(const std::string& path, const Expectation& expected,
                                                         std::span<const Range> ranges,
                                                         const std::atomic<bool>* stop) {
    const UniqueFd fd = openExpected(path, expected);
    Sha256& sha = sha_.front();
    if (fd.get() < 0 || !sha.reset()) return std::nullopt;
    unsigned char* const buffer = block(0);
    const auto bytes = [&](std::int64_t count) {
        return std::span<const unsigned char>(buffer, static_cast<std::size_t>(count));
    };

    if (ranges.empty()) {
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        std::int64_t total = 0;
        while (true) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const std::int64_t got = readFully(fd.get(), buffer, kBlock, -1);
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            total += got;
            // A file that grew since it was measured is not the file that was measured.
            if (total > expected.size) return std::nullopt;
            if (!sha.update(bytes(got))) return std::nullopt;
        }
        if (total != expected.size) return std::nullopt;
    }
    for (const Range& range : ranges) {
        for (std::int64_t done = 0; done < range.length;) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const std::int64_t wanted = std::min(kBlock, range.length - done);
            const std::int64_t got = readFully(fd.get(), buffer, wanted, range.offset + done);
            if (got != wanted || !sha.update(bytes(got))) return std::nullopt;
            done += got;
        }
    }
    Digest digest{};
    if (!sha.finish(digest)) return std::nullopt;
    return digest;
}

// One reading of hashAndCompare in progress: the first file hashed, the others compared with it block by
// block.
class ContentHasher::SideBySide {
public:
    SideBySide(const std::vector<FileToRead>& files, Sha256& sha, unsigned char* block)
        : alive_(files.size(), false), sha_(sha), block_(block),
          result_{std::nullopt, std::vector<bool>(files.size(), false)} {
        if (files.empty()) return;
        size_ = files.front().expected.size;
        descriptors_.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            descriptors_.push_back(files[i].expected.size == size_ ? openExpected(files[i].path, files[i].expected)
                                                                   : UniqueFd());
            alive_[i] = descriptors_.back().valid();
            if (alive_[i]) ::posix_fadvise(descriptors_.back().get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        active_ = alive_.front() && sha_.reset();
    }

    [[nodiscard]] bool active() const { return active_; }
    Sha256& sha() { return sha_; }
    void fail() { active_ = false; }
    Comparison take() { return std::move(result_); }

    // Reads the next block of the first file and compares the others' with it. Answers the bytes the
    // digest takes next; none once the reading is over, its digest made or given up.
    std::span<const unsigned char> step(unsigned char* other) {
        // The first file alone is no group: the rest of its digest would serve nothing.
        if (std::find(alive_.begin() + 1, alive_.end(), true) == alive_.end()) {
            active_ = false;
            return {};
        }
        const std::int64_t got = readFully(descriptors_.front().get(), block_, kBlock, -1);
        if (got >= 0) total_ += got;
        if (got < 0 || total_ > size_) {
            active_ = false;
            return {};
        }
        for (std::size_t i = 1; i < descriptors_.size(); ++i) {
            if (!alive_[i]) continue;
            const std::int64_t theirs = readFully(descriptors_[i].get(), other, got == 0 ? 1 : got, -1);
            alive_[i] = got == 0 ? theirs == 0
                                 : theirs == got && std::memcmp(block_, other, static_cast<std::size_t>(got)) == 0;
        }
        if (got > 0) return {block_, static_cast<std::size_t>(got)};
        active_ = false;
        Digest digest{};
        if (total_ == size_ && sha_.finish(digest)) {
            result_.digest = digest;
            result_.sameAsFirst = alive_;
        }
        return {};
    }

private:
    std::vector<UniqueFd> descriptors_;
    std::vector<bool> alive_;
    Sha256& sha_;
    unsigned char* block_;
    std::int64_t size_ = 0;
    std::int64_t total_ = 0;
    bool active_ = false;
    Comparison result_;
};

void ContentHasher::compareAll(std::span<SideBySide> readings, const std::atomic<bool>* stop) {
    if (!other_) other_.reset(new unsigned char[kBlock]);
    while (std::ranges::any_of(readings, &SideBySide::active)) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        std::array<SideBySide*, Sha256::kTogether> reading{};
        std::array<Sha256*, Sha256::kTogether> streams{};
        std::array<std::span<const unsigned char>, Sha256::kTogether> bytes{};
        std::size_t count = 0;
        for (SideBySide& each : readings) {
            if (!each.active()) continue;
            const auto next = each.step(other_.get());
            if (next.empty()) continue;
            reading.at(count) = &each;
            streams[count] = &each.sha();
            bytes[count++] = next;
        }
        if (!Sha256::updateTogether(std::span(streams.data(), count), std::span(bytes.data(), count))) {
            for (std::size_t i = 0; i < count; ++i) reading[i]->fail();
        }
    }
}

ContentHasher::Comparison ContentHasher::hashAndCompare(const std::vector<FileToRead>& files,
                                                        const std::atomic<bool>* stop) {
    SideBySide reading(files, sha_.front(), block(0));
    compareAll(std::span(&reading, 1), stop);
    return reading.take();
}

std::vector<ContentHasher::Comparison>
ContentHasher::hashAndCompareTogether(std::span<const std::vector<FileToRead>> classes,
                                      const std::atomic<bool>* stop) {
    std::vector<Comparison> results;
    for (std::size_t start = 0; start < classes.size(); start += Sha256::kTogether) {
        std::vector<SideBySide> readings;
        readings.reserve(Sha256::kTogether);
        for (std::size_t i = start; i < std::min(classes.size(), start + Sha256::kTogether); ++i)
            readings.emplace_back(classes[i], sha_[i - start], block(i - start));
        compareAll(readings, stop);
        for (SideBySide& reading : readings) results.push_back(reading.take());
    }
    return results;
}

} // namespace sorvane
