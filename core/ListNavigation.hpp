#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/ListMove.hpp"

namespace sorvane {

struct ListNavigation {
    // The row to select after a move, by index. With no current row, moving up (by a row or a page)
    // starts at the bottom and moving down at the top. A page below 1 moves by one row.
    [[nodiscard]] static std::optional<std::size_t>
    targetIndex(std::optional<std::size_t> current, std::size_t count, ListMove move, int pageSize);

    // The element to select; a current element that is not in the list counts as no selection.
    template <class T>
    [[nodiscard]] static std::optional<T>
    target(const std::optional<T>& current, const std::vector<T>& elements, ListMove move, int pageSize) {
        std::optional<std::size_t> position;
        if (current.has_value()) {
            const T& wanted = current.value();
            for (std::size_t i = 0; i < elements.size() && !position; ++i) {
                if (elements[i] == wanted)
                    position = i;
            }
        }
        const auto index = targetIndex(position, elements.size(), move, pageSize);
        if (!index)
            return std::nullopt;
        return elements[*index];
    }
};

} // namespace sorvane
