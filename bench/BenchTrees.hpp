#pragma once

// The generated trees the benchmarks and the peer driver measure on, so that every figure is taken on the
// same layout.
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/WriteFile.hpp"

namespace sorvane::bench {

namespace duplicates {
constexpr int kSmallFiles = 50'000;
constexpr int kUniqueLargeFiles = 1'600;
constexpr int kDuplicatePairs = 80;
constexpr int kSameSizePairs = 40;
constexpr int kSameHeadPairs = 40;
constexpr int kHardLinkPairs = 40;
constexpr std::int64_t kMiB = 1'048'576;
constexpr std::int64_t kMinimumSize = 1'000'000;
} // namespace duplicates

// `size` bytes of noise from `seed`; with `differFrom` in range, one byte there flipped.
inline void writeNoise(const std::string& path, std::int64_t size, std::uint64_t seed,
                       std::int64_t differFrom = -1) {
    constexpr std::int64_t kBlock = duplicates::kMiB;
    std::vector<std::uint64_t> block(static_cast<std::size_t>(kBlock / 8));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::int64_t done = 0; done < size;) {
        for (auto& word : block) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        const std::int64_t length = std::min<std::int64_t>(kBlock, size - done);
        if (differFrom >= done && differFrom < done + length) {
            reinterpret_cast<unsigned char*>(block.data())[differFrom - done] ^= 0x5a;
        }
        if (::write(fd, block.data(), static_cast<std::size_t>(length)) != length) {
            ::close(fd);
            throw std::runtime_error("short write to " + path);
        }
        done += length;
    }
    ::close(fd);
}

// 50,000 small files that are walked and never hashed; 1,600 large files of unique sizes (sparse, never
// read by any tool); and a fifth as many again that collide: exact duplicates, equal sizes with other
// content, equal content but for one byte near the end, and hard links. Written once: a tree that holds
// "complete" is kept.
inline void writeDuplicateTree(const std::string& root) {
    using namespace duplicates;
    namespace fs = std::filesystem;
    if (fs::exists(root + "/complete")) return;
    fs::remove_all(root);
    std::mt19937_64 random(7);
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string folder = root + "/small/" + std::to_string(i % 500);
        if (i < 500) fs::create_directories(folder);
        sorvane::testing::writeFillerFile(folder + "/" + std::to_string(i),
                                          static_cast<std::size_t>(100 + i % 3000));
    }
    std::set<std::int64_t> sizes;
    const auto uniqueSize = [&](std::int64_t low, std::int64_t high) {
        while (true) {
            const std::int64_t size = std::uniform_int_distribution<std::int64_t>(low, high)(random);
            if (sizes.insert(size).second) return size;
        }
    };
    for (int i = 0; i < kUniqueLargeFiles; ++i) {
        const std::string path = root + "/large/" + std::to_string(i % 40) + "/u" + std::to_string(i);
        fs::create_directories(fs::path(path).parent_path());
        ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        fs::resize_file(path, static_cast<std::uintmax_t>(uniqueSize(kMiB, 100 * kMiB)));
    }
    fs::create_directories(root + "/colliding/a");
    fs::create_directories(root + "/colliding/b");
    std::uint64_t seed = 1;
    const auto pair = [&](const std::string& name, std::int64_t size, bool sameContent,
                          std::int64_t differAt) {
        const std::uint64_t s = seed++;
        writeNoise(root + "/colliding/a/" + name, size, s);
        writeNoise(root + "/colliding/b/" + name, size, sameContent ? s : seed++, differAt);
    };
    for (int i = 0; i < kDuplicatePairs; ++i)
        pair("dup" + std::to_string(i), uniqueSize(kMiB, 16 * kMiB), true, -1);
    for (int i = 0; i < kSameSizePairs; ++i)
        pair("size" + std::to_string(i), uniqueSize(kMiB, 16 * kMiB), false, -1);
    for (int i = 0; i < kSameHeadPairs; ++i) {
        const std::int64_t size = uniqueSize(2 * kMiB, 16 * kMiB);
        pair("head" + std::to_string(i), size, true, size - 1 - i * 1000);
    }
    for (int i = 0; i < kHardLinkPairs; ++i) {
        const std::string original = root + "/colliding/a/link" + std::to_string(i);
        writeNoise(original, uniqueSize(kMiB, 16 * kMiB), seed++);
        fs::create_hard_link(original, root + "/colliding/b/link" + std::to_string(i));
    }
    std::ofstream(root + "/complete") << "";
}

