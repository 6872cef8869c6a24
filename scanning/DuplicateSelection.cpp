#include "scanning/DuplicateSelection.hpp"

#include "core/Unicode.hpp"

namespace sorvane {

bool DuplicateSelection::isTransient(std::string_view path) {
    return path.find("/Downloads/") != std::string_view::npos ||
           path.find("/Desktop/") != std::string_view::npos;
}

bool DuplicateSelection::keeperFirst(std::string_view pathA, const std::optional<Date>& modifiedA,
                                     std::string_view pathB, const std::optional<Date>& modifiedB) {
    const bool transientA = isTransient(pathA);
    const bool transientB = isTransient(pathB);
    if (transientA != transientB) return transientB;
    const std::size_t lengthA = unicode::graphemeCount(pathA);
    const std::size_t lengthB = unicode::graphemeCount(pathB);
    if (lengthA != lengthB) return lengthA < lengthB;
    const Date dateA = modifiedA.value_or(Date::max());
    const Date dateB = modifiedB.value_or(Date::max());
    return dateA < dateB;
}

} // namespace sorvane
