#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/SizeCalculator.hpp"
#include "scanning/LargeFile.hpp"

namespace sorvane {

// Lists the files under a home folder whose allocated size reaches a minimum, largest first.
struct LargeFileScanner {
    std::string home;
    ByteCount minimumSize;

    // Names not entered directly inside a walked root; shared with the duplicate finder.
    static constexpr std::array<std::string_view, 2> topLevelExclusions{"Library", ".Trash"};
    // Folder extensions skipped whole (applications and media libraries); shared with the duplicate finder.
    static constexpr std::array<std::string_view, 5> packageExtensions{"app", "photoslibrary", "musiclibrary",
                                                                       "tvlibrary", "photolibrary"};
    static constexpr std::array<std::string_view, 8> videoExtensions{"mov", "mp4",       "m4v",  "mkv",
                                                                     "avi", "fcpbundle", "braw", "mts"};
    static constexpr std::array<std::string_view, 9> diskImageExtensions{
        "dmg", "iso", "img", "sparseimage", "sparsebundle", "vmdk", "qcow2", "vdi", "xip"};
    static constexpr std::array<std::string_view, 9> archiveExtensions{"zip", "tar", "gz",  "tgz", "bz2",
                                                                       "xz",  "7z",  "rar", "pkg"};

    // Never fails; a cancelled scan returns what it found so far, sorted the same way. The walk stays on
    // the home folder's own file system.
    [[nodiscard]] std::vector<LargeFile> scan(const CancelTest& isCancelled) const;

    // The kind of a lower-cased extension.
    [[nodiscard]] static LargeFile::Kind kindOf(std::string_view extension);
};

template <std::size_t N>
constexpr bool tableContains(const std::array<std::string_view, N>& table, std::string_view text) {
    for (const auto entry : table) {
        if (entry == text) return true;
    }
    return false;
}

} // namespace sorvane
