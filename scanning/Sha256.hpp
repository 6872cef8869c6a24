#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace sorvane {

// SHA-256 of a stream of bytes. Where the processor has SHA instructions it hashes by itself, and up to
// four streams can be advanced together at well under the time of hashing them one after the other: each
// block's rounds wait on the instructions' latency, which the other streams' rounds fill. Elsewhere
// libcrypto does the hashing.
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts a new stream. False when libcrypto fails.
    bool reset();
    bool update(std::span<const unsigned char> bytes);
    static constexpr std::size_t kTogether = 4;
    // Each of up to kTogether streams advanced by its own bytes, which may differ in length.
    static bool updateTogether(std::span<Sha256* const> streams,
                               std::span<const std::span<const unsigned char>> bytes);
    // Ends the stream; reset() before the next.
    bool finish(Digest& digest);

    // Whether hashing happens here rather than in libcrypto.
    [[nodiscard]] static bool native();

private:
    void absorb(std::span<const unsigned char>& bytes);
    void keepTail(std::span<const unsigned char> bytes);

    evp_md_ctx_st* context_ = nullptr; // without SHA instructions
    std::array<std::uint32_t, 8> state_{};
    std::uint64_t length_ = 0;
    std::array<unsigned char, 64> block_{}; // a block begun and not yet full
    std::size_t used_ = 0;
};

} // namespace sorvane
