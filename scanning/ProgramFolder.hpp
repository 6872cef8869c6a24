#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/ProgramFolderContents.hpp"

namespace sorvane {

// Whether a folder around a program holds the program's own install and nothing else.
//
// Two witnesses must agree, as neither alone proves an install. Birth times (the status-change time where
// the file system keeps none) say when each file came: the install is the run of births around the
// program's own in which each came at most `installGap` after the one before it (an unpacker writes file
// after file; the largest file's write is the longest pause). A restore or a `chown -R` leaves one run of
// status changes whatever the files were, and a file saved within a minute lies in the run too; but an
// unpacker keeps the archive's modification times, or writes them all at once, so a file modified later
// than the program itself (beyond `kModifiedTolerance`) was changed by someone since. Folders are judged
// by what they hold. The folder is the program's only when every file lies in the run and is no newer
// than the program, nothing in it looks like the user's own by its name or kind (`UsersNames`: a folder
// copied, moved or restored whole has one run of births and old modification times, as an install does),
// nothing another entry names lies in it, no other file system is mounted in it, and it was read whole.
struct ProgramFolder {
    static constexpr std::chrono::seconds kInstallGap{60};
    // Archive formats keep modification times to two seconds; an install written without them takes a
    // few more between the program and its other files.
    static constexpr std::chrono::seconds kModifiedTolerance{5};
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
        // Relative to the folder, in name order: what other desktop entries name inside it ("." for the
        // folder itself).
        std::vector<std::string> otherPrograms;
        // Relative to the folder, in name order: where other file systems are mounted in it ("." when the
        // folder itself is one); none of them is entered.
        std::vector<std::string> mountPoints;
        // What the folder held, to be compared at removal; none when it was not read whole.
        std::optional<std::uint64_t> fingerprint;
        // What it holds, as the user is shown it (read whole only).
        FolderContents contents{};
        // What in it looks like the user's own, in name order.
        std::vector<UsersThing> usersThings{};

        friend bool operator==(const Judgement&, const Judgement&) = default;
    };

    // `program` lies in `folder`; `references` are the paths other desktop entries name, each as written
    // and with its links resolved. Links in the folder are not followed.
    [[nodiscard]] static Judgement judge(const std::string& folder, const std::string& program,
                                         const std::set<std::string>& references,
                                         std::chrono::nanoseconds installGap = kInstallGap,
                                         const CancelTest& isCancelled = {},
                                         std::chrono::nanoseconds modifiedTolerance = kModifiedTolerance);

    // Every entry below the folder by name, kind, inode, status-change time, birth time and size; any file
    // added, removed, changed, renamed or replaced (even by one given the same inode) changes it. None when
    // the folder cannot be read whole.
    [[nodiscard]] static std::optional<std::uint64_t> fingerprint(const std::string& folder,
                                                                  const CancelTest& isCancelled = {});
};

} // namespace sorvane
