#include "scanning/ContentHasher.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "core/UniqueFd.hpp"
#include "core/UnseenOpen.hpp"

namespace sorvane {

namespace {

// Small enough that a block is still in the processor's cache when the digest reads it after the kernel
// copied it in: larger blocks were slower with several threads hashing at once.
constexpr std::int64_t kBlock = 262'144;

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

ContentHasher::ContentHasher() : context_(EVP_MD_CTX_new()), buffer_(new unsigned char[kBlock]) {
    if (context_ == nullptr) throw std::bad_alloc();
}

ContentHasher::~ContentHasher() {
    EVP_MD_CTX_free(context_);
}

std::optional<ContentHasher::Digest> ContentHasher::hash(const std::string& path, const Expectation& expected,
                                                         std::span<const Range> ranges,
                                                         const std::atomic<bool>* stop) {
    const UniqueFd fd = openExpected(path, expected);
    if (fd.get() < 0) return std::nullopt;
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) return std::nullopt;

    if (ranges.empty()) {
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        std::int64_t total = 0;
        while (true) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const std::int64_t got = readFully(fd.get(), buffer_.get(), kBlock, -1);
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            total += got;
            // A file that grew since it was measured is not the file that was measured.
            if (total > expected.size) return std::nullopt;
            if (EVP_DigestUpdate(context_, buffer_.get(), static_cast<std::size_t>(got)) != 1)
                return std::nullopt;
        }
        if (total != expected.size) return std::nullopt;
    }
    for (const Range& range : ranges) {
        for (std::int64_t done = 0; done < range.length;) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const std::int64_t wanted = std::min(kBlock, range.length - done);
            const std::int64_t got = readFully(fd.get(), buffer_.get(), wanted, range.offset + done);
            if (got != wanted) return std::nullopt;
            if (EVP_DigestUpdate(context_, buffer_.get(), static_cast<std::size_t>(got)) != 1)
                return std::nullopt;
            done += got;
        }
    }
    Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_, digest.data(), &size) != 1 || size != digest.size()) return std::nullopt;
    return digest;
}

ContentHasher::Comparison ContentHasher::hashAndCompare(const std::vector<FileToRead>& files,
                                                        const std::atomic<bool>* stop) {
    Comparison result{std::nullopt, std::vector<bool>(files.size(), false)};
    if (files.empty()) return result;
    const std::int64_t size = files.front().expected.size;
    std::vector<std::unique_ptr<UniqueFd>> descriptors;
    for (const auto& file : files) {
        descriptors.push_back(std::make_unique<UniqueFd>(
            file.expected.size == size ? openExpected(file.path, file.expected) : UniqueFd()));
        if (descriptors.back()->get() >= 0)
            ::posix_fadvise(descriptors.back()->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (descriptors.front()->get() < 0 || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)
        return result;
    std::vector<bool> alive(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) alive[i] = descriptors[i]->get() >= 0;
    if (!other_) other_.reset(new unsigned char[kBlock]);

    std::int64_t total = 0;
    while (true) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return result;
        // The first file alone is no group: the rest of its digest would serve nothing.
        if (std::find(alive.begin() + 1, alive.end(), true) == alive.end()) return result;
        const std::int64_t got = readFully(descriptors.front()->get(), buffer_.get(), kBlock, -1);
        if (got < 0) return result;
        total += got;
        if (total > size) return result;
        for (std::size_t i = 1; i < files.size(); ++i) {
            if (!alive[i]) continue;
            const std::int64_t theirs =
                readFully(descriptors[i]->get(), other_.get(), got == 0 ? 1 : got, -1);
            alive[i] = got == 0 ? theirs == 0
                                : theirs == got && std::memcmp(buffer_.get(), other_.get(),
                                                               static_cast<std::size_t>(got)) == 0;
        }
        if (got == 0) break;
        if (EVP_DigestUpdate(context_, buffer_.get(), static_cast<std::size_t>(got)) != 1) return result;
    }
    if (total != size) return result;
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size()) return result;
    result.digest = digest;
    result.sameAsFirst = std::move(alive);
    return result;
}

} // namespace sorvane
