#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The pattern roots a rule set may hold. Pattern roots are neither canonicalised nor checked against the
// deny lists, so only reviewed forms pass: each names where removable volumes or per-profile folders
// live on one platform.
struct PatternRootForms {
    // A root that begins with `prefix`, has at least `minimumPieces` non-empty pieces and no "*" after
    // the prefix: one fixed folder on every mounted volume.
    struct VolumePrefix {
        std::string prefix;
        std::size_t minimumPieces = 0;
    };

    std::vector<VolumePrefix> volumePrefixes;
    // Roots accepted exactly as written.
    std::vector<std::string> exactRoots;

    [[nodiscard]] bool accepts(std::string_view root) const;

    // "/Volumes/*/…" and the Firefox profiles folder.
    static const PatternRootForms& forMacOS();
    // "/media/*/*/…" (removable media mounted for a user), and the per-profile and per-application
    // folders of Firefox (native, Flatpak and Snap), Thunderbird and Flatpak.
    static const PatternRootForms& forLinux();
    // The forms of the platform this program runs on.
    static const PatternRootForms& forThisPlatform();
};

} // namespace sorvane
