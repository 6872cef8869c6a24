#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// One line of /proc/PID/mountinfo, with the kernel's octal escapes (\040 for a space) decoded.
struct MountInfoEntry {
    unsigned major = 0; // 0 for file systems without a block device of their own (proc, tmpfs, NFS, btrfs)
    unsigned minor = 0;
    std::string root;       // the mounted folder of the file system; "/" unless it is a bind of a subfolder
    std::string mountPoint; // as this process sees it
    std::string fileSystemType;
    std::string source; // "/dev/…" for block devices, else whatever the file system reports

    // The well-formed lines in file order; malformed lines are skipped so that one odd line cannot
    // hide the rest of the table.
    static std::vector<MountInfoEntry> parse(std::string_view text);

    friend bool operator==(const MountInfoEntry&, const MountInfoEntry&) = default;
};

} // namespace sorvane
