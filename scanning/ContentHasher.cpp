#include "scanning/ContentHasher.hpp"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <span>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace sorvane {

namespace {

constexpr std::int64_t kBlock = 1'048'576;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

int openForHashing(const std::string& path);

// An open file that is still the one the walk saw, or -1.
int openExpected(const std::string& path, const ContentHasher::Expectation& expected) {
    const int fd = openForHashing(path);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != expected.size ||
        ((expected.device != 0 || expected.inode != 0) &&
         (static_cast<std::uint64_t>(status.st_dev) != expected.device ||
          static_cast<std::uint64_t>(status.st_ino) != expected.inode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openForHashing(const std::string& path) {
    // Hashing must not make a file look recently used: the large-file screen reads the access time.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    const int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::open(path.c_str(), flags);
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

// A mapped file cut short by another program raises SIGBUS when the missing pages are touched. While a
// thread reads through a mapping, the signal takes it back to where the read began, and the read fails.
thread_local sigjmp_buf* tMappedRead = nullptr;
struct sigaction gPreviousBusAction {};

void onBusError(int, siginfo_t*, void*) {
    if (tMappedRead != nullptr) siglongjmp(*tMappedRead, 1);
    // Not a read of ours: the fault repeats under the handler there was before.
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
}

void installBusErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousBusAction);
    });
}

// Runs `read` on mapped bytes; false when the file was cut short under it.
template <typename Read>
bool readMapped(Read&& read) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        tMappedRead = nullptr;
        return false;
    }
    tMappedRead = &jump;
    const bool result = read();
    tMappedRead = nullptr;
    return result;
}

// A file's bytes block after block: through a mapping where the file system allows one, so they reach
// the digest without being copied, else read into a buffer. A mapped block stays valid until the next
// call or `release`.
class BlockSource {
public:
    BlockSource(int fd, std::int64_t size, unsigned char* buffer) : fd_(fd), size_(size), buffer_(buffer) {}
    ~BlockSource() { release(); }
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;

    // The next block, empty at the end; nothing when it cannot be read.
    std::optional<std::span<const unsigned char>> next() {
        release();
        const std::int64_t length = std::min(kBlock, size_ - offset_);
        if (length <= 0) return std::span<const unsigned char>{};
        if (mappable_) {
            void* mapped = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                                  fd_, offset_);
            if (mapped != MAP_FAILED) {
                mapped_ = {static_cast<const unsigned char*>(mapped), static_cast<std::size_t>(length)};
                offset_ += length;
                return mapped_;
            }
            mappable_ = false;
        }
        const std::int64_t got = readFully(fd_, buffer_, length, offset_);
        if (got != length) return std::nullopt;
        offset_ += length;
        return std::span<const unsigned char>(buffer_, static_cast<std::size_t>(length));
    }

    void release() {
        if (mapped_.empty()) return;
        ::munmap(const_cast<unsigned char*>(mapped_.data()), mapped_.size());
        mapped_ = {};
    }

private:
    int fd_;
    std::int64_t size_;
    unsigned char* buffer_;
    std::int64_t offset_ = 0;
    bool mappable_ = true;
    std::span<const unsigned char> mapped_;
};

// Whether the file still has the size its bytes were read for: one that grew or shrank meanwhile is not
// the file that was measured.
bool stillOfSize(int fd, std::int64_t size) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_size == size;
}

} // namespace

ContentHasher::ContentHasher() : context_(EVP_MD_CTX_new()), buffer_(new unsigned char[kBlock]) {
    if (context_ == nullptr) throw std::bad_alloc();
    installBusErrorHandler();
}

ContentHasher::~ContentHasher() {
    EVP_MD_CTX_free(context_);
}

std::optional<ContentHasher::Digest> ContentHasher::hash(const std::string& path, const Expectation& expected,
                                                         std::int64_t offset, std::int64_t length,
                                                         const std::atomic<bool>* stop) {
    const Descriptor fd(openExpected(path, expected));
    if (fd.get() < 0) return std::nullopt;
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) return std::nullopt;

    const bool wholeFile = length < 0;
    if (wholeFile) {
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        BlockSource source(fd.get(), expected.size, buffer_.get());
        while (true) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const auto block = source.next();
            if (!block) return std::nullopt;
            if (block->empty()) break;
            if (!readMapped([&] { return EVP_DigestUpdate(context_, block->data(), block->size()) == 1; }))
                return std::nullopt;
        }
        if (!stillOfSize(fd.get(), expected.size)) return std::nullopt;
    } else {
        std::int64_t done = 0;
        while (done < length) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
            const std::int64_t wanted = std::min(kBlock, length - done);
            const std::int64_t got = readFully(fd.get(), buffer_.get(), wanted, offset + done);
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
    std::vector<std::unique_ptr<Descriptor>> descriptors;
    for (const auto& file : files) {
        descriptors.push_back(std::make_unique<Descriptor>(
            file.expected.size == size ? openExpected(file.path, file.expected) : -1));
        if (descriptors.back()->get() >= 0)
            ::posix_fadvise(descriptors.back()->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (descriptors.front()->get() < 0 || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)
        return result;
    std::vector<bool> alive(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) alive[i] = descriptors[i]->get() >= 0;
    if (!other_) other_.reset(new unsigned char[kBlock]);
    std::vector<std::unique_ptr<BlockSource>> sources;
    sources.push_back(std::make_unique<BlockSource>(descriptors.front()->get(), size, buffer_.get()));
    for (std::size_t i = 1; i < files.size(); ++i)
        sources.push_back(std::make_unique<BlockSource>(descriptors[i]->get(), size, other_.get()));

    while (true) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return result;
        const auto block = sources.front()->next();
        if (!block) return result;
        if (block->empty()) break;
        for (std::size_t i = 1; i < files.size(); ++i) {
            if (!alive[i]) continue;
            const auto theirs = sources[i]->next();
            alive[i] = theirs && readMapped([&] {
                           return std::memcmp(block->data(), theirs->data(), block->size()) == 0;
                       });
            // One mapped block of the others at a time.
            sources[i]->release();
        }
        if (!readMapped([&] { return EVP_DigestUpdate(context_, block->data(), block->size()) == 1; }))
            return result;
    }
    if (!stillOfSize(descriptors.front()->get(), size)) return result;
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (alive[i]) alive[i] = stillOfSize(descriptors[i]->get(), size);
    }
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size()) return result;
    result.digest = digest;
    result.sameAsFirst = std::move(alive);
    return result;
}

} // namespace sorvane
