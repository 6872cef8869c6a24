/*
 * Compares Sha256 with libcrypto's digests of the same bytes, first for one stream cut into pieces
 * of various sizes, then for up to four streams advanced by one call. Each stream goes through
 * reset, updates and finish, and the hashers are reused between rounds, so reset must also clear
 * what the last round left behind.
 */
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <ranges>
#include <span>
#include <string>
#include <vector>

#include "scanning/DuplicateFinder.hpp"
#include "scanning/Sha256.hpp"
#include "tests/scanning/ScanFixture.hpp"

namespace sorvane {
namespace {

// A view of the half-open range from..to that owns nothing, so the text must outlive it. from must
// not exceed to, or the unsigned length wraps.
std::span<const unsigned char> bytesOf(const std::string& text, std::size_t from, std::size_t to) {
    return std::span(reinterpret_cast<const unsigned char*>(text.data()) + from, to - from);
}

std::string finished(Sha256& sha) {
    Sha256::Digest digest{};
    EXPECT_TRUE(sha.finish(digest));
    return DuplicateFinder::hexString(digest);
}

// Lengths around the block and the padding boundaries, fed in pieces that split blocks unevenly.
TEST(Sha256, AgreesWithLibcryptoWhateverTheLengthsAndPieces) {
    // Padding takes one byte and the length eight, so 55 bytes just fill a 64-byte block while 56
    // need a second one; 119 and 120 repeat this one block later.
    const std::size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4096, 65'599, 262'211};
    const std::size_t pieces[] = {1'000'000, 64, 7, 129};
    Sha256 sha;
    for (const std::size_t length : lengths) {
        const std::string bytes = testing::noise(length, static_cast<std::uint32_t>(length));
        for (const std::size_t piece : pieces) {
            ASSERT_TRUE(sha.reset());
            // A length of 0 makes no update at all, so finish must cope with a fresh state.
            for (std::size_t at = 0; at < length; at += piece)
                ASSERT_TRUE(sha.update(bytesOf(bytes, at, std::min(length, at + piece))));
            EXPECT_EQ(finished(sha), testing::sha256Hex(bytes)) << length << " bytes in pieces of " << piece;
        }
    }
}

// Streams advanced together, of different lengths and with blocks begun at different places, each end as
// if hashed alone; a stream that ends leaves the others going on together.
TEST(Sha256, StreamsTogetherEachGiveTheirOwnDigest) {
    const std::vector<std::string> texts{testing::noise(300'007, 1), testing::noise(190'000, 2),
                                         testing::noise(64, 3), testing::noise(250'000, 4)};
    // One row per stream, used in rotation. The last stream takes 1 byte, then 65'536, then 999,
    // so its blocks begin out of step with the others.
    const std::size_t pieces[][3] = {{65'536, 100, 65'536}, {65'536, 65'536, 3}, {64, 64, 64}, {1, 65'536, 999}};
    std::array<Sha256, Sha256::kTogether> shas;
    for (std::size_t count = 1; count <= texts.size(); ++count) {
        SCOPED_TRACE(count);
        std::vector<Sha256*> streams;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(shas[i].reset());
            streams.push_back(&shas[i]);
        }
        std::vector<std::size_t> at(count, 0);
        for (std::size_t step = 0; std::ranges::any_of(std::views::iota(0UL, count),
                                                        [&](std::size_t i) { return at[i] < texts[i].size(); });
             ++step) {
            std::vector<std::span<const unsigned char>> bytes;
            for (std::size_t i = 0; i < count; ++i) {
                // A stream at its end gets an empty span: the 64-byte text is used up after the
                // first step but stays in the call until the longest one ends.
                const std::size_t to = std::min(texts[i].size(), at[i] + pieces[i][step % 3]);
                bytes.push_back(bytesOf(texts[i], at[i], to));
                at[i] = to;
            }
            ASSERT_TRUE(Sha256::updateTogether(streams, bytes));
        }
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(finished(shas[i]), testing::sha256Hex(texts[i])) << i;
    }
}

} // namespace
} // namespace sorvane
