/*
 * Maps a trashed item's path to its record's path and back by text alone. Both directions cut the
 * path at its last two slashes, check the middle folder and join the parts anew.
 */
#include "core/TrashLayout.hpp"

namespace sorvane {

namespace {

constexpr std::string_view kSuffix = ".trashinfo";

// The views point into the path passed to split and are valid only as long as it is.
struct Split {
    std::string_view trash;
    std::string_view folder;
    std::string_view name;
};

// "<trash>/<folder>/<name>", each part non-empty.
std::optional<Split> split(std::string_view path) {
    const auto last = path.rfind('/');
    // A leading slash as the last one is refused before last - 1 could wrap below zero.
    if (last == std::string_view::npos || last == 0 || last + 1 == path.size()) return std::nullopt;
    const auto previous = path.rfind('/', last - 1);
    if (previous == std::string_view::npos || previous == 0) return std::nullopt;
    // "/t/files/a" gives "/t", "files" and "a"; for "/t/files/d/a" the folder is "d", so nested
    // entries match neither direction.
    return Split{path.substr(0, previous), path.substr(previous + 1, last - previous - 1), path.substr(last + 1)};
}

} // namespace

std::optional<std::string> TrashLayout::recordOf(std::string_view item) {
    const auto parts = split(item);
    if (!parts || parts->folder != "files") return std::nullopt;
    return std::string(parts->trash) + "/info/" + std::string(parts->name) + std::string(kSuffix);
}

std::optional<std::string> TrashLayout::itemOf(std::string_view record) {
    const auto parts = split(record);
    // A name that is the bare suffix would leave an empty item name.
    if (!parts || parts->folder != "info" || !parts->name.ends_with(kSuffix) || parts->name.size() == kSuffix.size())
        return std::nullopt;
    return std::string(parts->trash) + "/files/" + std::string(parts->name.substr(0, parts->name.size() - kSuffix.size()));
}

} // namespace sorvane
