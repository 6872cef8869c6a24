#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/SizeCalculator.hpp"

namespace sorvane {

// Whether a folder around a program holds the program's own install and nothing else.
//
// "As installed" is read from the status-change times (ctime) of the folder's files, which unpacking,
// copying and writing all set and no tool sets back: the install is the run of files around the program's
// own ctime in which each came at most `installGap` after the one before it (an unpacker writes file after
// file; the largest file's write is the longest pause). A file outside that run was added or changed
// before or after it: the user's (a save, a project, notes, a document copied in with its old dates).
// Folders are judged by what they hold. The folder is the program's only when every file lies in the run,
// no other application's program (or a desktop entry's target) is in it, and it was read whole.
struct ProgramFolder {
    static constexpr std::chrono::seconds kInstallGap{60};
    // Above this many entries the folder is not read whole, and so not the program's.
    static constexpr int kMaxEntries = 50'000;
    // The user's files named in a judgement; the rest are counted.
    static constexpr std::size_t kNamedFiles = 5;

    struct Judgement {
        bool provable = false;
        // Relative to the folder, in name order: the first `kNamedFiles` of the user's files, and all of them
        // counted.
        std::vector<std::string> userFiles;
        std::int64_t userFileCount = 0;
        // Relative to the folder: other applications' programs it holds.
        std::vector<std::string> otherPrograms;
        // What the folder held, to be compared at removal; none when it was not read whole.
        std::optional<std::uint64_t> fingerprint;

        friend bool operator==(const Judgement&, const Judgement&) = default;
    };

    // `program` lies in `folder`; `otherPrograms` are other applications' programs and desktop entries'
    // targets with their links resolved. Links in the folder are not followed.
    [[nodiscard]] static Judgement judge(const std::string& folder, const std::string& program,
                                         const std::set<std::string>& otherPrograms,
                                         std::chrono::nanoseconds installGap = kInstallGap,
                                         const CancelTest& isCancelled = {});

    // Every entry below the folder by name, kind, inode, status-change time, birth time and size; any file
    // added, removed, changed, renamed or replaced (even by one given the same inode) changes it. None when
    // the folder cannot be read whole.
    [[nodiscard]] static std::optional<std::uint64_t> fingerprint(const std::string& folder,
                                                                  const CancelTest& isCancelled = {});
};

} // namespace sorvane
