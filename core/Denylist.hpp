#pragma once

#include <array>
#include <string_view>

namespace sorvane {

// Places no clean-up may remove. The first lists are the macOS ones, kept as the program's format; the
// Linux lists add this platform's system and home folders. Linux has no system-integrity protection, so
// its system trees are denied whole (subtrees) where the macOS list denies only the folder itself.
struct Denylist {
    // Denied as whole paths (and every folder that contains one); their contents are not.
    static constexpr std::array<std::string_view, 25> systemPaths{
        "/",
        "/System",
        "/usr",
        "/bin",
        "/sbin",
        "/private",
        "/private/var",
        "/private/var/db",
        "/private/etc",
        "/private/tmp",
        "/Library",
        "/Applications",
        "/Users",
        "/Volumes",
        "/cores",
        "/opt",
        "/Library/LaunchDaemons",
        "/Library/LaunchAgents",
        "/Library/PrivilegedHelperTools",
        "/Library/Caches",
        "/Library/Logs",
        "/Library/Application Support",
        "/Library/Preferences",
        "/System/Applications",
        "/System/Library",
    };

    // Relative to the home folder; denied as whole paths.
    static constexpr std::array<std::string_view, 32> homePaths{
        "Desktop",
        "Documents",
        "Downloads",
        "Movies",
        "Music",
        "Pictures",
        "Public",
        "Applications",
        ".Trash",
        "Library",
        "Library/Application Support",
        "Library/Caches",
        "Library/Logs",
        "Library/Containers",
        "Library/Group Containers",
        "Library/Preferences",
        "Library/Keychains",
        "Library/Mail",
        "Library/Messages",
        "Library/Accounts",
        "Library/LaunchAgents",
        "Library/Autosave Information",
        "Library/Mobile Documents",
        "Library/Mobile Documents/com~apple~CloudDocs",
        "Library/Mobile Documents/.Trash",
        "Library/Mobile Documents/com~apple~CloudDocs/.Trash",
        "Library/CloudStorage",
        "Library/CloudStorage/iCloud Drive/.Trash",
        "Library/Developer",
        "Library/Developer/Xcode",
        "Pictures/Photos Library.photoslibrary",
        "Music/Music",
    };

    // Relative to the home folder; nothing inside may be removed.
    static constexpr std::array<std::string_view, 8> homeSubtrees{
        "Library/Keychains",    ".ssh",         ".gnupg",           "Library/Mobile Documents",
        "Library/CloudStorage", "Library/Mail", "Library/Messages", "Library/Accounts",
    };

    // Name endings of packages nothing inside of which may be removed, wherever they lie.
    static constexpr std::array<std::string_view, 4> protectedExtensions{".photoslibrary", ".musiclibrary",
                                                                         ".tvlibrary", ".keychain-db"};

    // Folders whose direct entries are somebody's home or volume.
    static constexpr std::array<std::string_view, 2> deniedChildren{"/Users", "/Volumes"};

    // Linux: folders whose contents may be cleaned (temporary, cache and log folders) or that hold homes and
    // volumes; denied as whole paths.
    static constexpr std::array<std::string_view, 13> linuxSystemPaths{
        "/home",    "/root",      "/media",   "/mnt",     "/srv",       "/tmp",        "/var",
        "/var/tmp", "/var/cache", "/var/log", "/var/opt", "/var/local", "/lost+found",
    };

    // Linux: system trees and package-manager, login-record and journal state; nothing inside may be removed.
    static constexpr std::array<std::string_view, 32> linuxSystemSubtrees{
        "/bin",
        "/boot",
        "/dev",
        "/efi",
        "/snap",
        "/etc",
        "/lib",
        "/lib32",
        "/lib64",
        "/libx32",
        "/proc",
        "/run",
        "/sbin",
        "/sys",
        "/usr",
        "/var/lib",
        "/var/mail",
        "/var/spool",
        "/var/backups",
        "/var/cache/apt",
        "/var/cache/debconf",
        "/var/cache/ldconfig",
        "/var/cache/private",
        "/var/log/apt",
        "/var/log/audit",
        "/var/log/installer",
        "/var/log/journal",
        "/var/log/private",
        "/var/log/btmp",
        "/var/log/lastlog",
        "/var/log/wtmp",
        "/var/log/dpkg.log",
    };

    // Linux, relative to the home folder: the XDG folders and the dot-folders of settings and data; denied as
    // whole paths, so caches inside them stay removable.
    static constexpr std::array<std::string_view, 16> linuxHomePaths{
        "Videos",
        "Templates",
        ".cache",
        ".config",
        ".local",
        ".local/share",
        ".local/state",
        ".local/bin",
        ".local/share/applications",
        ".local/share/Trash",
        ".local/share/Trash/files",
        ".local/share/Trash/info",
        ".mozilla",
        ".var",
        ".var/app",
        "snap",
    };

    // Linux, relative to the home folder: credential stores and mail; nothing inside may be removed.
    static constexpr std::array<std::string_view, 6> linuxHomeSubtrees{
        ".local/share/keyrings", ".local/share/kwalletd",  ".pki",
        ".password-store",       ".local/share/evolution", ".thunderbird",
    };

    static constexpr std::array<std::string_view, 4> linuxDeniedChildren{"/home", "/media", "/mnt",
                                                                         "/run/media"};
};

} // namespace sorvane
