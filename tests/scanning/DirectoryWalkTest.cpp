/*
 * Compares walkDirectories, which hands entries to several workers, with a plain recursive walk
 * built here from readdir and lstat. Both sides yield lists of Seen records; the workers' lists
 * are merged and sorted with walkOrderLess, so one equality check covers the entries and their
 * order. The comparator is also tested alone against a simpler reference. differences() returns a
 * bit mask, zero for agreement, and the tests run it over trees with links, a locked folder,
 * mounts and a single allowed processor.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scanning/DirectoryWalk.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A root is not recorded itself; its direct entries have level 1. Hard links share an inode but
// stay distinct by path.
struct Seen {
    std::size_t root = 0;
    std::string path;
    int level = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const Seen&, const Seen&) = default;
};

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t mountId = 0;
};

// With flags 0 a root that is a symbolic link gives the identity of its target, while
// AT_SYMLINK_NOFOLLOW describes the entry itself. The mount id is needed because a bind mount can
// have the same device as the tree around it.
std::optional<Identity> identityOf(const std::string& path, int flags) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0) return std::nullopt;
    return Identity{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_mnt_id};
}

// One folder at a time, in name order, a folder's entries before those of its subfolders: the walk each
// scanner made before the walk was shared.
void walkInOrder(const std::string& folder, std::size_t root, int level, const Identity& boundary,
                 const WalkOptions& options, std::vector<Seen>& seen) {
    DIR* stream = ::opendir(folder.c_str());
    // The caller has already recorded this folder's own entry, so an unreadable folder is listed
    // without contents.
    if (stream == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    // This needs the whole listing, so nothing is recorded until readdir is done. It looks at
    // unfiltered names, so ".git" counts even when hidden names are skipped. A root is exempt; for
    // a subfolder such as repo, its own entry stays and everything inside is dropped.
    if (level > 0 && !options.skipFolderHolding.empty() &&
        std::ranges::find(names, std::string(options.skipFolderHolding)) != names.end()) {
        return;
    }
    // readdir promises no order. std::string compares bytes as unsigned, so a name starting with
    // \xc3 comes after the ASCII ones.
    std::ranges::sort(names);
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        if (options.skipHidden && name.starts_with('.')) continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) continue;
        // Recorded before the boundary is tested: a mount point is listed even when its contents
        // are not.
        seen.push_back({root, path, level + 1, status.st_ino});
        if (!S_ISDIR(status.st_mode)) continue;
        const auto identity = identityOf(path, AT_SYMLINK_NOFOLLOW);
        // A bind mount from the same filesystem passes the device boundary but fails the mount
        // boundary; a separate tmpfs fails both.
        const bool inside = options.boundary == WalkOptions::Boundary::none ||
                            (identity->device == boundary.device &&
                             (options.boundary == WalkOptions::Boundary::device ||
                              identity->mountId == boundary.mountId));
        if (inside) subfolders.push_back(path);
    }
    for (const std::string& subfolder : subfolders) walkInOrder(subfolder, root, level + 1, boundary, options, seen);
}

std::vector<Seen> sequential(const std::vector<std::string>& roots, const WalkOptions& options) {
    std::vector<Seen> seen;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (const auto identity = identityOf(roots[i], 0)) walkInOrder(roots[i], i, 0, *identity, options, seen);
    }
    return seen;
}

std::vector<Seen> shared(const std::vector<std::string>& roots, const WalkOptions& options) {
    // The callback appends without a lock, which relies on each worker number belonging to one
    // thread at a time and staying below walkWorkers(options).
    std::vector<std::vector<Seen>> byWorker(walkWorkers(options));
    const WalkOutcome outcome = walkDirectories(roots, options, [&](const WalkEntry& entry, unsigned worker) {
        byWorker[worker].push_back({entry.root, entry.path(), entry.level, entry.status.stx_ino});
        return WalkAction::descend;
    });
    std::vector<Seen> seen;
    for (auto& part : byWorker) seen.insert(seen.end(), part.begin(), part.end());
    // The root index comes first because overlapping roots can report the same path twice.
    std::ranges::sort(seen, [](const Seen& a, const Seen& b) {
        return a.root != b.root ? a.root < b.root : walkOrderLess(a.path, b.path);
    });
    // An empty list makes differences() report a cancelled walk or a root that was never begun as
    // a mismatch.
    if (outcome.cancelled || !std::ranges::all_of(outcome.begun, std::identity{})) seen.clear();
    return seen;
}

// The configurations whose walks differ, one bit each, with the differences on the error stream.
std::int64_t differences(const std::vector<std::string>& roots) {
    std::vector<WalkOptions> configurations(3);
    configurations[0].threads = 3;
    configurations[1].threads = 5;
    configurations[1].boundary = WalkOptions::Boundary::device;
    configurations[1].skipHidden = true;
    configurations[2].boundary = WalkOptions::Boundary::mount;
    configurations[2].skipHidden = true;
    configurations[2].skipFolderHolding = ".git";
    std::int64_t result = 0;
    for (std::size_t c = 0; c < configurations.size(); ++c) {
        const auto expected = sequential(roots, configurations[c]);
        const auto actual = shared(roots, configurations[c]);
        // Two empty lists also count as a failure, since they would prove nothing.
        if (expected == actual && !expected.empty()) continue;
        // If configurations 0 and 2 differ, the result is 1 + 4 = 5.
        result |= std::int64_t{1} << c;
        std::fprintf(stderr, "configuration %zu: expected %zu entries, walked %zu\n", c, expected.size(),
                     actual.size());
        for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
            std::fprintf(stderr, "  %s | %s\n", i < expected.size() ? expected[i].path.c_str() : "-",
                         i < actual.size() ? actual[i].path.c_str() : "-");
        }
    }
    return result;
}

// The order of a sequential walk, said plainly: folders name by name, a folder's own entries before those
// of its subfolders, then names in byte order.
bool walkOrderByNames(std::string_view a, std::string_view b) {
    // The pair compares folder names first, then the last name. "a/zz" precedes "a-x/one" because
    // "a" is less than "a-x", although '-' is below '/' in a whole-path comparison. A leading
    // slash gives an empty first name.
    const auto parts = [](std::string_view path) {
        const auto slash = path.rfind('/');
        const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
        std::vector<std::string_view> names;
        for (std::size_t start = 0; start < folder.size();) {
            const std::size_t end = std::min(folder.find('/', start), folder.size());
            names.push_back(folder.substr(start, end - start));
            start = end + 1;
        }
        return std::pair{names, slash == std::string_view::npos ? path : path.substr(slash + 1)};
    };
    return parts(a) < parts(b);
}

TEST(DirectoryWalk, OrdersPathsFolderByFolderThenByName) {
    // Paths that differ at every position of a long shared prefix, by bytes below, at and above a slash,
    // and folders that begin one another.
    const std::string base = "/home/someone/Documents/projects/alpha/beta";
    std::vector<std::string> paths{base + "/f", base + "/g", base + "/sub/f", base + "x/f", base + "/f.x",
                                   "relative", "relative/f", "/f"};
    for (std::size_t at = 1; at < base.size(); ++at) {
        for (const char byte : {'-', '.', '/', 'A', 'z', '\xc3'}) {
            // A walked path holds no empty name.
            if (byte == '/' && (base[at - 1] == '/' || at + 1 == base.size() || base[at + 1] == '/')) continue;
            std::string changed = base;
            changed[at] = byte;
            paths.push_back(changed + "/f");
            // Here the differing byte is also the last one, so the comparison meets the end of a
            // path right after it.
            if (byte != '/') paths.push_back(changed.substr(0, at + 1));
        }
    }
    for (const auto& a : paths) {
        for (const auto& b : paths) {
            ASSERT_EQ(walkOrderLess(a, b), walkOrderByNames(a, b)) << a << " < " << b;
        }
    }
}

TEST(DirectoryWalk, GivesTheEntriesOfTheSequentialWalkInItsOrder) {
    TempDir tmp;
    // The walk may run as another user, who must be able to enter this folder.
    ASSERT_EQ(::chmod(tmp.str().c_str(), 0755), 0);
    const std::string top = tmp / "top";
    // Names whose byte order differs from a plain comparison of whole paths.
    for (const char* file : {"a/one", "a/b/c/d/deep", "a-x/one", "a.b/one", "A/one", "\xc3\xa9t\xc3\xa9/one",
                             ".hidden/one", "repo/.git/HEAD", "repo/main.c", "repo/sub/more.c", "locked/inner/one",
                             "zz"}) {
        tmp.file(std::string("top/") + file, 10);
    }
    tmp.file("elsewhere/bound", 10);
    tmp.dir("top/disk");
    tmp.dir("top/bind");
    fs::create_hard_link(top + "/a/one", top + "/a/b/twin");
    fs::create_directory_symlink(top + "/a", top + "/linked");
    fs::create_symlink(top + "/zz", top + "/a/zz-link");
    // Done last, since files are created beneath it above.
    ASSERT_EQ(::chmod((top + "/locked").c_str(), 0), 0);
    // Overlapping roots keep their own entries.
    const std::vector<std::string> roots{top, top + "/a", top + "/linked"};

    if (::geteuid() != 0) {
        // Without root rights there is no mount to walk past: the other cases still hold.
        EXPECT_EQ(differences(roots), 0);
        return;
    }
    const auto outcome = testing::inPrivateMounts([&]() -> std::int64_t {
        if (::mount("tmpfs", (top + "/disk").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount((tmp / "elsewhere").c_str(), (top + "/bind").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return -1;
        }
        // Created after mounting, so that it lies inside the tmpfs and not hidden beneath it.
        std::fclose(std::fopen((top + "/disk/inside").c_str(), "w"));
        // Root would read the locked folder despite its mode. The codes -1 and -2 cannot be
        // confused with a mask, which lies between 0 and 7.
        return testing::runAsNobody([&] { return differences(roots); }).value_or(-2);
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, 0);
}

// On one processor the walk reads its statuses through the kernel's queue: the same entries, whatever
// becomes of a name between the listing and its status.
TEST(DirectoryWalk, GivesTheSameEntriesOnOneProcessor) {
    TempDir tmp;
    const std::string top = tmp / "top";
    for (int i = 0; i < 150; ++i) tmp.file("top/many/f" + std::to_string(i), static_cast<std::size_t>(i * 40));
    for (const char* file : {"a/one", "a/two", "a/b/c/deep", ".hidden/one", "repo/.git/HEAD", "repo/main.c",
                             "\xc3\xa9t\xc3\xa9/one", "zz"}) {
        tmp.file(std::string("top/") + file, 10);
    }
    fs::create_hard_link(top + "/a/one", top + "/a/b/twin");
    fs::create_directory_symlink(top + "/a", top + "/linked");
    // The target does not exist, yet the link has its own inode and must be listed.
    fs::create_symlink(top + "/missing", top + "/a/dangling");

    std::int64_t found = -1;
    // The affinity is set on a separate thread, so the test's main thread keeps its processors;
    // threads started from this one inherit the limit. If either affinity call fails, found stays
    // -1 and the test fails.
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) != 0) return;
        // Processor 0 may not be allowed here, so the first permitted one is taken.
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) return;
        found = differences({top, top + "/a", top + "/linked"});
    }).join();
    EXPECT_EQ(found, 0);
}

} // namespace
} // namespace sorvane
