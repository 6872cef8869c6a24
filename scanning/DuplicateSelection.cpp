/*
 * Ranks two copies of a file by comparing one property at a time, moving to the next only on a
 * tie; the path text alone decides whether a copy is transient.
 */
#include "scanning/DuplicateSelection.hpp"

#include <algorithm>

#include "core/Unicode.hpp"

namespace sorvane {

bool DuplicateSelection::isTransient(std::string_view path, std::span<const std::string> transientFolders) {
    if (path.find("/Downloads/") != std::string_view::npos || path.find("/Desktop/") != std::string_view::npos)
        return true;
    return std::ranges::any_of(transientFolders, [path](const std::string& folder) {
        // The "/" check keeps the folder "/home/a/Tmp" from matching "/home/a/Tmp2/x", and the
        // size check before it keeps the index in range.
        return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
               path[folder.size()] == '/';
    });
}

bool DuplicateSelection::keeperFirst(std::string_view pathA, const std::optional<Date>& modifiedA,
                                     std::string_view pathB, const std::optional<Date>& modifiedB,
                                     std::span<const std::string> transientFolders) {
    const bool transientA = isTransient(pathA, transientFolders);
    const bool transientB = isTransient(pathB, transientFolders);
    if (transientA != transientB) return transientB;
    const std::size_t lengthA = unicode::graphemeCount(pathA);
    const std::size_t lengthB = unicode::graphemeCount(pathB);
    if (lengthA != lengthB) return lengthA < lengthB;
    // Two undated copies both become Date::max(), so neither comes first and a stable sort leaves
    // them in order.
    const Date dateA = modifiedA.value_or(Date::max());
    const Date dateB = modifiedB.value_or(Date::max());
    return dateA < dateB;
}

} // namespace sorvane
