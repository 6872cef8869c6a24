/*
 * Answers from path and name strings alone, without asking the file system, so links are not
 * resolved and differently spelled paths count as different.
 */
#include "scanning/SpaceMapRules.hpp"

#include <algorithm>

namespace sorvane {

std::set<std::string> SpaceMapRules::unmeasuredPaths(const std::string& home) {
    std::set<std::string> paths{home + "/Library", "/Library", "/System", "/private", "/Users"};
    // Matters when the home folder is itself in the list, such as "/Users".
    paths.erase(home);
    return paths;
}

bool SpaceMapRules::isSkipped(const std::string& path, const std::set<std::string>& excluded) {
    return excluded.contains(path) || path.ends_with(".photoslibrary");
}

bool SpaceMapRules::canTrash(std::string_view path, std::string_view home) {
    // The size test keeps the index in range; the slash test stops home "/home/a" from matching
    // "/home/ab/x".
    if (path.size() <= home.size() || !path.starts_with(home) || path[home.size()] != '/') return false;
    std::string_view rest = path.substr(home.size() + 1);
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        // A trailing slash leaves an empty last component, so "/home/a/x/" is refused.
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

bool SpaceMapRules::isPackage(std::string_view name) {
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name: ".app" is no package.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    const auto asciiLower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Only the name is lowered, so the known extensions must be lower case.
    return std::ranges::any_of(packageExtensions, [&](std::string_view known) {
        return known.size() == extension.size() && std::ranges::equal(known, extension, {}, {}, asciiLower);
    });
}

} // namespace sorvane