// Twelve uneven top-level folders (the first holds about half the files), each a tree six levels deep with
// 25 files per folder; one file in `contentEvery` has content (up to 3,000 bytes, one block on disk), the
// others are empty.
inline void writeSpaceTree(const std::string& root, std::size_t total, std::size_t contentEvery = 4) {
    std::size_t made = 0;
    for (int top = 0; top < 12 && made < total; ++top) {
        const std::size_t share = top == 0 ? total / 2 : total / 22;
        std::size_t inTop = 0;
        for (int folder = 0; inTop < share && made < total; ++folder) {
            std::string path = root + "/top" + std::to_string(top);
            for (int level = 0, n = folder; level < 6; ++level, n /= 4) path += "/d" + std::to_string(n % 4);
            path += "/leaf" + std::to_string(folder);
            std::filesystem::create_directories(path);
            for (int file = 0; file < 25 && inTop < share && made < total; ++file, ++inTop, ++made) {
                sorvane::testing::writeFillerFile(path + "/f" + std::to_string(file),
                                                  made % contentEvery == 0 ? 1 + made % 3000 : 0);
            }
        }
    }
    sorvane::testing::writeFillerFile(root + "/loose.bin", 1 << 20);
}

// A tree of `count` files, 25 to a folder, three levels deep; one file in four has content.
inline void writeFlatTree(const std::string& root, std::size_t count) {
    for (std::size_t made = 0, folder = 0; made < count; ++folder) {
        const std::string path = root + "/" + std::to_string(folder % 7) + "/" + std::to_string(folder % 13) +
                                 "/" + std::to_string(folder);
        std::filesystem::create_directories(path);
        for (int file = 0; file < 25 && made < count; ++file, ++made) {
            sorvane::testing::writeFillerFile(path + "/f" + std::to_string(file),
                                              made % 4 == 0 ? 1 + made % 3000 : 0);
        }
    }
}

// A desktop user's home with `total` files: most of them in a few browser and thumbnail caches under
// ~/.cache, dozens of smaller caches beside them, developer caches, Flatpak caches, mail caches and a full
// Trash.
inline void writeJunkHome(const std::string& home, std::size_t total) {
    const auto share = [total](double fraction) {
        return static_cast<std::size_t>(static_cast<double>(total) * fraction);
    };
    writeFlatTree(home + "/.cache/mozilla", share(0.20));
    writeFlatTree(home + "/.cache/google-chrome", share(0.15));
    writeFlatTree(home + "/.cache/thumbnails", share(0.10));
    for (int i = 0; i < 36; ++i) writeFlatTree(home + "/.cache/app" + std::to_string(i), share(0.25) / 36);
    for (const char* developer : {".cache/pip", ".cache/go-build", ".npm/_cacache", ".cargo/registry/src",
                                  ".gradle/caches", ".m2/repository", ".config/Code/Cache"}) {
        writeFlatTree(home + "/" + developer, share(0.13) / 7);
    }
    for (int i = 0; i < 5; ++i) {
        writeFlatTree(home + "/.var/app/org.example.App" + std::to_string(i) + "/cache/mesa",
                      share(0.05) / 5);
    }
    writeFlatTree(home + "/.cache/thunderbird/x.default/cache2", share(0.02));
    for (int i = 0; i < 200; ++i) {
        const std::string name = "trashed" + std::to_string(i);
        writeFlatTree(home + "/.local/share/Trash/files/" + name, share(0.10) / 200);
        sorvane::testing::writeFillerFile(home + "/.local/share/Trash/info/" + name + ".trashinfo", 60);
    }
}

} // namespace sorvane::bench
