#include <gtest/gtest.h>
#include <span>
#include <string>

#include "scanning/DuplicateFinder.hpp"
#include "scanning/Sha256.hpp"
#include "tests/scanning/ScanFixture.hpp"

namespace sorvane {
namespace {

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
    const std::size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4096, 65'599, 262'211};
    const std::size_t pieces[] = {1'000'000, 64, 7, 129};
    Sha256 sha;
    for (const std::size_t length : lengths) {
        const std::string bytes = testing::noise(length, static_cast<std::uint32_t>(length));
        for (const std::size_t piece : pieces) {
            ASSERT_TRUE(sha.reset());
            for (std::size_t at = 0; at < length; at += piece)
                ASSERT_TRUE(sha.update(bytesOf(bytes, at, std::min(length, at + piece))));
            EXPECT_EQ(finished(sha), testing::sha256Hex(bytes)) << length << " bytes in pieces of " << piece;
        }
    }
}

// Two streams advanced together, of different lengths and with blocks begun at different places, each
// end as if hashed alone.
TEST(Sha256, TwoStreamsTogetherEachGiveTheirOwnDigest) {
    const std::string first = testing::noise(300'007, 1);
    const std::string second = testing::noise(190'000, 2);
    const std::size_t firstPieces[] = {65'536, 100, 65'536};
    const std::size_t secondPieces[] = {65'536, 65'536, 3};
    Sha256 a;
    Sha256 b;
    for (int round = 0; round < 2; ++round) { // the second after reset, with the roles swapped
        const std::string& x = round == 0 ? first : second;
        const std::string& y = round == 0 ? second : first;
        ASSERT_TRUE(a.reset());
        ASSERT_TRUE(b.reset());
        std::size_t atX = 0;
        std::size_t atY = 0;
        for (std::size_t step = 0; atX < x.size() || atY < y.size(); ++step) {
            const std::size_t toX = std::min(x.size(), atX + firstPieces[step % 3]);
            const std::size_t toY = std::min(y.size(), atY + secondPieces[step % 3]);
            ASSERT_TRUE(Sha256::updateBoth(a, bytesOf(x, atX, toX), b, bytesOf(y, atY, toY)));
            atX = toX;
            atY = toY;
        }
        EXPECT_EQ(finished(a), testing::sha256Hex(x));
        EXPECT_EQ(finished(b), testing::sha256Hex(y));
    }
}

} // namespace
} // namespace sorvane
