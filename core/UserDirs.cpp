/*
 * Finds the user's desktop, documents, media and similar folders from the desktop's settings file.
 * The file is parsed into a map from key to path, and each folder is then looked up there, with an
 * English name under the home folder as the fallback. A missing or unreadable file gives an empty
 * map, so every folder takes its fallback.
 */
#include "core/UserDirs.hpp"

#include <map>
#include <sstream>
#include <string_view>

#include "core/FileContents.hpp"

namespace sorvane {

namespace {

// The desktop writes a dozen short lines.
constexpr std::size_t maxUserDirsBytes = 64 * 1024;

// Stops at one character, so the root folder stays "/" and does not become empty.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Every "XDG_<KEY>_DIR" of the file that names a path, by key; a later line wins.
std::map<std::string, std::string, std::less<>> readEntries(const std::string& home, const std::string& file) {
    std::map<std::string, std::string, std::less<>> entries;
    // Anything may lie at this name: a FIFO or a link to a device would hold every removal's path check.
    const auto text = readWholeFile(file, maxUserDirsBytes);
    if (!text) return entries;
    constexpr std::string_view prefix = "XDG_";
    constexpr std::string_view suffix = "_DIR";
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        const auto equals = line.find('=');
        if (start == std::string::npos || equals == std::string::npos) continue;
        // `start` cannot lie past `equals`, since '=' is itself not a blank, so the length never
        // wraps. The view points into `line`, which must stay unchanged while `name` is used.
        const std::string_view name = std::string_view(line).substr(start, equals - start);
        // The size test keeps the key from being empty and stops the two affixes from sharing the
        // underscore, as they would in "XDG_DIR".
        if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size())
            continue;
        std::string value = line.substr(equals + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        // A lone quote is both first and last character, so the length is tested too.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) {
            value = home + value.substr(5);
        } else if (!value.starts_with('/')) {
            continue;
        }
        // "XDG_MUSIC_DIR" has 13 characters; less 4 at each end, the key is the 5 of "MUSIC".
        entries[std::string(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()))] =
            withoutTrailingSlashes(value);
    }
    return entries;
}

} // namespace

UserDirs UserDirs::read(const std::string& home, const std::string& configHome) {
    const std::string file = (configHome.empty() ? home + "/.config" : configHome) + "/user-dirs.dirs";
    const auto entries = readEntries(home, file);
    const std::string trimmedHome = withoutTrailingSlashes(home);
    const auto folder = [&](std::string_view key, std::string_view english) {
        const auto found = entries.find(key);
        // Both sides have lost their trailing slashes, so "$HOME/" is also recognised as the home
        // folder.
        if (found == entries.end() || found->second == trimmedHome) return trimmedHome + "/" + std::string(english);
        return found->second;
    };
    return UserDirs{
        .desktop = folder("DESKTOP", "Desktop"),
        .documents = folder("DOCUMENTS", "Documents"),
        .downloads = folder("DOWNLOAD", "Downloads"),
        .music = folder("MUSIC", "Music"),
        .pictures = folder("PICTURES", "Pictures"),
        .publicShare = folder("PUBLICSHARE", "Public"),
        .templates = folder("TEMPLATES", "Templates"),
        .videos = folder("VIDEOS", "Videos"),
    };
}

} // namespace sorvane
