#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scanning/Sha256.hpp"

namespace sorvane {

// SHA-256 over a file's bytes, read in blocks of 64 KiB into one reused buffer. One per thread.
class ContentHasher {
public:
    using Digest = Sha256::Digest;

    // What the file must still be for its bytes to count: its size, and the device and inode the walk saw
    // (0 and 0 leave the identity unchecked).
    struct Expectation {
        std::int64_t size = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // Bytes of a file: `length` of them from `offset`.
    struct Range {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };

    ContentHasher();

    // The digest of the bytes of `ranges` one after the other, or of the whole file when there are none.
    // Nothing when the file cannot be opened, is no longer the expected file, fails to read, yields other
    // than exactly the bytes asked for (the whole file: exactly `expected.size`), or when `stop` is raised.
    std::optional<Digest> hash(const std::string& path, const Expectation& expected,
                               std::span<const Range> ranges, const std::atomic<bool>* stop = nullptr);

    struct FileToRead {
        std::string path;
        Expectation expected;
    };

    // The whole-file digest of the first file, and which of the others hold the same bytes, read side by
    // side: equal copies then cost one digest and a comparison, not a digest each. A file that differs,
    // changed or failed to read is not the same. When the first file cannot be read as expected, or once
    // none of the others is still the same, reading stops: there is no digest, and none is the same.
    struct Comparison {
        std::optional<Digest> digest;
        std::vector<bool> sameAsFirst;
    };
    Comparison hashAndCompare(const std::vector<FileToRead>& files, const std::atomic<bool>* stop = nullptr);

    // Those readings for several classes, Sha256::kTogether at a time block by block, so that their digests
    // are computed together (see Sha256::updateTogether). Each result, in the order of the classes, is what
    // hashAndCompare would give for its files.
    std::vector<Comparison> hashAndCompareTogether(std::span<const std::vector<FileToRead>> classes,
                                                   const std::atomic<bool>* stop = nullptr);

private:
    class SideBySide;
    void compareAll(std::span<SideBySide> readings, const std::atomic<bool>* stop);
    unsigned char* block(std::size_t reading);

    std::array<Sha256, Sha256::kTogether> sha_;
    std::array<std::unique_ptr<unsigned char[]>, Sha256::kTogether> blocks_; // by reading, made on first use
    std::unique_ptr<unsigned char[]> other_; // the block compared with a first file's, made on first use
};

} // namespace sorvane
