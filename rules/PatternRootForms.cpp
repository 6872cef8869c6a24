/*
 * Decides whether a root text has a permitted shape, by comparing text alone without touching the
 * disk. `accepts` tries the volume prefixes first and falls back to the exact roots. Each
 * platform's table is built on the first call for it and then shared as a constant.
 */
#include "rules/PatternRootForms.hpp"

#include <algorithm>

namespace sorvane {

namespace {

// Counts runs of characters between slashes, so leading, doubled and trailing slashes add nothing:
// "//a//b/" has 2 pieces.
std::size_t pieceCount(std::string_view text) {
    std::size_t count = 0;
    bool inPiece = false;
    for (const char c : text) {
        if (c == '/') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++count;
        }
    }
    return count;
}

} // namespace

bool PatternRootForms::accepts(std::string_view root) const {
    for (const VolumePrefix& form : volumePrefixes) {
        if (!root.starts_with(form.prefix)) continue;
        if (pieceCount(root) < form.minimumPieces) return false;
        // A second "*" would reach folders of any name on the volume.
        return root.substr(form.prefix.size()).find('*') == std::string_view::npos;
    }
    return std::ranges::find(exactRoots, root) != exactRoots.end();
}

const PatternRootForms& PatternRootForms::forMacOS() {
    static const PatternRootForms forms{
        .volumePrefixes = {{"/Volumes/*/", 4}},
        .exactRoots = {"~/Library/Application Support/Firefox/Profiles/*"},
    };
    return forms;
}

const PatternRootForms& PatternRootForms::forLinux() {
    static const PatternRootForms forms{
        // /media/USER/LABEL/.Trash-UID/files: udisks mounts removable media per user.
        .volumePrefixes = {{"/media/*/*/", 5}},
        .exactRoots = {"~/.mozilla/firefox/*",
                       "~/.config/mozilla/firefox/*",
                       "~/.var/app/org.mozilla.firefox/.mozilla/firefox/*",
                       "~/.var/app/org.mozilla.firefox/config/mozilla/firefox/*",
                       "~/snap/firefox/common/.mozilla/firefox/*",
                       "~/.cache/thunderbird/*",
                       "~/.var/app/*/cache"},
    };
    return forms;
}

const PatternRootForms& PatternRootForms::forThisPlatform() {
#if defined(__APPLE__)
    return forMacOS();
#else
    return forLinux();
#endif
}

} // namespace sorvane
