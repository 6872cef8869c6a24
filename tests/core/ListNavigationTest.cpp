/*
 * Checks which row a keyboard-like move selects in a list. target() works on elements and
 * targetIndex() on positions, and both clamp to the ends of the list instead of wrapping round.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/ListNavigation.hpp"

namespace sorvane {
namespace {

using enum ListMove;

TEST(ListNavigation, Moves) {
    const std::vector<std::string> rows{"a", "b", "c", "d", "e"};
    struct Case {
        std::optional<std::string> current;
        ListMove move;
        int page;
        std::optional<std::string> expected;
    };
    // A page below 1 moves by one row, so "c" with pageUp and -4 gives "b". With no current row,
    // or one that is not in the list like "zz", up enters at the last row and down at the first.
    const std::vector<Case> cases{
        {"c", up, 1, "b"},
        {"a", up, 1, "a"},
        {"c", down, 1, "d"},
        {"e", down, 1, "e"},
        {"c", first, 1, "a"},
        {"c", last, 1, "e"},
        {"b", pageDown, 10, "e"},
        {"a", pageDown, 2, "c"},
        {"e", pageUp, 2, "c"},
        {"b", pageUp, 10, "a"},
        {"c", pageDown, 0, "d"},
        {"c", pageUp, -4, "b"},
        {std::nullopt, up, 1, "e"},
        {std::nullopt, pageUp, 3, "e"},
        {std::nullopt, down, 1, "a"},
        {std::nullopt, pageDown, 3, "a"},
        {std::nullopt, first, 1, "a"},
        {std::nullopt, last, 1, "e"},
        {"zz", up, 1, "e"},
        {"zz", down, 1, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListNavigation::target(c.current, rows, c.move, c.page), c.expected)
            << c.current.value_or("none") << " " << toRaw(c.move) << " " << c.page;
    }
}

TEST(ListNavigation, EmptyListAndRepeatedElements) {
    // An empty list has no target for any move, with or without a current element.
    for (const ListMove move : allCases<ListMove>()) {
        EXPECT_EQ(ListNavigation::target<int>(1, {}, move, 5), std::nullopt) << toRaw(move);
        EXPECT_EQ(ListNavigation::target<int>(std::nullopt, {}, move, 5), std::nullopt) << toRaw(move);
    }
    // The first equal element is the selection's position.
    EXPECT_EQ(ListNavigation::targetIndex(std::nullopt, 3, down, 1), 0U);
    const std::vector<int> repeated{7, 8, 7, 9};
    // 7 stands at 0 and 2; counting from 0 gives 8, while counting from 2 would give 9.
    EXPECT_EQ(ListNavigation::target<int>(7, repeated, down, 1), 8);
    EXPECT_EQ(ListNavigation::target<int>(7, repeated, pageDown, 3), 9);
    // Huge pages clamp without wrapping.
    EXPECT_EQ(ListNavigation::targetIndex(1, 4, pageDown, 2'147'483'647), 3U);
    // Index 2 less this page lies far below zero, so the result is held at the first row.
    EXPECT_EQ(ListNavigation::targetIndex(2, 4, pageUp, 2'147'483'647), 0U);
}

} // namespace
} // namespace sorvane
